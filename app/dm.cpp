#include "app/dm.h"

#include "app/dbrow.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/notice.h"
#include "app/settings.h"

#include <QSysInfo>
#include <QTimeZone>

Tdm* dm = nullptr;

Tdm::Tdm(QObject* parent) : QObject(parent)
{
    m_ttping.setInterval(1000);
    connect(&m_ttping, &QTimer::timeout, this, &Tdm::ttpingTimer);
}

Tdm::~Tdm()
{
    if (dm == this)
        dm = nullptr;
}

void Tdm::openMain(const QString& udlPath)
{
    // "Tempo de espera" limits every statement, also on a link reopened after an outage.
    ConnectionParams p = Db::dataLinkParams(udlPath);
    p.statementTimeoutSeconds = settings().WaitTime;
    cn = Db::openAtStart(p, MainConnection);
}

void Tdm::openInvoicing(const QString& udlPath)
{
    // The file is found whatever the case of its name, the way the start-up looks for it.
    cnfact = Db::openAtStart(Db::dataLinkParams(FindFileIgnoringCase(udlPath)), InvoicingConnection);
}

namespace {

// Whoever holds it changes the shop's tables; the others wait for it.
constexpr qint64 UpgradeLock = 0x7461766978; // "tavix"

// The statements that bring the shop's tables to this version; none when they are there.
QStringList pendingChanges(const Db& db)
{
    QStringList changes;
    if (!db.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")))
        changes << QStringLiteral("ALTER TABLE produtos ADD COLUMN promocao INTEGER NULL, "
                                  "ADD COLUMN inicioprom TIMESTAMP NULL, ADD COLUMN fimprom TIMESTAMP NULL, "
                                  "ADD COLUMN percentprom NUMERIC(19,4) NULL");
    // What a purchase line added to the stock, for its cancel and re-save.
    if (!db.tableHasColumn(QStringLiteral("cfext"), QStringLiteral("qtdstock")))
        changes << QStringLiteral("ALTER TABLE CFExt ADD COLUMN qtdstock NUMERIC(19,4)");
    // What a sale line moved in the stock, for its document's cancel and reactivation and the stock on a date.
    if (!db.tableHasColumn(QStringLiteral("vendas"), QStringLiteral("qtdstock")))
        changes << QStringLiteral("ALTER TABLE vendas ADD COLUMN qtdstock NUMERIC(19,4)");
    // What moved the stock outside any document, for the stock on a date.
    if (!db.tableHasColumn(QStringLiteral("movstock"), QStringLiteral("qtd")))
        changes << QStringLiteral("CREATE TABLE IF NOT EXISTS movstock (data DATE, codigo INTEGER, qtd NUMERIC(19,4))")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS movstock_data ON movstock (data)");
    // The same in its size and colour balance and its edition's.
    if (!db.tableHasColumn(QStringLiteral("vendas"), QStringLiteral("qtdstockjr")))
        changes << QStringLiteral("ALTER TABLE vendas ADD COLUMN IF NOT EXISTS edicao INTEGER, ADD COLUMN IF NOT "
                                  "EXISTS qtdstockct NUMERIC(19,4), ADD COLUMN IF NOT EXISTS qtdstockjr NUMERIC(19,4)");
    // What an invoice was before a receipt settled it, for the receipt's cancel.
    if (!db.tableHasColumn(QStringLiteral("compensacoes"), QStringLiteral("fapagamento")))
        changes << QStringLiteral("ALTER TABLE compensacoes ADD COLUMN fapagamento INTEGER, ADD COLUMN fatipo "
                                  "INTEGER, ADD COLUMN fadatapag DATE");
    // A shop's database made before sales recorded which credit notes paid them. Looked for first: the program's
    // login may not create anything once the table is there.
    if (!db.tableHasColumn(QStringLiteral("ncpagdoc"), QStringLiteral("nc")))
        changes << QStringLiteral("CREATE TABLE IF NOT EXISTS ncpagdoc (doc VARCHAR(2), numero INTEGER, nc INTEGER, "
                                  "valor NUMERIC(19,4))")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS ncpagdoc_doc_numero ON ncpagdoc (doc, numero)");
    if (!db.tableHasColumn(QStringLiteral("ncpagdoc"), QStringLiteral("datahora")))
        changes << QStringLiteral("ALTER TABLE ncpagdoc ADD COLUMN datahora TIMESTAMP");
    // ... nor which credit notes a sale issued.
    if (!db.tableHasColumn(QStringLiteral("ncemitida"), QStringLiteral("anulada")))
        changes << QStringLiteral("CREATE TABLE IF NOT EXISTS ncemitida (doc VARCHAR(2), numero INTEGER, nc INTEGER, "
                                  "anulada SMALLINT)")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS ncemitida_doc_numero ON ncemitida (doc, numero)")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS ncemitida_nc ON ncemitida (nc)");
    // ... nor what a payment of account tickets in the back office changed on them.
    if (!db.tableHasColumn(QStringLiteral("pagtickets"), QStringLiteral("tktipo")))
        changes << QStringLiteral("CREATE TABLE IF NOT EXISTS pagtickets (TK INTEGER, data DATE, pagamento INTEGER, "
                                  "VD INTEGER, valor NUMERIC(19,4), divida NUMERIC(19,4), tkpagamento INTEGER, "
                                  "tktipo INTEGER)")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS pagtickets_tk ON pagtickets (TK)")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS pagtickets_vd ON pagtickets (VD)")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS pagtickets_data ON pagtickets (data)");
    // ... nor which sale a credit note's line on a till, or parked, follows.
    for (const char* lines : {"consumo", "suspext"})
        if (!db.tableHasColumn(QLatin1String(lines), QStringLiteral("origemnum")))
            changes << QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS origemdoc VARCHAR(2), ADD COLUMN IF NOT "
                                      "EXISTS origemnum INTEGER")
                           .arg(QLatin1String(lines));
    // ... nor which customer a credit note's value was keyed for ...
    for (const char* lines : {"consumo", "suspext"})
        if (!db.tableHasColumn(QLatin1String(lines), QStringLiteral("origemnome")))
            changes << QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS origemcli INTEGER, ADD COLUMN IF NOT "
                                      "EXISTS origemnome VARCHAR(50)")
                           .arg(QLatin1String(lines));
    // ... nor whether the credit notes listed at a till pay its sale or an invoice settlement's receipt.
    if (!db.tableHasColumn(QStringLiteral("ncpag"), QStringLiteral("doc")))
        changes << QStringLiteral("ALTER TABLE ncpag ADD COLUMN IF NOT EXISTS doc VARCHAR(2)");
    // ... nor kept the shop's one time zone, which dates the changes to the stock.
    if (!db.tableHasColumn(QStringLiteral("configuracao"), QStringLiteral("fusohorario")))
        changes << QStringLiteral("ALTER TABLE configuracao ADD COLUMN IF NOT EXISTS fusohorario VARCHAR(64)");
    // ... nor which parked sale a recovery brought a line back from.
    if (!db.tableHasColumn(QStringLiteral("consumo"), QStringLiteral("suspenso")))
        changes << QStringLiteral("ALTER TABLE consumo ADD COLUMN IF NOT EXISTS suspenso INTEGER");
    // ... nor what a sale owes its customer until its credit note is issued.
    if (!db.tableHasColumn(QStringLiteral("ncdevida"), QStringLiteral("nc")))
        changes << QStringLiteral("CREATE TABLE IF NOT EXISTS ncdevida (doc VARCHAR(2), numero INTEGER, tipo SMALLINT, "
                                  "valor NUMERIC(19,4), iva INTEGER, cliente INTEGER, nome VARCHAR(50), caixa INTEGER, "
                                  "datahora TIMESTAMP, nc INTEGER, UNIQUE (doc, numero))")
                << QStringLiteral("CREATE INDEX IF NOT EXISTS ncdevida_caixa ON ncdevida (caixa) WHERE nc IS NULL");
    // ... nor the key that keeps a purchase saved again after a lost answer from being recorded twice.
    if (!db.tableHasColumn(QStringLiteral("cf"), QStringLiteral("chave")))
        changes << QStringLiteral("ALTER TABLE CF ADD COLUMN IF NOT EXISTS chave VARCHAR(36)")
                << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS cf_chave ON CF (chave)");
    // ... nor which station a till's run serves.
    if (!db.tableHasColumn(QStringLiteral("sessoes"), QStringLiteral("caixa")))
        changes << QStringLiteral("ALTER TABLE sessoes ADD COLUMN IF NOT EXISTS caixa INTEGER");
    // ... nor took whole what the invoicing program holds of its customers and suppliers, which the start-up import
    // copies here and the editors copy back: each such column is as wide here as there. Never narrowed.
    struct Width
    {
        const char* table;
        const char* column;
        int width; // 0: any length
    };
    static constexpr Width invoicingWidths[] = {
        {"clientes", "localidade", 50},       {"clientes", "telefone", 16}, {"clientes", "fax", 50},
        {"clientes", "telemovel", 16},        {"clientes", "obs", 0},       {"clientes", "contribuinte", 16},
        {"fornecedores", "telefone", 16},     {"fornecedores", "fax", 16},  {"fornecedores", "telemovel", 16},
        {"fornecedores", "contribuinte", 50},
    };
    for (const char* table : {"clientes", "fornecedores"}) {
        const QHash<QString, int> now = db.textWidths(QLatin1String(table));
        QStringList alter;
        for (const Width& c : invoicingWidths) {
            const int width = now.value(QLatin1String(c.column));
            if (qstrcmp(c.table, table) == 0 && width > 0 && (c.width == 0 || width < c.width))
                alter << QStringLiteral("ALTER COLUMN %1 TYPE %2")
                             .arg(QLatin1String(c.column),
                                  c.width == 0 ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(%1)").arg(c.width));
        }
        if (!alter.isEmpty())
            changes << QStringLiteral("ALTER TABLE %1 %2").arg(QLatin1String(table), alter.join(QStringLiteral(", ")));
    }
    // ... nor on which computer a run is, nor which run recorded the sale that owes a credit note.
    if (!db.tableHasColumn(QStringLiteral("sessoes"), QStringLiteral("maquina")))
        changes << QStringLiteral("ALTER TABLE sessoes ADD COLUMN IF NOT EXISTS maquina VARCHAR(255)");
    if (!db.tableHasColumn(QStringLiteral("ncdevida"), QStringLiteral("sessaovenda")))
        changes << QStringLiteral("ALTER TABLE ncdevida ADD COLUMN IF NOT EXISTS sessaovenda INTEGER");
    return changes;
}

} // namespace

