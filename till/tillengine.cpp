#include "till/tillengine.h"

#include "app/constants.h"
#include "app/dbrow.h"
#include "app/devices/display.h"
#include "app/devices/document.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/buttonpages.h"
#include "till/lineformulas.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/saledata.h"
#include "till/scaleprotocol.h"

#include <QFile>

QVariant TillEngine::engineMoney(Money m)
{
    return QVariant::fromValue(m);
}

QVariant TillEngine::bit(bool b)
{
    return b ? 1 : 0;
}

Money TillEngine::engineMoneyOf(const QVariant& v)
{
    return Money::fromSql(v);
}

void WriteCustomerDisplay(int line, const QString& text)
{
    if (line == 1)
        DisplayLine1(text);
    else
        DisplayLine2(text);
}

TillEngine::TillEngine(TillHost* host, const Db& db, QObject* parent)
    : QObject(parent), m_host(host), m_db(db), m_scale(new ScaleProtocol(this))
{
    m_display = WriteCustomerDisplay;
    m_ttlcd.setSingleShot(true);
    m_ttlcd.setInterval(3000);
    m_ttlogin.setSingleShot(true);
    m_ttlogin.setInterval(1000);
    m_ttTimeout.setSingleShot(true);
    connect(&m_ttlcd, &QTimer::timeout, this, &TillEngine::ttlcdTimer);
    connect(&m_ttlogin, &QTimer::timeout, this, &TillEngine::reloginRequested);
    connect(&m_ttTimeout, &QTimer::timeout, this, &TillEngine::reloginRequested);
    connect(m_scale, &ScaleProtocol::weighed, this, [this](double weight, const QString& text) {
        sale().ScaleWeight = weight;
        sale().ScaleWeightText = text;
        m_host->showWeight(text, weight > 0);
    });
}

TillEngine::~TillEngine() = default;

void TillEngine::display(int line, const QString& text)
{
    if (m_display)
        m_display(line, text);
}

bool TillEngine::guarded(const std::function<void()>& handler)
{
    const std::optional<Notice> failure = failureOf(handler);
    if (failure)
        tell(*failure);
    return !failure;
}

TillHost& TillEngine::asking()
{
    // The inactivity sign-in must not fire over an open dialog; the handler re-arms it afterwards.
    m_ttTimeout.stop();
    return *m_host;
}

CodeRules TillEngine::codeRules()
{
    const Settings& s = settings();
    CodeRules r;
    r.WeightPrefix = s.WeightPrefix;
    r.WeightPrefix2 = s.WeightPrefix2;
    r.WeightDigits = s.WeightDigits;
    r.WeightDecimals = s.WeightDecimals;
    r.PricePrefix = s.PricePrefix;
    r.PricePrefix2 = s.PricePrefix2;
    r.PriceDigits = s.PriceDigits;
    r.PriceCodeDecimals = s.PriceCodeDecimals;
    return r;
}

// ---------------------------------------------------------------- life of the sales screen

void TillEngine::openSale()
{
    TillSale& s = sale();
    s.DocumentMode = 0;
    const int session = run().SessionId;
    m_db.exec(QStringLiteral("DELETE FROM prodtemp WHERE sessao=?"), {session});
    ForgetSessionLines(m_db, session);
    reopenLines();
    showOwedNote();
    s.DocumentMode = settings().DefaultDocument;
    if (s.DocumentMode == 0)
        makeTicket();
    else if (s.DocumentMode == 1)
        makeCashSale();
    if (settings().DisplayPort > 0 && DisplayOpen(settings().DisplayPort) == 0)
        tell(Notice::error(QStringLiteral("Não foi possível abrir a porta do Visor. Esta opção será desactivada!")));
    display(1, QStringLiteral("Gestao de Vendas"));
    display(2, QStringLiteral("POS a funcionar"));
    RecalcTotals();
    if (settings().ScalePort > 0 && !m_scale->open(SerialPortPath(settings().ScalePort))) {
        tell(Notice::error(QStringLiteral("Não é possível comunicar com a porta da balança!")));
        settings().ScalePort = 0;
    }
}

void TillEngine::resumeSale()
{
    sale().AddingLine = false;
    sale().PrintEnabled = true;
    RestartLoginTimeout();
}

bool TillEngine::mayClose()
{
    return asking().confirm(
        hasLines() ? QStringLiteral("ATENÇÃO!! Existe consumo ainda não processado!! Tem a certeza que deseja sair?")
                   : QStringLiteral("Tem a certeza que deseja sair?"));
}

