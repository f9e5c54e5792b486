#pragma once

#include <QFont>
#include <QString>

// The windows' fonts, each named by a family that scripts/bootstrap installs (fonts-dejavu-core). A generic name
// ("Monospace", "Sans Serif", a Windows family) is whichever font fontconfig prefers among those the machine
// happens to have, and a wider one cuts texts laid out for these.
namespace Fonts {

QString sansFamily();
QString monoFamily();
// The fixed-pitch family at this size (0: the window's own): the till's total and code line, the LED figures,
// text in columns.
QFont mono(double pointSize, bool bold = false);
// Makes the sans family the program's font, at the size the platform gives; after the application object.
void useProgramFonts();

} // namespace Fonts
