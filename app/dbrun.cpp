/*
 * Runs one statement straight through libpq on the Qt driver's link. TextParams turns values into
 * libpq text parameters, and runOnLink chooses among a plain send, a typed parameter send and a
 * cached prepared statement. It reads the results whole or row by row, then on failure retries on
 * a reopened link, prepares again, or throws. A thread-local list of streaming links, kept by
 * DbStream, refuses any other statement on a link whose rows are still arriving.
 */
#include "app/dbrun.h"

#include "app/db.h"
#include "app/dblink.h"

#include <QSqlDriver>
#include <QSqlError>

#include <limits>
#include <optional>
#include <vector>

namespace DbLink {

namespace {

// A statement's values as libpq takes them: text as Db::toSql writes it, NULL as a null pointer. `typed`
// gives numbers the types their literals would have (for a statement planned for its values).
class TextParams
{
public:
    TextParams(const QVariantList& params, bool typed)
    {
        // All values go into one buffer, each ended by a NUL; only offsets are kept at first,
        // because appending may move m_text.
        const qsizetype n = params.size();
        m_offsets.reserve(n);
        if (typed)
            m_types.reserve(n);
        for (const QVariant& p : params) {
            const QVariant v = Db::toSql(p);
            Oid type = 0;
            // A null value still writes its text, but later gets a null pointer instead.
            bool null = !v.isValid() || v.isNull();
            qsizetype at = m_text.size();
            switch (v.userType()) {
            case QMetaType::QString: {
                const QString s = v.toString();
                null = null || s.isNull();
                m_text += s.toUtf8();
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                null = null || b.isNull();
                // Bytes are sent as hex text: 0x01 0xff becomes "\x01ff".
                m_text += "\\x";
                m_text += b.toHex();
                break;
            }
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                m_text += v.toString().toLatin1();
                bool fits = false;
                const qlonglong i = v.toLongLong(&fits);
                // A value within int's range gets 23; anything wider, or a ULongLong beyond
                // qlonglong, gets 20. For example, 3000000000 gets 20.
                type = fits && i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? 23 : 20;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                // Infinities are written as words and stay untyped (0), as NaN does.
                if (qIsInf(d)) {
                    m_text += d < 0 ? "-Infinity" : "Infinity";
                } else {
                    m_text += v.toString().toLatin1();
                    type = qIsNaN(d) ? 0 : 1700;
                }
                break;
            }
            default:
                m_text += v.toString().toUtf8();
                break;
            }
            m_text += '\0';
            // -1 marks NULL for the pointer pass below.
            m_offsets.push_back(null ? -1 : at);
            if (typed)
                m_types.push_back(null ? 0 : type);
        }
        m_values.reserve(n);
        // Pointers are taken only now that m_text no longer grows.
        for (qsizetype at : m_offsets)
            m_values.push_back(at < 0 ? nullptr : m_text.constData() + at);
    }
    int count() const { return int(m_values.size()); }
    const char* const* values() const { return m_values.data(); }
    // Without types, libpq is passed null and the server infers every type.
    const Oid* types() const { return m_types.empty() ? nullptr : m_types.data(); }

private:
    QByteArray m_text;
    std::vector<qsizetype> m_offsets;
    std::vector<const char*> m_values;
    std::vector<Oid> m_types;
};

// The driver's error for a failed statement, so that DbError::fromSql words it as it always has.
QSqlError statementError(PGconn* link, const PGresult* r)
{
    // Without a result, the state is empty and the link's message is used.
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(link));
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(link));
    // For example, state 23505 appends "(23505)" to the message.
    if (r)
        text += QStringLiteral("(%1)").arg(state);
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, state);
}

// Links that rows go through as they come on this thread (DbStream).
thread_local QList<PGconn*> t_streaming;

// Discards what is left of a result (a read stopped half-way), as the driver does before its next statement.
void drain(PGconn* link)
{
    while (PGresult* r = PQgetResult(link))
        PQclear(r);
}

} // namespace

bool streaming(const PGconn* link)
{
    return link && t_streaming.contains(link);
}

void refuseWhileStreaming(PGconn* link)
{
    if (streaming(link))
        throw DbError(QStringLiteral("Uma leitura da base de dados ainda em curso foi interrompida por outra operação "
                                     "na mesma ligação."));
}

