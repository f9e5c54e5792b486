#pragma once

#include "app/db.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Operator sign-in at the till: the first eight non-blocked employees in name order, a PIN of up to eight
// typed digits, and the check against the employee's stored PIN hash. A successful sign-in sets op().
class OperatorSignIn
{
public:
    static constexpr int Panels = 8;
    static constexpr int MaxDigits = 8;

    struct Employee
    {
        int codigo = 0;
        QString nome;
        QByteArray foto;
    };

    enum class Result {
        SignedIn,
        NoEmployee,    // nothing highlighted: the dialog beeps
        Unknown,       // "Empregado desconhecido."
        WrongPassword, // "Password incorrecta."
    };

    explicit OperatorSignIn(const Db& db = Db(QStringLiteral("cn")));

    // The employees offered (at most eight).
    QList<Employee> employees() const;

    // Panel last highlighted in this run (1..8, 0 none yet).
    static int& LastOperatorPanel();

    // The typed PIN.
    const QString& password() const { return m_password; }
    void typeDigit(QChar digit); // ignored beyond eight digits
    void deleteDigit();
    void clearPassword() { m_password.clear(); }
    QString stars() const { return QString(m_password.size(), u'*'); }

    // Whether `typed` is the PIN stored for employee `code` (a PIN left as digits is hashed on its first match).
    static bool CheckPin(const Db& db, int code, const QString& typed, const QString& stored);

    // Checks the PIN of the employee `code` (-1 when none is highlighted) and, when it matches, makes
    // them the operator. The typed digits stay after a wrong PIN.
    Result confirm(int code);
    // What the operator is told of a refused PIN check; empty when there is nothing to tell.
    static QString refusal(Result result);

private:
    Db m_db;
    QString m_password;
};
