#pragma once

#include "app/money.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <stdexcept>

// A database error, carrying the server's message. Handlers catch it at their edge and show it.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct ConnectionParams
{
    QString host;      // host name, or the folder of the server's unix socket; empty: libpq's default
    int port = -1;     // -1: libpq's default
    QString database;
    QString user;
    QString password;  // empty: libpq's password file supplies it
    int timeoutSeconds = 10;

    // From a data-link initialisation string: "Data Source" is a host, host:port or a socket folder.
    static ConnectionParams fromInitString(const QString& initString);
};

// One connection to the shop's database, by Qt connection name. Cheap to copy.
// Every statement is parameterised: values are bound with '?' placeholders, never spliced into text.
class Db
{
public:
    Db() = default;
    explicit Db(const QString& connectionName) : m_name(connectionName) {}

    // Opens (or reopens) the named connection; throws DbError when it cannot.
    static Db open(const ConnectionParams& params, const QString& connectionName);
    // Reads a data-link file and opens the connection it names.
    static Db openDataLink(const QString& udlPath, const QString& connectionName);
    static void remove(const QString& connectionName);

    bool isValid() const;
    bool isOpen() const;
    QString connectionName() const { return m_name; }
    QSqlDatabase database() const;

    // Runs a statement and returns its positioned-before-first query.
    QSqlQuery query(const QString& sql, const QVariantList& params = {}) const;
    // Runs a statement; returns the number of rows it touched.
    int exec(const QString& sql, const QVariantList& params = {}) const;
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    // All rows as records.
    QList<QSqlRecord> rows(const QString& sql, const QVariantList& params = {}) const;

    void begin() const;
    void commit() const;
    void rollback() const;

    bool tableHasColumn(const QString& table, const QString& column) const;

    // The driver's quoting of a name ("CF Anuladas") or a literal, for the few statements that take no
    // parameters (roles, databases).
    QString quoteName(const QString& name) const;
    QString quoteLiteral(const QString& value) const;

    // How a value goes to the server: Money as exact text, dates and moments as local text.
    static QVariant toSql(const QVariant& v);

private:
    QString m_name;
};

// One business fact, one transaction: rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(const Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db m_db;
    bool m_done = false;
};

// Next number of a document type from the one-row table numdoc, taken inside the caller's transaction
// so two tills never get the same number and a rolled-back sale leaves no gap.
// `doc` is one of the document codes (TK, VD, FA, NC, RC, CF, GF, DF ...); anything else throws.
int nextDocumentNumber(const Db& db, const QString& doc);
