#include "till/operatorsignin.h"

#include "app/globals.h"
#include "app/passwordhash.h"

OperatorSignIn::OperatorSignIn(const Db& db) : m_db(db) {}

int& OperatorSignIn::LastOperatorPanel()
{
    static int panel = 0;
    return panel;
}

QList<OperatorSignIn::Employee> OperatorSignIn::employees() const
{
    QList<Employee> list;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT codigo, nome, foto FROM empregados WHERE (bloqueado=0) "
                                            "ORDER BY nome, codigo LIMIT ?"),
                             {Panels});
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toByteArray()});
    return list;
}

void OperatorSignIn::typeDigit(QChar digit)
{
    if (digit.isDigit() && m_password.size() < MaxDigits)
        m_password += digit;
}

void OperatorSignIn::deleteDigit()
{
    m_password.chop(1);
}

bool OperatorSignIn::CheckPin(const Db& db, int code, const QString& typed, const QString& stored)
{
    // No PIN set: only an empty entry matches. A PIN still stored as its digits (older or imported data)
    // matches exactly once and is replaced by its hash.
    const bool hashed = PasswordHash::isHash(stored);
    const bool ok = stored.isEmpty() ? typed.isEmpty() : hashed ? PasswordHash::check(typed, stored) : typed == stored;
    if (ok && !stored.isEmpty() && !hashed)
        db.exec(QStringLiteral("UPDATE empregados SET password = ? WHERE codigo = ?"),
                {PasswordHash::make(typed), code});
    return ok;
}

OperatorSignIn::Result OperatorSignIn::confirm(int code)
{
    if (code < 0)
        return Result::NoEmployee;
    // Only the chosen employee's row is read, and the PIN is compared with its hash, never in the clear.
    const QList<QSqlRecord> rows = m_db.rows(
        QStringLiteral("SELECT codigo, nome, password, gaveta, mudarpreco, fazerdesconto, gestaocaixa, apagarprod "
                       "FROM empregados WHERE codigo=? AND bloqueado=0"),
        {code});
    if (rows.isEmpty())
        return Result::Unknown;
    const QSqlRecord& r = rows.first();
    const QString stored = r.value(2).toString();
    if (!CheckPin(m_db, r.value(0).toInt(), m_password, stored))
        return Result::WrongPassword;
    OperatorState& o = op();
    o.CurrentOperatorId = r.value(0).toInt();
    o.CurrentOperatorName = r.value(1).toString();
    o.RightOpenDrawer = r.value(3).toInt() != 0;
    o.RightChangePrice = r.value(4).toInt() != 0;
    o.RightGiveDiscount = r.value(5).toInt() != 0;
    o.RightManageCash = r.value(6).toInt() != 0;
    o.RightDeleteProducts = r.value(7).toInt() != 0;
    return Result::SignedIn;
}

QString OperatorSignIn::refusal(Result result)
{
    switch (result) {
    case Result::Unknown:
        return QStringLiteral("Empregado desconhecido.");
    case Result::WrongPassword:
        return QStringLiteral("Password incorrecta.");
    case Result::SignedIn:
    case Result::NoEmployee:
        break;
    }
    return QString();
}