void TillEngine::closeSale()
{
    m_ttlcd.stop();
    m_ttlogin.stop();
    m_ttTimeout.stop();
    m_scale->close();
    display(1, QStringLiteral(" Sistema encerrado  "));
    display(2, QStringLiteral("** Pode desligar  **"));
    if (settings().DisplayPort > 0) {
        WaitMs(1000);
        DisplayClose();
    }
    QFile::remove(FindFileIgnoringCase(TicketCopyFile));
    const int session = run().SessionId;
    guarded([&] {
        m_db.exec(QStringLiteral("DELETE FROM prodtemp WHERE sessao=?"), {session});
        ForgetSessionLines(m_db, session);
    });
    m_lines.clear();
    m_currentRow = -1;
}

// ---------------------------------------------------------------- lines

void TillEngine::setCurrentRow(int row)
{
    m_currentRow = m_lines.isEmpty() ? -1 : qBound(0, row, int(m_lines.size()) - 1);
}

int TillEngine::currentLineId() const
{
    if (m_currentRow < 0 || m_currentRow >= m_lines.size())
        return -1;
    return m_lines[m_currentRow].value(QStringLiteral("id")).toInt();
}

QVariant TillEngine::current(const char* column) const
{
    if (m_currentRow < 0 || m_currentRow >= m_lines.size())
        return QVariant();
    return m_lines[m_currentRow].value(QLatin1String(column));
}

void TillEngine::reopenLines(int focusId)
{
    m_lines = m_db.rows(QStringLiteral("SELECT * FROM consumo WHERE sessao=? ORDER BY id"), {run().SessionId});
    placeCursor(focusId);
}

QList<int> TillEngine::lineIds() const
{
    QList<int> ids;
    for (const QSqlRecord& l : m_lines)
        ids << l.value(QStringLiteral("id")).toInt();
    return ids;
}

void TillEngine::refreshLines(int focusId)
{
    // Only the lines on the screen are read again: one it never showed (an insert whose answer the link lost) belongs
    // to no sale, and a line gone since leaves it.
    if (!m_lines.isEmpty())
        m_lines = m_db.rows(QStringLiteral("SELECT * FROM consumo WHERE sessao=? AND id = ANY(?::int[]) ORDER BY id"),
                            {run().SessionId, IdArray(lineIds())});
    placeCursor(focusId);
}

void TillEngine::showRecalledLines()
{
    m_lines = m_db.rows(QStringLiteral("SELECT * FROM consumo WHERE sessao=? AND suspenso IS NOT NULL ORDER BY id"),
                        {run().SessionId});
    placeCursor(-1);
}

void TillEngine::showRecovered(const QList<QSqlRecord>& lines)
{
    m_lines.clear();
    totalsOfShown();
    showAdded(lines);
    placeCursor(-1);
}

void TillEngine::placeCursor(int focusId)
{
    m_currentRow = m_lines.isEmpty() ? -1 : 0;
    if (focusId >= 0) {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].value(QStringLiteral("id")).toInt() == focusId) {
                m_currentRow = i;
                break;
            }
        }
    }
    m_host->showLines();
}

namespace {

// A credit note a recorded sale still owes its customer, whose sale stands (or was made into a cash sale that stands):
// `o` is its ncdevida row.
const QString OwedAndStanding =
    QStringLiteral("o.nc IS NULL AND EXISTS (SELECT 1 FROM documentos d WHERE d.doc = o.doc AND d.numero = o.numero "
                   "AND (d.anulado = 0 OR EXISTS (SELECT 1 FROM TKConvert k JOIN documentos v ON v.doc = 'VD' AND "
                   "v.numero = k.VD WHERE o.doc = 'TK' AND k.TK = o.numero AND v.anulado = 0)))");

} // namespace

