/*
 * Tests operator sign-in at the till: which employees are offered, how a PIN typed on the keypad
 * is checked against the stored password, and how the keypad buffer behaves. signIn types the
 * digits one by one into a new OperatorSignIn and confirms them for the given employee code. It
 * passes any refusal to Ui::error, so ui.texts() holds what the dialog would show. A successful
 * sign-in is read back through op().
 */
#include "tests/till/tillfixture.h"

#include "app/passwordhash.h"
#include "till/operatorsignin.h"

namespace {

using namespace tillfx;

class OperatorSignInTest : public TillDbTest
{
protected:
    // The single rights value fills all five right columns at once. A non-zero bloqueado blocks
    // the employee.
    static void addEmployee(int codigo, const char* nome, const QVariant& password, int bloqueado = 0, int rights = 0)
    {
        db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome, password, bloqueado, gaveta, mudarpreco, "
                                 "fazerdesconto, gestaocaixa, apagarprod) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {codigo, QString::fromUtf8(nome), password, bloqueado, rights, rights, rights, rights, rights});
    }
    static OperatorSignIn::Result signIn(int code, const char* digits)
    {
        OperatorSignIn s(db());
        for (const char* d = digits; *d; ++d)
            s.typeDigit(QChar::fromLatin1(*d));
        const OperatorSignIn::Result r = s.confirm(code);
        // Told as the sign-in dialog tells it.
        if (const QString refusal = OperatorSignIn::refusal(r); !refusal.isEmpty())
            Ui::error(refusal);
        return r;
    }
};

TEST_F(OperatorSignInTest, OffersTheFirstEightNonBlockedEmployeesByName)
{
    const char* names[] = {"Ana", "Bruno", "Carla", "Duarte", "Eva", "Filipe", "Gil", "Helena", "Inês"};
    // Codes run from 20 down to 12, so an order by name cannot come from the codes. Abel, who is
    // blocked, would come first by name, yet he must not be offered.
    for (int i = 0; i < 9; ++i)
        addEmployee(20 - i, names[i], QVariant());
    addEmployee(30, "Abel", QVariant(), 1);
    const auto list = OperatorSignIn(db()).employees();
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list.first().nome, QStringLiteral("Ana"));
    EXPECT_EQ(list.last().nome, QStringLiteral("Helena"));
    // With no employees left, an empty list is offered.
    db().exec(QStringLiteral("DELETE FROM empregados"));
    EXPECT_TRUE(OperatorSignIn(db()).employees().isEmpty());
}