bool Tdm::UpgradeProductSchema(std::optional<DbError>* refusal)
{
    // Looked at first, outside the changes: what the server refuses while looking (a lost link, a pooler that
    // shares this session) reaches the caller as it is. Only a change refused means this version cannot be had.
    if (pendingChanges(cn).isEmpty())
        return true;
    // Made as the role that owns the shop's tables where this login is one of its members: what it adds belongs
    // to that role as the rest does, so every login of the shop may change it in turn.
    const QString owner =
        cn.scalar(QStringLiteral("SELECT r.rolname FROM pg_class c JOIN pg_roles r ON r.oid = c.relowner WHERE c.oid = "
                                 "to_regclass('produtos') AND NOT r.rolcanlogin AND r.rolname <> current_user AND "
                                 "pg_has_role(current_user, r.oid, 'MEMBER')"))
            .toString();
    // Every till starts at once after an update: one makes the changes, all of them or none, and the others wait
    // for it, then look again and find them made.
    Transaction t(cn);
    cn.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {UpgradeLock});
    const QStringList changes = pendingChanges(cn);
    try {
        if (!owner.isEmpty() && !changes.isEmpty())
            cn.exec(QStringLiteral("SET LOCAL ROLE ") + cn.quoteName(owner)); // back to this login at the end
        for (const QString& sql : changes)
            cn.exec(sql);
        t.commit();
    } catch (const DbError& e) {
        if (refusal)
            refusal->emplace(e);
        return false; // nothing changed
    }
    return true;
}