void TillEngine::showOwedNote()
{
    if (hasLines())
        return;
    // The oldest note this till's sales owe, or one a line of a run that is over holds (of this station, or of an
    // earlier version, whose runs named none), that no other screen or parked sale holds. A live run's note is never
    // taken, whatever the station numbers; nor that of a run live when this one began: its own next run takes it. A
    // note in the dialogs after its sale is its sale's run's while that run lives. Should a run taken for over be alive
    // after all, the note's lock issues it once. A line of this session the screen does not show holds nothing.
    const int station = settings().StationNumber;
    const int session = run().SessionId;
    QList<int> liveRuns;
    for (const LiveRun& r : run().RunsLiveAtStart)
        liveRuns << r.sessao;
    const QVariant liveAtStart = IdArray(liveRuns);
    const auto over = [&](const QString& sessao, QVariantList& params) -> QString {
        params << session << liveAtStart;
        return QStringLiteral("(%1 < ? AND %1 <> ALL(?::int[]) AND NOT %2)").arg(sessao, Tdm::LiveRunCondition(sessao));
    };
    const auto stationsRunOver = [&](const QString& sessao, QVariantList& params) -> QString {
        params << station;
        const QString sql = QStringLiteral("EXISTS (SELECT 1 FROM sessoes s WHERE s.sessao = %1 AND (s.caixa = ? OR "
                                           "s.caixa IS NULL) AND ")
                                .arg(sessao);
        return sql + over(QStringLiteral("s.sessao"), params) + u')';
    };
    QVariantList params{
        session, QStringLiteral("Nota de crédito"), settings().CreditNoteVat, op().CurrentOperatorId, station, session};
    QString sql = QStringLiteral(
        "INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, desconto, preco2, unid1, unid2, qtd2, "
        "comentario, tamcor, tamanho, cor, pr1, pr2, pr3, empid, dcomercial, origemdoc, origemnum, origemcli, "
        "origemnome) SELECT ?, 0, ?, 1, o.valor, COALESCE(o.iva, ?), o.valor, 0, o.valor, 0, 0, 0, '', 0, 0, 0, 0, 0, "
        "0, ?, 0, o.doc, o.numero, NULLIF(o.cliente, 0), CASE WHEN o.cliente = 0 THEN NULL ELSE o.nome END FROM "
        "ncdevida o WHERE ((o.caixa = ? AND (o.sessaovenda IS NULL OR o.sessaovenda = ? OR ");
    sql += over(QStringLiteral("o.sessaovenda"), params);
    sql += QStringLiteral(")) OR EXISTS (SELECT 1 FROM consumo c WHERE c.origemdoc = o.doc AND c.origemnum = o.numero "
                          "AND ");
    sql += stationsRunOver(QStringLiteral("c.sessao"), params);
    sql += QStringLiteral(")) AND ") + OwedAndStanding +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM consumo c WHERE c.origemdoc = o.doc AND c.origemnum = "
                          "o.numero AND c.sessao <> ? AND NOT ");
    params << session;
    sql += stationsRunOver(QStringLiteral("c.sessao"), params);
    sql += QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM suspext x WHERE x.origemdoc = o.doc AND x.origemnum = "
                          "o.numero) ORDER BY o.datahora, o.doc, o.numero LIMIT 1 RETURNING *");
    const WorkRowsWrite workRows;
    showAdded(m_db.rows(sql, params));
}

void TillEngine::forgetSettledClaim(const DocumentKey& sale)
{
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("DELETE FROM consumo WHERE sessao = ? AND id = ANY(?::int[]) AND origemdoc = ? AND "
                             "origemnum = ?"),
              {run().SessionId, IdArray(lineIds()), sale.doc.code(), sale.numero});
}

void TillEngine::forgetSaleKeepingOwed()
{
    // Every claim of the sale goes with it: its lines and the credit notes handed over for it. A credit note a recorded
    // sale still owes its customer is none of the sale's, and stays to be issued.
    const WorkRowsWrite workRows;
    m_db.exec(QStringLiteral("WITH n AS (DELETE FROM ncpag WHERE sessao = ? AND doc IS NULL) DELETE FROM consumo c "
                             "WHERE c.sessao = ? AND NOT (c.id = ANY(?::int[]) AND EXISTS (SELECT 1 FROM ncdevida o "
                             "WHERE o.doc = c.origemdoc AND o.numero = c.origemnum AND ") +
                  OwedAndStanding + QStringLiteral("))"),
              {run().SessionId, run().SessionId, IdArray(lineIds())});
}

// ---------------------------------------------------------------- totals and the sale

void TillEngine::RecalcTotals()
{
    TillSale& s = sale();
    m_ttlcd.stop();
    // The sale is the lines on the screen, as they stand now; when they cannot be read, as they were last read.
    Money total;
    qint64 articles = 0;
    try {
        if (!m_lines.isEmpty())
            for (const QSqlRecord& r :
                 m_db.rows(QStringLiteral("SELECT qtd, valor FROM consumo WHERE sessao=? AND id = ANY(?::int[])"),
                           {run().SessionId, IdArray(lineIds())})) {
                const DbRow line(r);
                total += engineMoneyOf(line.value(QStringLiteral("valor")));
                articles += articleIncrement(engineMoneyOf(line.value(QStringLiteral("qtd"))));
            }
    } catch (const DbError&) {
        totalsOfShown();
        throw;
    }
    s.TillTotal = total;
    s.TillArticleCount = articles;
    showTotals();
}

void TillEngine::totalsOfShown()
{
    sale().TillTotal = Money();
    sale().TillArticleCount = 0;
    addToTotals(m_lines);
}

