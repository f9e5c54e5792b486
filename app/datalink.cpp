/*
 * Writes and reads the data-link file, and builds and parses its initialisation string. encode
 * puts the byte-order mark before three lines made by toUtf16Line. decode reverses that and
 * returns the first meaningful line after the header, and readInitString wraps decode with file
 * errors. parse turns a Key=Value string into a map with lowercased keys, which value queries. The
 * postgres builders quote each value through quotedValue, so parse reads it back unchanged.
 */
#include "app/datalink.h"

#include "app/inifile.h"
#include "app/wholefile.h"

#include <QFile>

namespace {
const char* const kHeader = "[oledb]";
const char* const kComment = "; Everything after this line is an OLE DB initstring";
} // namespace

QByteArray DataLink::toUtf16Line(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2 + 4);
    const QByteArray bytes = IniFile::encodeWindows1252(text);
    // Each Windows-1252 byte becomes a unit with a zero high byte. So é (E9) gives E9 00, its true
    // UTF-16, while the euro sign (80) gives 80 00 rather than U+20AC.
    for (char c : bytes) {
        out.append(c);
        out.append('\0');
    }
    out.append("\r\0\n\0", 4);
    return out;
}

QByteArray DataLink::encode(const QString& initString)
{
    QByteArray out("\xFF\xFE", 2);
    out += toUtf16Line(QString::fromLatin1(kHeader));
    out += toUtf16Line(QString::fromLatin1(kComment));
    out += toUtf16Line(initString);
    return out;
}

bool DataLink::write(const QString& path, const QString& initString, QString* error)
{
    return WholeFile::write(path, encode(initString), error);
}

bool DataLink::canHold(const QString& text)
{
    // A character other than '?' that encodes to '?' has no Windows-1252 code.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || (c != u'?' && IniFile::encodeWindows1252(QString(c)) == "?"))
            return false;
    return true;
}

std::optional<QString> DataLink::decode(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        // An odd trailing byte is dropped by the halving.
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        // Units 80 to 9F are the 8-bit codes of Windows-1252 characters (the euro sign is 80).
        for (QChar& c : text)
            if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                c = IniFile::decodeWindows1252(QByteArray(1, char(c.unicode()))).front();
    } else {
        // Without the mark, the whole file is read as Windows-1252 bytes.
        text = IniFile::decodeWindows1252(bytes);
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool header = false;
    for (QString line : lines) {
        // Trimming also removes the CR left by splitting CR LF lines on LF.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.compare(QLatin1String(kHeader), Qt::CaseInsensitive) == 0) {
            header = true;
            continue;
        }
        // Lines before the header are skipped; no header, or nothing after it, gives nothing.
        if (header)
            return line;
    }
    return std::nullopt;
}

std::optional<QString> DataLink::readInitString(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    auto s = decode(f.readAll());
    if (!s && error)
        *error = QStringLiteral("ficheiro de ligação inválido");
    return s;
}

QMap<QString, QString> DataLink::parse(const QString& initString)
{
    QMap<QString, QString> out;
    int i = 0;
    const int n = initString.size();
    while (i < n) {
        int eq = initString.indexOf(u'=', i);
        // Text after the last ';' with no '=' ends the parse unread.
        if (eq < 0)
            break;
        // Keys are trimmed and lowercased, so " User ID " and "user id" are the same key, and a
        // later duplicate replaces the earlier one.
        QString key = initString.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QString val;
        while (i < n && initString[i] == u' ')
            ++i;
        if (i < n && (initString[i] == u'"' || initString[i] == u'\'')) {
            QChar q = initString[i++];
            while (i < n) {
                if (initString[i] == q) {
                    if (i + 1 < n && initString[i + 1] == q) { // doubled quote stands for itself
                        val += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                val += initString[i++];
            }
            // Anything between the closing quote and the next ';' is discarded: K='a''b' x;L=1
            // gives a'b for k and 1 for l.
            int semi = initString.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else {
            int semi = initString.indexOf(u';', i);
            val = initString.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // An '=' with nothing before it yields no entry.
        if (!key.isEmpty())
            out.insert(key, val);
    }
    return out;
}

QString DataLink::value(const QMap<QString, QString>& fields, const QString& key)
{
    return fields.value(key.toLower());
}

static QString quotedValue(const QString& v)
{
    // Plain values go in as they are. A value with ';', a quote, or spaces at either end is
    // wrapped in double quotes, with inner double quotes doubled, so a;b becomes "a;b".
    if (!v.contains(u';') && !v.contains(u'"') && !v.contains(u'\'') && v.trimmed() == v)
        return v;
    QString s = v;
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + s + u'"';
}

QString DataLink::postgresInitString(const QString& user, const QString& database, const QString& server)
{
    // The user is written, but never a password.
    return QStringLiteral("Provider=PostgreSQL;Persist Security Info=True;User ID=") + quotedValue(user) +
           QStringLiteral(";Initial Catalog=") + quotedValue(database) + QStringLiteral(";Data Source=") +
           quotedValue(server);
}

QString DataLink::postgresIntegratedInitString(const QString& database, const QString& server)
{
    return QStringLiteral("Provider=PostgreSQL;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=") +
           quotedValue(database) + QStringLiteral(";Data Source=") + quotedValue(server);
}