int Tdm::NextIdxServer()
{
    // The identity of idxserver is the server-wide sequence; the row lives only for this call. A number handed out
    // is none of the books: an opening refused after it has still recorded nothing.
    const WorkRowsWrite own;
    const QVariant idx =
        cn.scalar(QStringLiteral("INSERT INTO idxserver (sessao) VALUES (?) RETURNING idx"), {run().SessionId});
    cn.exec(QStringLiteral("DELETE FROM idxserver WHERE sessao = ?"), {run().SessionId});
    return idx.toInt();
}

int Tdm::RegisterSession(int userId, const QString& userName, std::optional<int> station, const QString& machine)
{
    const QVariant id = cn.scalar(
        QStringLiteral("INSERT INTO sessoes (entrada, userid, username, caixa, maquina) VALUES (now() AT TIME ZONE "
                       "'UTC', ?, ?, ?, ?) RETURNING sessao"),
        {userId, userName, station ? QVariant(*station) : QVariant(QMetaType::fromType<int>()), machine});
    run().SessionId = id.toInt();
    cn.setApplicationName(SessionName(run().SessionId));
    // Read once the name is carried: two runs starting together see at least one another.
    run().RunsLiveAtStart.clear();
    for (const QSqlRecord& r :
         cn.rows(QStringLiteral("SELECT sessao, caixa, maquina, entrada FROM sessoes s WHERE sessao <> ? AND ") +
                     LiveRunCondition(QStringLiteral("s.sessao")) + QStringLiteral(" ORDER BY sessao"),
                 {run().SessionId})) {
        const DbRow row(r);
        LiveRun live;
        live.sessao = row.toInt(QStringLiteral("sessao"));
        if (!row.value(QStringLiteral("caixa")).isNull())
            live.caixa = row.toInt(QStringLiteral("caixa"));
        live.maquina = row.toString(QStringLiteral("maquina"));
        live.entrada = row.value(QStringLiteral("entrada")).toDateTime();
        live.entrada.setTimeZone(QTimeZone::utc());
        run().RunsLiveAtStart << live;
    }
    return run().SessionId;
}

