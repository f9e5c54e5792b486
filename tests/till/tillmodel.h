#pragma once

#include "tests/till/tillauditor.h"
#include "tests/till/tillharness.h"
#include "tests/till/tillworkload.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

// Two tills of one shop played against a model of the money on them. The workload gives the steps and what each may
// come to, the harness plays them on the shop and meets them with faults (a full disk, a lock held too long, the link
// lost before a statement reaches the server or its answer lost after it, at the n-th statement the till sends, reads,
// BEGIN and COMMIT included, or at the n-th row it writes to the books; or the server ends the link while the
// keep-alive ticks in one of the step's dialogs), and the auditor holds the books against the database after each.
namespace tillmodel {

class TillMoney : public TillHarness
{
protected:
    TillMoney();
    void SetUp() override;

    // Plays the step; false once the model found the till breaking the rule (the failure is added).
    bool step(const Op& op);
    // Everything the database holds against the model.
    bool consistent(const std::string& where);
    void play(unsigned seed, int steps);
    // Plays the step `make` gives after `setUp` (`prepare` first), meeting faults at its statements in turn, from the
    // first until one it no longer reaches: a refusal (a full disk, a lock, in turn) at each one, the link lost
    // (before, after, in turn) at each one that ends its transaction, and each fault at each COMMIT; `Commits`: only
    // the last; `Every`: each fault at each statement; `Meanwhile`: no fault, the back office closing the step's race's
    // session at each statement in turn, up to the step's first COMMIT. After each, what it left on the screens is
    // issued or emptied. False once the model found the till breaking the rule.
    enum class Sweep { Statements, Commits, Every, Meanwhile };
    bool sweep(const std::function<void()>& prepare, const std::function<std::vector<Op>()>& setUp,
               const std::function<Op()>& make, int offset, Sweep how);
    // A step the sweeps play: what each of its turns prepares in the books, the steps before it, and that step;
    // `everyStatement`: of those played at each COMMIT, one played at every statement too.
    struct SweepCase
    {
        std::string name;
        std::function<void()> prepare;
        std::function<std::vector<Op>()> setUp;
        std::function<Op()> op;
        bool everyStatement = false;
        bool sessions = false;    // played with "Utilizar sessoes" on
        bool meanwhile = false;   // its race played at each statement in turn, in place of faults
        bool stationZero = false; // both tills at station 0, the default, as the shop is installed
    };
    class Sweeps;
    // Plays each operation of the till's money with faults at every statement, or (`atCommits`) what a sale owes its
    // customer through the lives of the sale and of the tills, and two tills racing, with each fault at each COMMIT.
    void sweepCases(bool atCommits);
    // A credit note issued earlier, still to be used; an invoice a customer owes.
    int seedNote(Money value);
    void seedInvoice(int customer, Money value);
    // Both tills' programs started again at these stations, unless they are there; false once a run's start was not as
    // the rule has it.
    bool atStations(int first, int second);
    // Issues or empties what the tills' screens and sessions hold.
    bool tidy();

    TillAuditor m_books;
    TillWorkload m_workload;
    std::vector<std::string> m_story;
    int m_step = 0;
    bool m_met = false;   // the last step met its fault
    bool m_quiet = false; // steps that only set up or tidy: the books are looked at after the next one

private:
    bool fail(const std::string& what);
    // The other till's or the back office's steps, played while a dialog of this step is open.
    void race(Till& t, const Op& op);
    bool closedElsewhere(const Op& op);
    bool resolve(Till& t, const Op& op, std::vector<Attempt>& attempts, const QList<Notice>& told,
                 const Observed& seen);
    bool screenAfter(Till& t, const Op& op, const std::vector<Attempt>& attempts, const Heard& heard,
                     const Observed& seen);

    std::string m_where;
    int m_nested = -1; // the till whose step is under way while the other's races inside it
    QString m_displayBefore;
    qsizetype m_printMark = 0;
    bool m_raceFailed = false;
};

} // namespace tillmodel
