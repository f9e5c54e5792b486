#include "app/inifile.h"

#include "app/wholefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five undefined ones map to the C1 control of the same value so
// that any byte survives a read and a write.
constexpr std::array<char16_t, 32> Cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QByteArray Utf8Bom("\xEF\xBB\xBF");

} // namespace

// The file as lines, each with its own line ending, so a write changes only the line it must.
struct IniContent
{
    bool exists = false;
    IniFile::Encoding encoding = IniFile::Encoding::Utf8;
    QByteArray bom;
    QStringList lines;
    QStringList endings;

    QString newline() const
    {
        for (const QString& e : endings)
            if (!e.isEmpty())
                return e;
        return QStringLiteral("\r\n");
    }
};

namespace {

using Content = IniContent;

Content load(const QString& path)
{
    Content c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    c.exists = true;
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith(Utf8Bom)) {
        c.bom = Utf8Bom;
        bytes.remove(0, Utf8Bom.size());
    }
    // A mark before text that is not UTF-8 (a Windows file someone marked) still reads as Windows-1252,
    // so a write gives every other line back byte for byte.
    if (IniFile::isValidUtf8(bytes)) {
        c.encoding = IniFile::Encoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        c.encoding = IniFile::Encoding::Windows1252;
        text = IniFile::decodeWindows1252(bytes);
    }
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0) {
            c.lines << text.mid(start);
            c.endings << QString();
            break;
        }
        qsizetype end = nl;
        if (end > start && text[end - 1] == u'\r')
            --end;
        c.lines << text.mid(start, end - start);
        c.endings << text.mid(end, nl + 1 - end);
        start = nl + 1;
    }
    return c;
}

bool save(const QString& path, const Content& c)
{
    QString text;
    for (qsizetype i = 0; i < c.lines.size(); ++i)
        text += c.lines[i] + c.endings[i];
    QByteArray bytes = c.bom;
    bytes += c.encoding == IniFile::Encoding::Utf8 ? text.toUtf8() : IniFile::encodeWindows1252(text);
    // Written as every file for the user: whole, keeping who may read it.
    return WholeFile::write(path, bytes);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a header line, or nothing.
std::optional<QString> sectionOf(const QString& line)
{
    QStringView t = QStringView(line).trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    t = t.mid(1);
    const qsizetype close = t.indexOf(u']');
    if (close >= 0)
        t = t.left(close);
    return t.trimmed().toString();
}

// Key and raw value of a key line, or nothing when the line has no "=".
bool splitKey(const QString& line, QString* key, QString* value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

QString unquote(const QString& v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// Index of the first header line of the section, or -1.
qsizetype findSection(const Content& c, const QString& section)
{
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        auto s = sectionOf(c.lines[i]);
        if (s && sameName(*s, section))
            return i;
    }
    return -1;
}

// One past the last line of the section that starts at header.
qsizetype sectionEnd(const Content& c, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < c.lines.size() && !sectionOf(c.lines[i]))
        ++i;
    return i;
}

qsizetype findKey(const Content& c, qsizetype header, const QString& key, QString* value = nullptr)
{
    const qsizetype end = sectionEnd(c, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        if (splitKey(c.lines[i], &k, value) && sameName(k, key))
            return i;
    }
    return -1;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

IniFile IniFile::loaded(const QString& path)
{
    IniFile f(path);
    f.m_loaded = std::make_shared<const IniContent>(load(path));
    return f;
}

IniContent IniFile::content() const
{
    return m_loaded ? *m_loaded : load(m_path);
}

bool IniFile::store(const IniContent& c)
{
    if (!save(m_path, c))
        return false;
    if (m_loaded)
        m_loaded = std::make_shared<const IniContent>(c);
    return true;
}

QString IniFile::readString(const QString& Section, const QString& Key, const QString& Default, int BufferSize) const
{
    QString result = Default;
    const Content c = content();
    const qsizetype header = findSection(c, Section);
    QString raw;
    if (header >= 0 && findKey(c, header, Key, &raw) >= 0)
        result = unquote(raw);
    const int room = qMax(0, BufferSize - 1);
    return result.size() > room ? result.left(room) : result;
}

bool IniFile::hasKey(const QString& Section, const QString& Key) const
{
    const Content c = content();
    const qsizetype header = findSection(c, Section);
    return header >= 0 && findKey(c, header, Key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& line : content().lines)
        if (auto s = sectionOf(line))
            out << *s;
    return out;
}

QStringList IniFile::keys(const QString& Section) const
{
    QStringList out;
    const Content c = content();
    const qsizetype header = findSection(c, Section);
    if (header < 0)
        return out;
    const qsizetype end = sectionEnd(c, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        if (splitKey(c.lines[i], &k, nullptr))
            out << k;
    }
    return out;
}

bool IniFile::writeString(const QString& Section, const QString& Key, const QString& Value)
{
    // A line break inside the value would start lines of its own, which a later read takes for other
    // keys or sections; only the first line goes into the file, which is all a read gives back anyway.
    QString value = Value;
    const qsizetype brk = value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (brk >= 0)
        value.truncate(brk);

    Content c = load(m_path);
    const QString nl = c.newline();
    qsizetype header = findSection(c, Section);
    if (header < 0) {
        if (!c.lines.isEmpty()) {
            if (c.endings.back().isEmpty())
                c.endings.back() = nl;
            if (!c.lines.back().trimmed().isEmpty()) {
                c.lines << QString();
                c.endings << nl;
            }
        }
        c.lines << QLatin1Char('[') + Section + QLatin1Char(']') << Key + QLatin1Char('=') + value;
        c.endings << nl << nl;
        return store(c);
    }
    const qsizetype at = findKey(c, header, Key);
    if (at >= 0) {
        QString existing;
        splitKey(c.lines[at], &existing, nullptr);
        c.lines[at] = existing + QLatin1Char('=') + value;
        return store(c);
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    qsizetype insert = sectionEnd(c, header);
    while (insert > header + 1 && c.lines[insert - 1].trimmed().isEmpty())
        --insert;
    if (c.endings[insert - 1].isEmpty())
        c.endings[insert - 1] = nl;
    c.lines.insert(insert, Key + QLatin1Char('=') + value);
    c.endings.insert(insert, nl);
    return store(c);
}

bool IniFile::deleteKey(const QString& Section, const QString& Key)
{
    Content c = load(m_path);
    const qsizetype header = findSection(c, Section);
    const qsizetype at = header >= 0 ? findKey(c, header, Key) : -1;
    if (at < 0)
        return true;
    c.lines.removeAt(at);
    c.endings.removeAt(at);
    return store(c);
}

IniFile::Encoding IniFile::encoding() const
{
    return content().encoding;
}

QString IniFile::decodeWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray IniFile::encodeWindows1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        char b = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            b = char(u);
        } else {
            for (int k = 0; k < 32; ++k)
                if (Cp1252High[k] == u)
                    b = char(0x80 + k);
        }
        out[i] = b;
    }
    return out;
}

bool IniFile::isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = dec.decode(bytes);
    Q_UNUSED(s);
    return !dec.hasError();
}

QString FindFileIgnoringCase(const QString& name, const QString& folder)
{
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists(name)) {
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
        for (const QString& e : entries)
            if (sameName(e, name))
                return folder.isEmpty() ? e : dir.filePath(e);
    }
    return folder.isEmpty() ? name : dir.filePath(name);
}
