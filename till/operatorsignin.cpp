/*
 * Signs an operator in at the till. It lists unblocked employees for the picture panels, collects
 * the typed PIN digit by digit, then checks it against the chosen employee's stored password. On
 * success, confirm copies the employee's code, name and five rights into the shared op() state; on
 * failure it returns a Result, which refusal turns into a message. The typed PIN stays in
 * m_password across typeDigit and deleteDigit calls until confirm reads it. LastOperatorPanel is a
 * single static int shared by all instances.
 */
#include "till/operatorsignin.h"

#include "app/dbrow.h"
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
    // LIMIT caps the list at Panels rows. Sorting by name and then by code keeps employees with
    // the same name in a fixed order.
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT codigo, nome, foto FROM empregados WHERE (bloqueado=0) "
                                                        "ORDER BY nome, codigo LIMIT ?"),
                                         {Panels})) {
        const DbRow row(r);
        list.append({row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("nome")),
                     row.value(QStringLiteral("foto")).toByteArray()});
    }
    return list;
}

void OperatorSignIn::typeDigit(QChar digit)
{
    // Characters that are not digits are ignored, and entry stops at MaxDigits.
    if (digit.isDigit() && m_password.size() < MaxDigits)
        m_password += digit;
}

void OperatorSignIn::deleteDigit()
{
    // On an empty PIN this does nothing.
    m_password.chop(1);
}

bool OperatorSignIn::CheckPin(const Db& db, int code, const QString& typed, const QString& stored)
{
    // No PIN set: only an empty entry matches. A PIN still stored as its digits (older or imported data)
    // matches exactly once and is replaced by its hash, unless the back office set another one meanwhile.
    const bool hashed = PasswordHash::isHash(stored);
    const bool ok = stored.isEmpty() ? typed.isEmpty() : hashed ? PasswordHash::check(typed, stored) : typed == stored;
    if (ok && !stored.isEmpty() && !hashed)
        db.exec(QStringLiteral("UPDATE empregados SET password = ? WHERE codigo = ? AND password = ?"),
                {PasswordHash::make(typed), code, stored});
    return ok;
}

OperatorSignIn::Result OperatorSignIn::confirm(int code)
{
    // A negative code means no employee was picked; the database is not read.
    if (code < 0)
        return Result::NoEmployee;
    // Only the chosen employee's row is read, and the PIN is compared with its hash, never in the clear.
    const QList<QSqlRecord> rows = m_db.rows(
        QStringLiteral("SELECT codigo, nome, password, gaveta, mudarpreco, fazerdesconto, gestaocaixa, apagarprod "
                       "FROM empregados WHERE codigo=? AND bloqueado=0"),
        {code});
    if (rows.isEmpty())
        return Result::Unknown;
    const DbRow r(rows.first());
    const QString stored = r.toString(QStringLiteral("password"));
    if (!CheckPin(m_db, r.toInt(QStringLiteral("codigo")), m_password, stored))
        return Result::WrongPassword;
    // op() is written only after the PIN matches, so a refusal leaves the previous operator's
    // state as it was.
    OperatorState& o = op();
    o.CurrentOperatorId = r.toInt(QStringLiteral("codigo"));
    o.CurrentOperatorName = r.toString(QStringLiteral("nome"));
    o.RightOpenDrawer = r.toBool(QStringLiteral("gaveta"));
    o.RightChangePrice = r.toBool(QStringLiteral("mudarpreco"));
    o.RightGiveDiscount = r.toBool(QStringLiteral("fazerdesconto"));
    o.RightManageCash = r.toBool(QStringLiteral("gestaocaixa"));
    o.RightDeleteProducts = r.toBool(QStringLiteral("apagarprod"));
    return Result::SignedIn;
}

QString OperatorSignIn::refusal(Result result)
{
    switch (result) {
    case Result::Unknown:
        return QStringLiteral("Empregado desconhecido.");
    case Result::WrongPassword:
        return QStringLiteral("Password incorrecta.");
    // SignedIn and NoEmployee have no refusal text and give an empty string.
    case Result::SignedIn:
    case Result::NoEmployee:
        break;
    }
    return QString();
}
