#pragma once

#include "app/db.h"

#include <QString>

#include <functional>
#include <memory>

// A relay between the program's links and the throwaway server, on a unix socket of its own, standing where a
// network stands between a till and its server: it passes every byte both ways, and ends a link the way a network
// does when the server asks it to. A statement whose server side raises the notice CutNotice dooms its link: the
// answer that ends its transaction (the COMMIT's, or its own outside any) never arrives, whatever the server did with
// it, and the link drops. So a test plays a commit the server made whose answer was lost.
//
// It can also meet one statement with a fault: the n-th statement the links send from the moment it is armed (a simple
// query, or an extended one up to its Sync, reads, BEGIN and COMMIT alike) is refused by the server as on a full disk
// or a lock held too long, or its link is lost before the statement reaches the server, or after the server answered
// it (the answer kept from the program).
class LinkRelay
{
public:
    static constexpr const char* CutNotice = "tavix: corte da ligacao";

    enum class Fault { None, DiskFull, LockTimeout, LostBefore, LostAfter };

    // Listens beside the throwaway server; throws std::runtime_error when it cannot.
    LinkRelay();
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    // The throwaway server's parameters for `database`, through the relay.
    ConnectionParams params(const QString& database) const;
    // Links it has cut so far while a statement that ends its transaction was on its way or its answer held: a COMMIT,
    // or a statement outside any transaction. The server may have made what was sent, and the program cannot know.
    int cuts() const;
    // Links it has cut so far, wherever.
    int losses() const;

    // Which statements count towards an armed fault: every one, the COMMITs, or those that end their transaction (a
    // COMMIT, or one sent outside any transaction).
    enum class Counting { Every, Commits, Ending };
    // The `at`-th statement sent from now on, of those counted, meets `fault`. A ROLLBACK is never refused: the fault
    // of a refusal goes to the statement after it.
    void arm(Fault fault, int at, Counting counting = Counting::Every);
    // Disarms; whether the armed statement was met.
    bool disarm();
    bool met() const;
    // Another workstation's work, done as the `at`-th statement sent from now on is about to reach the server, which it
    // reaches once the work is done. `work` runs on the relay's own thread, and takes a link of its own to the server,
    // not through the relay.
    void meanwhile(int at, std::function<void()> work);
    // Whether the work ran; it is forgotten either way.
    bool ranMeanwhile();
    // While held, statements go by uncounted (another till's, between two of the armed till's). Whether they were.
    bool hold(bool held);
    // Statements sent through the relay so far.
    int statements() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
