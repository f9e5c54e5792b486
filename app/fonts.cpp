/*
 * Gives fixed family names for the sans and fixed-pitch fonts, builds a fixed-pitch QFont at a
 * chosen size, and makes the sans family the application's font.
 */
#include "app/fonts.h"

#include <QGuiApplication>

namespace Fonts {

QString sansFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QString monoFamily()
{
    return QStringLiteral("DejaVu Sans Mono");
}

QFont mono(double pointSize, bool bold)
{
    QFont f(monoFamily());
    f.setStyleHint(QFont::TypeWriter);
    // A size of zero or less keeps the font's default size.
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    if (bold)
        f.setBold(true);
    return f;
}

void useProgramFonts()
{
    QFont f = QGuiApplication::font();
    f.setFamily(sansFamily());
    f.setStyleHint(QFont::SansSerif);
    QGuiApplication::setFont(f);
}

} // namespace Fonts