namespace {
const QString SessionNamePrefix = QStringLiteral("tavix-sessao-");
}

QString Tdm::SessionName(int sessao)
{
    return SessionNamePrefix + QString::number(sessao);
}

QString Tdm::LiveRunCondition(const QString& sessao)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.datname = current_database() AND "
                          "a.application_name = '%1' || (%2))")
        .arg(SessionNamePrefix, sessao);
}

QString Tdm::ThisMachine()
{
    return QSysInfo::machineHostName();
}

void Tdm::ClearLeftWork()
{
    // Every table keyed by sessao holds one run's work; sessoes itself belongs to each run.
    QStringList tables;
    for (const QSqlRecord& r : cn.rows(QStringLiteral(
             "SELECT c.relname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
             "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r' AND a.attname = 'sessao' "
             "AND NOT a.attisdropped AND c.relname <> 'sessoes' ORDER BY c.relname")))
        tables << DbRow(r).toString(QStringLiteral("relname"));
    // The start and the keep-alive write the server's clock, and it alone says how long a run has been silent:
    // the workstations' clocks may be far apart. In UTC, since each connection reads the server's clock in its
    // workstation's time zone, and those may differ too.
    Transaction t(cn);
    for (const QString& table : tables)
        cn.exec(QString(QStringLiteral(
                            "DELETE FROM %1 w WHERE NOT EXISTS (SELECT 1 FROM sessoes s WHERE s.sessao = w.sessao "
                            "AND (COALESCE(s.saida, s.entrada) > (now() AT TIME ZONE 'UTC') - make_interval(mins => "
                            "?) OR ") +
                        LiveRunCondition(QStringLiteral("s.sessao")) + QStringLiteral("))"))
                    .arg(cn.quoteName(table)),
                {RunOverAfterMinutes});
    t.commit();
}

void Tdm::DeleteSession()
{
    if (run().SessionId == 0)
        return;
    cn.exec(QStringLiteral("DELETE FROM sessoes WHERE sessao = ?"), {run().SessionId});
}

void Tdm::StartKeepAlive()
{
    m_ttping.setInterval(1000);
    m_ttping.start();
}

void Tdm::ttpingTimer()
{
    m_ttping.setInterval(60000);
    // While rows go through the link as they come (a backup's table), a statement on it would stop them, and the run
    // is plainly alive: the next tick writes its sign.
    if (cn.streaming())
        return;
    // The tick also fires while a dialog of an operation is open: its sign of life is none of that operation's, and
    // what it says of a failure says nothing of what the operation recorded.
    const DbOperationAside aside;
    const auto tick = [this] {
        const WorkRowsWrite own;
        cn.exec(QStringLiteral("UPDATE sessoes SET saida = now() AT TIME ZONE 'UTC' WHERE sessao = ?"),
                {run().SessionId});
    };
    try {
        try {
            tick();
        } catch (const DbError& e) {
            // The server ended the session since the last tick (a restart): the link opens again for the next
            // statement, and a tick written twice is the one moment written once. Inside an operation's transaction
            // it does not: the tick fails as its own, and the operation, which can no longer be recorded, tells it.
            if (e.kind() != DbError::Kind::ConnectionLost)
                throw;
            tick();
        }
    } catch (const DbError& e) {
        // The timer also fires inside the box: while one is up, a failing tick adds no other.
        if (m_reporting)
            return;
        m_reporting = true;
        // Said as the tick's own: it may fail inside an operation's dialog, whose outcome that operation tells alone.
        tellOperator(Notice::error(QStringLiteral("Este posto não conseguiu dar sinal de vida ao servidor de base de "
                                                  "dados (tenta de novo dentro de um minuto; o que estiver a fazer "
                                                  "segue):\n") +
                                   e.message())); // the next tick tries again
        m_reporting = false;
    }
}
