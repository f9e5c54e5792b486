#pragma once

#include "app/db.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// Appends a text as COPY's text format wants it: backslash, tab, line feed and carriage return escaped.
template <typename Out> void appendCopyText(Out& out, const char* p, qsizetype n)
{
    for (const char* end = p + n; p < end; ++p) {
        switch (*p) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += *p;
        }
    }
}

// Rows streamed into a table by COPY ... FROM STDIN, the fastest way in for many rows: one statement, the
// rows sent in large chunks, nothing held but the chunk being filled. Runs inside the caller's transaction;
// a copy left unfinished (an exception on the way) is abandoned, which fails that transaction.
class CopyIn
{
public:
    // Starts the copy of the given columns; throws DbError.
    CopyIn(const Db& db, const QString& table, const QStringList& columns);
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // One row, its values in the order of the columns, as Db binds them (Money, dates, null ...).
    void row(const QVariantList& values);
    // Ends the copy; throws DbError when the server refused a row.
    void finish();

private:
    void flush();
    void fail(const QString& sentence);

    Db m_db;
    void* m_link = nullptr;
    std::optional<DbStream> m_stream; // from the start of the copy to its end
    QByteArray m_chunk;
    bool m_open = false;
};
