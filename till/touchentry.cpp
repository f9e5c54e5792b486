/*
 * Turns touch-pad keys into the text and value of amounts. StepEntry keeps a count of digits at a
 * fixed number of decimals, QuantityEntry keeps the typed text with its own decimal point, and
 * TotalEntry keeps whole hundredths. StepEntry and QuantityEntry show the value they were started
 * with until a key is pressed, and after that they show what was typed. Alongside them are the
 * touch keyboard's key captions, a price after a percentage discount, a plate-shape check and the
 * paging of button lists.
 */
#include "till/touchentry.h"

#include <QStringList>

namespace {

// This is the raw Money value of one step in the last of `decimals` places out of four. At 2
// decimals the step is 100, so a count of 1234 becomes raw 123400, shown as "12.34".
std::int64_t rawStep(int decimals)
{
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    return step;
}

} // namespace

QString GeneralText(Money value)
{
    // Trailing zeros and a bare point are trimmed only when the text has a point: 1.5000 gives
    // "1.5" and 2.0000 gives "2".
    QString s = value.toDot(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// --- StepEntry ---

StepEntry::StepEntry(int decimals, int limit) : m_decimals(qBound(0, decimals, 4)), m_limit(limit) {}

void StepEntry::start(Money shown, bool general)
{
    m_shown = shown;
    m_general = general;
    m_count = 0;
    m_typed = false;
}

void StepEntry::startAtZero()
{
    start(Money());
    m_typed = true;
}

QString StepEntry::countText(std::int64_t count) const
{
    return Money::fromRaw(count * rawStep(m_decimals)).toDot(m_decimals);
}

QString StepEntry::text() const
{
    // Before any key the shown value appears; in general mode it is trimmed, otherwise it is
    // rounded to the entry's decimals.
    if (m_typed)
        return countText(m_count);
    return m_general ? GeneralText(m_shown) : m_shown.toDot(m_decimals);
}

Money StepEntry::value() const
{
    if (m_typed)
        return Money::fromRaw(m_count * rawStep(m_decimals));
    return m_general ? m_shown : m_shown.rounded(m_decimals);
}

bool StepEntry::digit(int d)
{
    // The length tested is that of the text now displayed, which is the started value's text until
    // a key is typed.
    if (text().size() >= m_limit)
        return false;
    // Each digit shifts the count left: a count of 12 plus the digit 3 gives 123, shown as "1.23"
    // at 2 decimals.
    m_count = m_count * 10 + d;
    m_typed = true;
    return true;
}

bool StepEntry::zeros()
{
    // Both zeros or none: half of ",00" would make a price ten times off.
    if (text().size() >= m_limit || countText(m_count * 100).size() > m_limit)
        return false;
    m_count *= 100;
    m_typed = true;
    return true;
}

void StepEntry::back()
{
    // Before any typing the count is 0, so back-space replaces the shown value with zero.
    m_count /= 10;
    m_typed = true;
}

void StepEntry::clear()
{
    m_count = 0;
    m_typed = true;
}

// --- QuantityEntry ---

void QuantityEntry::start(Money shown)
{
    m_shown = shown;
    m_text = QStringLiteral("0");
    m_typed = false;
}

QString QuantityEntry::text() const
{
    return m_typed ? m_text : GeneralText(m_shown);
}

Money QuantityEntry::value() const
{
    return m_typed ? Money::parse(m_text).value_or(Money()) : m_shown;
}

bool QuantityEntry::digit(int d)
{
    if (text().size() >= Limit)
        return false;
    if (d == 0) {
        // Kept as typed so "1.50" and "2.0" can be keyed; a lone leading zero stays alone.
        if (m_text != QLatin1String("0"))
            m_text += u'0';
    } else {
        // A nonzero digit is appended and the text is normalised through a parse: "0" followed by
        // 5 gives "05", which becomes "5".
        const auto v = Money::parse(QString(m_text + QChar(u'0' + d)));
        m_text = GeneralText(v.value_or(Money()));
    }
    m_typed = true;
    return true;
}

bool QuantityEntry::point()
{
    // Only one point is kept, so "0" becomes "0.".
    if (!m_text.contains(u'.'))
        m_text += u'.';
    m_typed = true;
    return true;
}

void QuantityEntry::back()
{
    if (m_text.size() < 2)
        m_text = QStringLiteral("0");
    else
        m_text.chop(1);
    m_typed = true;
}

void QuantityEntry::clear()
{
    m_text = QStringLiteral("0");
    m_typed = true;
}

// --- TotalEntry ---

void TotalEntry::start(Money amount)
{
    // Digits beyond the cents are cut off and a negative amount starts at zero: raw 123456 gives
    // 1234 hundredths, shown as "12.34".
    m_hundredths = qMax<std::int64_t>(0, amount.raw() / 100);
}

bool TotalEntry::digit(int d)
{
    if (QString::number(m_hundredths).size() >= Limit)
        return false;
    m_hundredths = m_hundredths * 10 + d;
    return true;
}

bool TotalEntry::zeros()
{
    // More than nine digits would overflow the entry.
    if (QString::number(m_hundredths * 100).size() > Limit)
        return false;
    m_hundredths *= 100;
    return true;
}

void TotalEntry::del()
{
    m_hundredths /= 10;
}

void TotalEntry::clear()
{
    m_hundredths = 0;
}

QString TotalEntry::text() const
{
    return value().toDot(2);
}

Money TotalEntry::value() const
{
    return Money::fromRaw(m_hundredths * 100);
}

Money PriceAfterDiscount(Money price, Money percent)
{
    const Money hundred = Money::fromUnits(100);
    // The price is scaled by (100 − percent) / 100, so a price of 20 at 15 percent gives 17.
    return Money::mulDiv(price, hundred - percent, hundred);
}

// --- touch keyboards ---

namespace PadKeys {
namespace {

// Layer by layer, rows A to E. Row A's twelfth key is the back-space key.
const QString KeyRows[Layers * Rows] = {
    // 1: small letters
    QStringLiteral("1234567890= "),
    QStringLiteral("qwertyuiop[]"),
    QStringLiteral("asdfghjkl;çº"),
    QStringLiteral("zxcvbnm,.<>ª"),
    QStringLiteral("€«»\\|/{}?*+-"),
    // 2: capitals
    QStringLiteral("1234567890= "),
    QStringLiteral("QWERTYUIOP[]"),
    QStringLiteral("ASDFGHJKL;Çº"),
    QStringLiteral("ZXCVBNM,.<>ª"),
    QStringLiteral("€«»\\|/{}?*+-"),
    // 3: accented capitals
    QStringLiteral("1234567890= "),
    QStringLiteral("ÁÀÃÂÄ ÉÊË ÍÌ"),
    QStringLiteral("ÓÒÕÔÖ ÚÙÛÜÇº"),
    QStringLiteral("       ,.<>ª"),
    QStringLiteral("€«»\\|/{}?*+-"),
    // 4: accented small letters
    QStringLiteral("1234567890= "),
    QStringLiteral("áàãâä éêë íì"),
    QStringLiteral("óòõôö úùûüçº"),
    QStringLiteral("       ,.<>ª"),
    QStringLiteral("€«»\\|/{}?*+-"),
    // 5: symbols
    QStringLiteral("1234567890= "),
    QStringLiteral("!\"#$%&/()?«»"),
    QStringLiteral("@£§_     ;:º"),
    QStringLiteral("       ,.<>ª"),
    QStringLiteral("€«»\\|/{}?*+-"),
};

} // namespace

QChar caption(int layer, int row, int column)
{
    // Layers and columns count from 1 and rows from 0; any position outside them reads as a blank
    // key.
    if (layer < 1 || layer > Layers || row < 0 || row >= Rows || column < 1 || column > Columns)
        return QChar(u' ');
    return KeyRows[(layer - 1) * Rows + row].at(column - 1);
}

QChar typedChar(QChar c, bool upperCase)
{
    // Only the plain letters a–z are raised; accented letters and symbols come back unchanged.
    if (upperCase && c >= u'a' && c <= u'z')
        return c.toUpper();
    return c;
}

} // namespace PadKeys

bool IsPlateFormat(const QString& plate)
{
    // Only the length and the two dashes are tested, not the other characters: "12-AB-34" passes.
    return plate.size() == 8 && plate.at(2) == u'-' && plate.at(5) == u'-';
}

ButtonPage PageOfButtons(int rows, int page, int perPage)
{
    ButtonPage p;
    p.skip = page * perPage;
    p.canUp = page > 0;
    // (rows − 1) / perPage is the index of the last page. With 25 rows and 10 per page, pages 0
    // and 1 can go down and page 2 cannot.
    p.canDown = page < (rows - 1) / perPage;
    return p;
}