Result runOnLink(const QString& name, QSqlDatabase& db, const QString& sql, const QVariantList& params,
                 const RowSink* each)
{
    readyLink(db);
    // Whether the named connection has a transaction open decides both the retries and the error's
    // wording.
    const bool inTx = openTransactions().contains(name);
    refuseNul(params);
    const bool dated = !params.isEmpty() && planForValues(sql, params);
    const TextParams values(params, dated);
    // Only reads outside a transaction are tried again, since a write may have taken effect before
    // the link broke.
    const bool retry = !inTx && isRead(sql);
    for (int attempt = 0;; ++attempt) {
        PGconn* link = pgconn(db);
        refuseWhileStreaming(link);
        // Leftovers from a read stopped half-way would otherwise be taken for this statement's
        // results.
        drain(link);
        Result failed;
        Result kept;
        bool prepared = false;
        bool rowsOut = false;
        int sent = 0;
        if (params.isEmpty()) {
            ++g_roundTrips;
            sent = PQsendQuery(link, sql.toUtf8().constData());
        } else if (dated) {
            ++g_roundTrips;
            sent = PQsendQueryParams(link, numberedPlaceholders(sql).toUtf8().constData(), values.count(),
                                     values.types(), values.values(), nullptr, nullptr, 0);
        } else {
            prepared = true;
            PreparedStatements& cache = preparedStatements();
            const PreparedStatements::Lookup found = cache.find(name, link, sql);
            // A statement pushed out of the cache is released on the server before a new one is
            // prepared; its result is not checked.
            if (!found.evicted.isEmpty()) {
                ++g_roundTrips;
                PQclear(PQexec(link, ("DEALLOCATE " + found.evicted).toLatin1().constData()));
            }
            const QByteArray statement = found.name.toLatin1();
            // Only a prepare that succeeded enters the cache. A failed one becomes the failure,
            // and nothing is sent.
            if (!found.known) {
                ++g_roundTrips;
                Result made(
                    PQprepare(link, statement.constData(), numberedPlaceholders(sql).toUtf8().constData(), 0, nullptr));
                if (PQresultStatus(made.get()) == PGRES_COMMAND_OK)
                    cache.add(name, link, sql, found.name);
                else
                    failed = std::move(made);
            }
            if (!failed) {
                ++g_roundTrips;
                sent = PQsendQueryPrepared(link, statement.constData(), values.count(), values.values(), nullptr,
                                           nullptr, 0);
            }
        }
        if (sent) {
            std::optional<DbStream> rows;
            if (each) {
                // Single-row mode must be set after the send and before the first PQgetResult.
                // rows marks the link as streaming while each runs.
                PQsetSingleRowMode(link);
                rows.emplace(link);
            }
            try {
                while (PGresult* r = PQgetResult(link)) {
                    Result got(r);
                    const ExecStatusType status = PQresultStatus(r);
                    if (status == PGRES_SINGLE_TUPLE) {
                        // Once any row has gone out, no retry happens, since it would hand the
                        // same rows out again.
                        rowsOut = true;
                        (*each)(r);
                    } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
                        // The first completed result is kept; later ones are freed.
                        if (!kept)
                            kept = std::move(got);
                    } else if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                        kept = std::move(got); // a COPY is its caller's to carry on
                        break;
                    } else if (!failed) {
                        failed = std::move(got);
                    }
                }
            } catch (...) {
                // A throwing sink leaves results unread; draining them keeps the link usable for
                // the next statement.
                drain(link);
                throw;
            }
            // The link stops counting as streaming before the result goes back.
            rows.reset();
            if (!failed) {
                if (!inTx && !isRead(sql))
                    DbOperation::recorded();
                return kept;
            }
        }
        const bool lost = broken(db);
        // A read that lost its link on the first try is sent once more on a reopened link; a
        // second loss throws.
        if (lost && retry && attempt == 0 && !rowsOut) {
            reopen(db);
            continue;
        }
        const QSqlError error = statementError(link, failed.get());
        const QString state = error.nativeErrorCode();
        // 26000: gone (DEALLOCATE ALL, DISCARD); 0A000: a table changed under a statement that selects "*".
        if (prepared && sent && (state == QLatin1String("26000") || state == QLatin1String("0A000"))) {
            if (state == QLatin1String("26000"))
                preparedStatements().forget(name);
            else
                preparedStatements().drop(name, sql);
            // That second attempt happens only once, on a live link outside a transaction, before
            // any row went out.
            if (!lost && !inTx && attempt == 0 && !rowsOut)
                continue;
        }
        // A lost link, or a state lostState names, marks the open transaction lost.
        if (lost || lostState(state))
            openTransactions().markLost(name);
        throw DbError::ofStatement(error, lost, inTx, !isRead(sql));
    }
}

} // namespace DbLink

DbStream::DbStream(pg_conn* link) : m_link(link)
{
    // A link appended twice counts as streaming until both streams end, since removeOne removes
    // only one entry.
    DbLink::t_streaming.append(link);
}

DbStream::~DbStream()
{
    DbLink::t_streaming.removeOne(m_link);
}

namespace DbLink {

bool onLibpq(const QSqlDatabase& db)
{
    // Only the PostgreSQL driver's links can be spoken to directly through libpq.
    return db.isValid() && db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

} // namespace DbLink
