#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>

// A font at the layout resolution: pixel sizes in dots, unhinted, so widths measured here are the
// widths painted on any device. Widths are measured once and kept: a listing prints the same
// captions and numbers on every page.
class LayoutFont
{
public:
    // One shared instance per font, kept for the program's life.
    static LayoutFont& get(const QString& family, double points, bool bold, bool italic, bool underline);

    explicit LayoutFont(const QFont& font);

    const QFont& font() const { return m_font; }
    double height() const { return m_height; }
    double ascent() const { return m_ascent; }
    // The text's advance, to the bit as QFontMetricsF::horizontalAdvance gives it.
    double width(const QString& text);
    // The same for a text of NumberChars only, summed from their advances; false (and `width` untouched) for any
    // other text.
    bool numberWidth(const QString& text, double& width);

    // Characters of numbers and dates, whose widths add up character by character.
    static constexpr int NumberChars = 21;

private:
    bool addsUp(int a, int b);

    QFont m_font;
    QFontMetricsF m_metrics;
    double m_height = 0, m_ascent = 0;
    QHash<QString, double> m_widths;
    std::array<double, NumberChars> m_advance{};
    // Whether two characters side by side measure their two advances: 0 not yet asked, 1 yes, -1 no.
    std::array<signed char, NumberChars * NumberChars> m_pairs{};
};
