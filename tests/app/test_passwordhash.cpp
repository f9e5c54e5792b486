/*
 * Checks that PasswordHash::make turns a secret into a salted, '$'-separated stored form that
 * never contains the secret, that isHash accepts only well-formed forms, and that check matches a
 * secret against a form only when the form is intact and the secret is exactly the same.
 */
#include "app/passwordhash.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(PasswordHash, MatchesOnlyTheSameSecret)
{
    const QString stored = PasswordHash::make(QStringLiteral("Açúcar 12"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Açúcar")));
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_TRUE(PasswordHash::check(QStringLiteral("Açúcar 12"), stored));
    // Each wrong secret differs from the right one only by case, an accent, a dropped digit or a
    // trailing space, or by being empty, so check must compare the exact text.
    for (const char* wrong : {"açúcar 12", "Acucar 12", "Açúcar 1", "Açúcar 12 ", ""})
        EXPECT_FALSE(PasswordHash::check(QString::fromUtf8(wrong), stored)) << wrong;

    // Fresh salt each time: the same secret never gives the same stored form.
    const QString again = PasswordHash::make(QStringLiteral("Açúcar 12"));
    EXPECT_NE(again, stored);
    EXPECT_TRUE(PasswordHash::check(QStringLiteral("Açúcar 12"), again));

    // An empty secret still gets a stored form, and only the empty secret matches it.
    const QString empty = PasswordHash::make(QString());
    EXPECT_TRUE(PasswordHash::check(QString(), empty));
    EXPECT_FALSE(PasswordHash::check(QStringLiteral("x"), empty));
}

TEST(PasswordHash, RejectsAnythingThatIsNotAStoredForm)
{
    const QString stored = PasswordHash::make(QStringLiteral("1234"));
    // Splitting gives four fields; each damaged form below swaps one of them, or appends a fifth.
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A secret left in the clear never matches itself, and damaged forms never match.
    const QString bad[] = {
        QStringLiteral("1234"),
        QString(),
        QStringLiteral("pbkdf2-sha256$$$"),
        QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join(QLatin1Char('$')),
        QStringList{parts[0], QStringLiteral("x"), parts[2], parts[3]}.join(QLatin1Char('$')),
        QStringList{parts[0], parts[1], QStringLiteral("!!"), parts[3]}.join(QLatin1Char('$')),
        QStringList{parts[0], parts[1], parts[2], QStringLiteral("AAAA")}.join(QLatin1Char('$')),
        QStringList{QStringLiteral("md5"), parts[1], parts[2], parts[3]}.join(QLatin1Char('$')),
        stored + QStringLiteral("$x"),
    };
    for (const QString& s : bad) {
        EXPECT_FALSE(PasswordHash::isHash(s)) << qPrintable(s);
        EXPECT_FALSE(PasswordHash::check(QStringLiteral("1234"), s)) << qPrintable(s);
    }
    // Another salt with the same key is a different form.
    const QString otherSalt =
        QStringList{parts[0], parts[1], QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="), parts[3]}.join(QLatin1Char('$'));
    EXPECT_FALSE(PasswordHash::check(QStringLiteral("1234"), otherSalt));
}