void TillEngine::addToTotals(const QList<QSqlRecord>& added)
{
    // The totals held are those of the lines held before these, as every change of consumo ends in
    // RecalcTotals or here.
    TillSale& s = sale();
    m_ttlcd.stop();
    for (const QSqlRecord& r : added) {
        s.TillTotal += engineMoneyOf(r.value(QStringLiteral("valor")));
        s.TillArticleCount += articleIncrement(engineMoneyOf(r.value(QStringLiteral("qtd"))));
    }
    showTotals();
}

void TillEngine::showTotals()
{
    TillSale& s = sale();
    const Money maxTicket = settings().MaxTicketValue;
    if (maxTicket > Money()) {
        if (s.TillTotal >= maxTicket)
            makeCashSale();
        else if (settings().DefaultDocument == 0)
            makeTicket();
        else
            makeCashSale();
    }
    m_host->showTotal(LedAmount(s.TillTotal));
    m_ttlcd.start();
    RestartLoginTimeout();
}

void TillEngine::ttlcdTimer()
{
    m_ttlcd.stop();
    m_ttlcd.setInterval(3000);
    showSaleOnDisplay();
}

void TillEngine::showSaleOnDisplay()
{
    const TillSale& s = sale();
    display(1, QStringLiteral("Artigos: ") + PadLeft(QString::number(s.TillArticleCount), 11));
    display(2, QStringLiteral("Total: ") + DisplayAmount(s.TillTotal));
}

void TillEngine::ClearSale(bool creditNoteFollows)
{
    TillSale& s = sale();
    m_ttlcd.setInterval(10000);
    forgetLines();
    s.DocCustomerCode = -1;
    s.resetPerSale();
    s.PrintEnabled = true;
    m_host->showTotalButton(QStringLiteral("TOTAL"));
    s.TillTotal = Money();
    s.TillArticleCount = 0;
    addToTotals({});
    m_host->showLines();
    if (settings().DefaultDocument == 0)
        makeTicket();
    else if (settings().DefaultDocument == 1)
        makeCashSale();
    if (!creditNoteFollows && settings().AskLogin == 1)
        m_ttlogin.start();
    m_host->hidePaymentPanel();
    RestartLoginTimeout();
}

void TillEngine::ClearSaleLines()
{
    m_ttlcd.setInterval(10000);
    forgetLines();
    sale().resetPerSale();
    m_host->showTotalButton(QStringLiteral("TOTAL"));
    m_host->showLines();
    RestartLoginTimeout();
}

void TillEngine::forgetLines()
{
    // The recording or the parking that ended the sale emptied the session's lines and credit notes in its own
    // transaction: the screen only lets go of them, and a link lost meanwhile cannot leave them on show.
    m_lines.clear();
    m_currentRow = -1;
}

int TillEngine::CheckCashSession()
{
    const Settings& st = settings();
    const QList<QSqlRecord> rows =
        m_db.rows(QStringLiteral("SELECT idcx, empid, status FROM caixa WHERE caixa=? AND data=? ORDER BY idcx"),
                  {st.StationNumber, run().WorkDate});
    if (rows.isEmpty())
        return 2;
    if (st.UseCashSessions) {
        for (const QSqlRecord& r : rows) {
            const DbRow cash(r);
            if (cash.toInt(QStringLiteral("status")) != 1)
                continue;
            if (cash.toInt(QStringLiteral("empid")) != op().CurrentOperatorId && st.ValidateCashSession)
                return 1;
            sale().CashSessionId = cash.toInt(QStringLiteral("idcx"));
            return 0;
        }
        return 2;
    }
    sale().CashSessionId = DbRow(rows.first()).toInt(QStringLiteral("idcx"));
    return 0;
}

void TillEngine::RestartLoginTimeout()
{
    m_ttTimeout.stop();
    const int t = settings().LoginTimer;
    if (t < 1 || t > int(Constants::LoginTimerTable.size()))
        return;
    m_ttTimeout.setInterval(Constants::LoginTimerTable[t - 1]);
    m_ttTimeout.start();
}

void TillEngine::makeTicket()
{
    sale().CurrentDocType = DocKind::Ticket;
    m_host->showDocumentKind();
}

void TillEngine::makeCashSale()
{
    sale().CurrentDocType = DocKind::CashSale;
    m_host->showDocumentKind();
}

void TillEngine::switchDocumentKind()
{
    TillSale& s = sale();
    s.DocumentMode = s.DocumentMode == 1 ? 0 : s.DocumentMode + 1;
    if (s.DocumentMode == 0)
        makeTicket();
    else if (s.DocumentMode == 1)
        makeCashSale();
}
