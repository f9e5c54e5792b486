/*
 * Makes and checks password hashes using PBKDF2 with SHA-256. They are stored as four
 * '$'-separated fields: scheme, iteration count, base64 salt and base64 key. make() draws a random
 * salt and uses the fixed parameters below. check() re-derives with the iterations, salt and key
 * length read back from the stored text, so hashes made with other parameters still verify.
 */
#include "app/passwordhash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString& secret, const QByteArray& salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, iterations,
                                              quint64(length));
}

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString& stored, Parsed& out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A text with more or fewer fields, or another scheme name, is not a hash; this is how isHash
    // tells a stored form from a password left in the clear.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    // toInt fails on anything but an integer, and the bound keeps a stored text from asking for
    // more than ten million iterations.
    if (!ok || out.iterations < 1 || out.iterations > 10000000)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Decoding stops at any bad character. The salt must be non-empty and the key 16 to 64 bytes,
    // so the right shape with empty fields is still rejected.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() < 16 || key.decoded.size() > 64)
        return false;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

// Compares without stopping at the first difference, so timing tells nothing about the key.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

namespace PasswordHash {

QString make(const QString& secret)
{
    // Four 32-bit words from QRandomGenerator::system() fill the 16 salt bytes.
    quint32 words[kSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), kSaltBytes);
    const QByteArray key = derive(secret, salt, kIterations, kKeyBytes);
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool check(const QString& secret, const QString& stored)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    // The derived length follows the stored key, so sameBytes compares arrays of equal size.
    return sameBytes(derive(secret, p.salt, p.iterations, int(p.key.size())), p.key);
}

bool isHash(const QString& stored)
{
    Parsed p;
    return parse(stored, p);
}

QString forStorage(const QString& secret)
{
    // An empty secret is stored as an empty string, meaning no secret, rather than as a hash of
    // nothing.
    return secret.isEmpty() ? QString() : make(secret);
}

} // namespace PasswordHash
