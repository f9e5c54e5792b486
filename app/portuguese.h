#pragma once

#include <QTranslator>

// Portuguese (Portugal) for the whole program, whatever the machine is set to.

// Called before the application object exists. The C library and Qt's system locale, which Qt's own dialogs
// read for file dates, month names and sizes, take pt_PT.UTF-8; QLocale's default follows once the application
// exists. False when the C library lacks that locale (scripts/bootstrap makes it): Qt still writes Portuguese,
// the C library stays in its own default.
bool UsePortugueseLocale();

// The words of Qt's dialogs that its catalogues give only in Brazilian Portuguese, in the European form the
// shop reads elsewhere in the program ("Ficheiro", not "Arquivo"). Installed after Qt's catalogues, so that it
// is searched first; every other text falls through to them.
class EuropeanPortuguese : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
