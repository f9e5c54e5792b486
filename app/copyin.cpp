/*
 * Streams rows into a PostgreSQL table through libpq's COPY FROM STDIN in text format. The
 * constructor starts the copy and marks it open. row encodes values into a chunk, which flush
 * sends once it reaches 256 KiB. finish sends the rest, ends the copy and reads the server's
 * verdict. A copy still open at destruction is ended with an error, so the server drops it.
 */
#include "app/copyin.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

namespace {

constexpr qsizetype ChunkBytes = 256 * 1024;

// COPY's text format: tab between fields, \N for null, backslash escapes for the characters it gives meaning.
void appendField(QByteArray& out, const QVariant& value)
{
    const QVariant v = Db::toSql(value);
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    if (v.userType() == QMetaType::QByteArray) {
        // Bytes go in as bytea hex: the doubled backslash becomes one when COPY reads the text,
        // leaving the \x prefix.
        out += "\\\\x";
        out += v.toByteArray().toHex();
        return;
    }
    const QByteArray text = v.toString().toUtf8();
    appendCopyText(out, text.constData(), text.size());
}

} // namespace

CopyIn::CopyIn(const Db& db, const QString& table, const QStringList& columns) : m_db(db)
{
    PGconn* link = db.statementLink();
    if (!link)
        throw DbError(QStringLiteral("Sem ligação à base de dados."));
    m_link = link;
    const QByteArray sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult* r = PQexec(link, sql.constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    if (!started) {
        const QSqlError e(QString(), QString::fromUtf8(PQresultErrorMessage(r)), QSqlError::StatementError,
                          QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)));
        PQclear(r);
        // The failure is classed as a write, so a lost link is reported like one.
        throw DbError::ofStatement(e, PQstatus(link) == CONNECTION_BAD, db.inTransaction(), true);
    }
    PQclear(r);
    m_stream.emplace(link);
    m_open = true;
    // A row is appended before the size check, so the chunk can run past ChunkBytes by up to one
    // row.
    m_chunk.reserve(ChunkBytes + 4096);
}

CopyIn::~CopyIn()
{
    if (!m_open)
        return;
    auto* link = static_cast<PGconn*>(m_link);
    // Ending with an error message makes the server fail the copy; the results are then drained so
    // the link can take the next statement.
    PQputCopyEnd(link, "abandoned");
    while (PGresult* r = PQgetResult(link))
        PQclear(r);
}

void CopyIn::row(const QVariantList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            m_chunk += '\t';
        appendField(m_chunk, values[i]);
    }
    m_chunk += '\n';
    if (m_chunk.size() >= ChunkBytes)
        flush();
}

void CopyIn::flush()
{
    if (m_chunk.isEmpty())
        return;
    // PQputCopyData answers 1 when the data is queued; otherwise fail throws before the chunk is
    // cleared.
    if (PQputCopyData(static_cast<PGconn*>(m_link), m_chunk.constData(), int(m_chunk.size())) != 1)
        fail(QStringLiteral("Não foi possível enviar os registos à base de dados."));
    m_chunk.clear();
}

void CopyIn::finish()
{
    flush();
    auto* link = static_cast<PGconn*>(m_link);
    // Cleared before ending, so a throw from fail leaves the destructor nothing to abandon.
    m_open = false;
    if (PQputCopyEnd(link, nullptr) != 1)
        fail(QStringLiteral("Não foi possível enviar os registos à base de dados."));
    QSqlError error;
    // Every result is read until none is left, as libpq requires, and only the first error is
    // kept.
    while (PGresult* r = PQgetResult(link)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !error.isValid())
            error = QSqlError(QString(), QString::fromUtf8(PQresultErrorMessage(r)), QSqlError::StatementError,
                              QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)));
        PQclear(r);
    }
    m_stream.reset();
    if (error.isValid())
        throw DbError::ofStatement(error, PQstatus(link) == CONNECTION_BAD, m_db.inTransaction(), true);
    // Outside a transaction the copy committed on its own, so it counts as recorded.
    if (!m_db.inTransaction())
        DbOperation::recorded();
}

void CopyIn::fail(const QString& sentence)
{
    auto* link = static_cast<PGconn*>(m_link);
    const QString server = QString::fromUtf8(PQerrorMessage(link)).trimmed();
    // On a dead link the copy is marked closed, so the destructor sends nothing over it.
    if (PQstatus(link) == CONNECTION_BAD) {
        m_open = false;
        throw DbError(DbError::Kind::ConnectionLost, sentence, server);
    }
    throw DbError(sentence + u'\n' + server);
}
