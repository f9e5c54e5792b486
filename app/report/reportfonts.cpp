#include "app/report/reportfonts.h"

#include <map>

namespace {

constexpr char16_t NumberCharList[LayoutFont::NumberChars + 1] = u"0123456789,.-+/:%€() ";

// Most of a listing's texts are amounts, dates and codes: no shaping for them. Their characters' places in
// NumberCharList, -1 for any other below 128.
constexpr std::array<signed char, 128> AsciiNumberChar = [] {
    std::array<signed char, 128> table{};
    for (signed char& c : table)
        c = -1;
    for (int i = 0; i < LayoutFont::NumberChars; ++i)
        if (NumberCharList[i] < 128)
            table[NumberCharList[i]] = static_cast<signed char>(i);
    return table;
}();

// The one past 127: the euro sign's place.
constexpr int EuroPlace = [] {
    for (int i = 0; i < LayoutFont::NumberChars; ++i)
        if (NumberCharList[i] == u'€')
            return i;
    return -1;
}();

int numberChar(char16_t c)
{
    if (c < 128)
        return AsciiNumberChar[c];
    return c == u'€' ? EuroPlace : -1;
}

// Past this many texts of one font the kept widths start again, so that memory stays bounded.
constexpr qsizetype MaxKeptWidths = 50000;

} // namespace

LayoutFont& LayoutFont::get(const QString& family, double points, bool bold, bool italic, bool underline)
{
    static std::map<QString, LayoutFont> cache;
    const QString key = family + u'|' + QString::number(points) + u'|' + QChar(bold ? u'b' : u'-') +
                        QChar(italic ? u'i' : u'-') + QChar(underline ? u'u' : u'-');
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont f(family);
        f.setPixelSize(std::max(1, qRound(points * 10)));
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setHintingPreference(QFont::PreferNoHinting);
        it = cache.emplace(key, LayoutFont(f)).first;
    }
    return it->second;
}

LayoutFont::LayoutFont(const QFont& font)
    : m_font(font), m_metrics(font), m_height(m_metrics.height()), m_ascent(m_metrics.ascent())
{
    for (int i = 0; i < NumberChars; ++i)
        m_advance[size_t(i)] = m_metrics.horizontalAdvance(QString(QChar(NumberCharList[i])));
}

bool LayoutFont::addsUp(int a, int b)
{
    signed char& known = m_pairs[size_t(a * NumberChars + b)];
    if (known == 0) {
        // Kerning or a ligature would show here: such a pair is measured with its whole text.
        const QChar pair[2] = {QChar(NumberCharList[a]), QChar(NumberCharList[b])};
        known = m_metrics.horizontalAdvance(QString(pair, 2)) == m_advance[size_t(a)] + m_advance[size_t(b)] ? 1 : -1;
    }
    return known > 0;
}

bool LayoutFont::numberWidth(const QString& text, double& width)
{
    // Advances are whole 64ths of a dot, so their sum in doubles is exact.
    double sum = 0;
    int prev = -1;
    for (QChar c : text) {
        const int i = numberChar(c.unicode());
        if (i < 0)
            return false;
        const signed char pair = prev >= 0 ? m_pairs[size_t(prev * NumberChars + i)] : 1;
        if (pair < 0 || (pair == 0 && !addsUp(prev, i)))
            return false;
        sum += m_advance[size_t(i)];
        prev = i;
    }
    width = sum;
    return true;
}

double LayoutFont::width(const QString& text)
{
    double sum = 0;
    if (numberWidth(text, sum))
        return sum;
    auto it = m_widths.constFind(text);
    if (it != m_widths.constEnd())
        return *it;
    if (m_widths.size() >= MaxKeptWidths)
        m_widths.clear();
    const double w = m_metrics.horizontalAdvance(text);
    m_widths.insert(text, w);
    return w;
}