TEST_F(OperatorSignInTest, PinIsCheckedAgainstItsHash)
{
    // Ana holds every right. Duarte is blocked, so even his correct PIN of 1 is refused as an
    // unknown employee.
    addEmployee(1, "Ana", PasswordHash::make(QStringLiteral("123456")), 0, 1);
    addEmployee(2, "Bruno", QString());              // no PIN set
    addEmployee(3, "Carla", QStringLiteral("4321")); // older data: the PIN still as its digits
    addEmployee(4, "Duarte", PasswordHash::make(QStringLiteral("1")), 1);
    // The operator state is reset, so each refusal can be shown to leave nobody signed in.
    op() = OperatorState();

    struct
    {
        int code;
        const char* typed;
        OperatorSignIn::Result result;
        const char* message;
    } cases[] = {
        {1, "12345", OperatorSignIn::Result::WrongPassword, "Password incorrecta."},
        {1, "1234567", OperatorSignIn::Result::WrongPassword, "Password incorrecta."},
        {1, "", OperatorSignIn::Result::WrongPassword, "Password incorrecta."},
        {2, "0", OperatorSignIn::Result::WrongPassword, "Password incorrecta."},
        {3, "43210", OperatorSignIn::Result::WrongPassword, "Password incorrecta."},
        {3, "432", OperatorSignIn::Result::WrongPassword, "Password incorrecta."},
        {4, "1", OperatorSignIn::Result::Unknown, "Empregado desconhecido."}, // blocked
        {99, "", OperatorSignIn::Result::Unknown, "Empregado desconhecido."},
        {-1, "", OperatorSignIn::Result::NoEmployee, nullptr}, // nothing highlighted
    };
    // The cases cover PINs one digit short or long, a PIN for a blank password, plain stored
    // digits typed wrongly, a blocked or missing employee, and no employee selected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ui.clear();
        EXPECT_EQ(signIn(c.code, c.typed), c.result);
        // A NoEmployee result must show no message at all.
        EXPECT_EQ(ui.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(op().CurrentOperatorId, 0);
    }

    // Bruno's password is blank, so an empty PIN signs him in. He gets no rights because
    // addEmployee gave him 0.
    EXPECT_EQ(signIn(2, ""), OperatorSignIn::Result::SignedIn);
    EXPECT_EQ(op().CurrentOperatorName, QStringLiteral("Bruno"));
    EXPECT_FALSE(op().RightOpenDrawer);
    EXPECT_EQ(signIn(1, "123456"), OperatorSignIn::Result::SignedIn);
    EXPECT_EQ(op().CurrentOperatorId, 1);
    EXPECT_TRUE(op().RightOpenDrawer && op().RightChangePrice && op().RightGiveDiscount && op().RightManageCash &&
                op().RightDeleteProducts);

    // A PIN stored as its digits signs in once and is stored as its hash from then on.
    EXPECT_EQ(signIn(3, "4321"), OperatorSignIn::Result::SignedIn);
    // After the first sign-in, the plain digits stored for Carla have been replaced by a hash that
    // checks against them.
    const QString stored = db().scalar(QStringLiteral("SELECT password FROM empregados WHERE codigo = 3")).toString();
    EXPECT_TRUE(PasswordHash::check(QStringLiteral("4321"), stored));
    EXPECT_EQ(signIn(3, "4321"), OperatorSignIn::Result::SignedIn);
    // Once the hash is stored, the old digits still sign in and other digits are refused.
    EXPECT_EQ(signIn(3, "1234"), OperatorSignIn::Result::WrongPassword);

    // Read as its digits while the back office set another PIN: the new one stays.
    const QString changed = PasswordHash::make(QStringLiteral("5555"));
    // The stored password changes after CheckPin is told it read "4321" as digits. The check still
    // accepts the typed PIN, but it must not overwrite the hash that was set since.
    db().exec(QStringLiteral("UPDATE empregados SET password = ? WHERE codigo = 3"), {changed});
    // The fourth argument is the stored value as it was read, here the old plain digits.
    EXPECT_TRUE(OperatorSignIn::CheckPin(db(), 3, QStringLiteral("4321"), QStringLiteral("4321")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT password FROM empregados WHERE codigo = 3")).toString(), changed);
}

TEST_F(OperatorSignInTest, KeypadHoldsUpToEightDigits)
{
    OperatorSignIn s(db());
    // Nine digits are typed and the ninth is dropped, because the buffer stops at eight.
    for (QChar c : QStringLiteral("123456789"))
        s.typeDigit(c);
    EXPECT_EQ(s.password(), QStringLiteral("12345678"));
    EXPECT_EQ(s.stars(), QStringLiteral("********"));
    s.deleteDigit();
    EXPECT_EQ(s.password(), QStringLiteral("1234567"));
    s.clearPassword();
    // Deleting from an empty buffer leaves it empty.
    s.deleteDigit();
    EXPECT_TRUE(s.password().isEmpty());
    // A wrong PIN keeps what was typed.
    addEmployee(1, "Ana", PasswordHash::make(QStringLiteral("9")));
    s.typeDigit(u'8');
    EXPECT_EQ(s.confirm(1), OperatorSignIn::Result::WrongPassword);
    // A refused confirm keeps the buffer, so the operator can fix the PIN rather than retype it.
    EXPECT_EQ(s.password(), QStringLiteral("8"));
}

} // namespace
