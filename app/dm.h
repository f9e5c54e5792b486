#pragma once

#include "app/db.h"

#include <QObject>
#include <QTimer>

#include <optional>

// The program's data module: its database connections, the session registration with its keep-alive,
// the server-wide number allocator and the one schema upgrade.
class Tdm : public QObject
{
    Q_OBJECT
public:
    static inline const QString MainConnection = QStringLiteral("cn");
    static inline const QString InvoicingConnection = QStringLiteral("cnfact");

    explicit Tdm(QObject* parent = nullptr);
    ~Tdm() override;

    Db cn;     // the shop's database ("Tavix.UDL")
    Db cnfact; // the invoicing database ("Fanvo.UDL"), opened on demand

    // Opens cn from the data-link file; throws DbError.
    void openMain(const QString& udlPath = QStringLiteral("Tavix.UDL"));
    // Opens cnfact from "Fanvo.UDL"; throws DbError.
    void openInvoicing(const QString& udlPath = QStringLiteral("Fanvo.UDL"));

    // Adds the promotion columns to produtos, the stock a purchase or sale line moved to CFExt and vendas and the
    // table of stock moved outside documents when missing, and widens the customers' and suppliers' texts to the
    // invoicing program's, all in one transaction; false when a change is refused
    // (nothing changed then; *refusal says why). Workstations starting at once wait for one another's changes.
    // Throws DbError when the server refuses to say what is there.
    bool UpgradeProductSchema(std::optional<DbError>* refusal = nullptr);
    // A number unique across every run on the database.
    int NextIdxServer();

    // Adds the run's row to sessoes, with the computer it runs on; its number becomes SessionId. The main connection
    // then carries the session's name (SessionName) on the server for as long as the run lives. A till's run names its
    // station. The other runs live at that moment are kept (RunState::RunsLiveAtStart): what one of them
    // holds is never this run's, even once it is over, for it did not end before this run began.
    int RegisterSession(int userId, const QString& userName, std::optional<int> station = std::nullopt,
                        const QString& machine = ThisMachine());
    static QString SessionName(int sessao);
    // The SQL condition that the run whose session number is the expression `sessao` is live: a link to this database
    // carries its name. A run killed, or whose computer stopped, has none once the server has ended its session;
    // through a pooler in session mode, once the pooler has handed that server session back (its DISCARD ALL takes the
    // name).
    static QString LiveRunCondition(const QString& sessao);
    static QString ThisMachine();
    // Removes from every per-session work table the rows of runs that are over: a killed run leaves its sale
    // lines, selections and listings behind, and its successor on that workstation has a new session number.
    // A run is over when it has no row in sessoes, or when no connection to the server carries its name and it
    // has shown no sign of life (keep-alive, or start) for RunOverAfterMinutes of the server's clock. A till whose
    // link has just dropped has no connection until its next statement: it is not over.
    void ClearLeftWork();
    // Far longer than the keep-alive's minute, and than a server restart or a network outage a shop rides out.
    static constexpr int RunOverAfterMinutes = 60;
    void DeleteSession();
    // Keep-alive: first tick after one second, then every minute.
    void StartKeepAlive();
    QTimer* ttping() { return &m_ttping; }

public Q_SLOTS:
    void ttpingTimer();

private:
    QTimer m_ttping;
    bool m_reporting = false;
};

extern Tdm* dm;
