#pragma once

#include "app/settings.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>
#include <variant>

class Db;

// What the configuration dialog edits: the workstation's settings and the shelf-label fields of the
// shared row of configuracao (the row's texts are DocHeader, DocFooter, CreditNoteFooter, DiscountMargin).
struct Configuration : Settings
{
    int LabelText = 0;  // configuracao.textoeti: 0 description, 1 reference
    QString LabelTitle; // configuracao.texto
};

// What the dialog opens on: the settings globals as they stand, and the row of configuracao as the table holds it
// now (another workstation may have changed it since start-up; the design values, empty and 0, when the table has
// no row). Database errors propagate as DbError.
Configuration LoadConfiguration(const Db& db);

// Families for the cash-closing list, by description: code and description.
QList<QPair<int, QString>> ClosingFamilies(const Db& db);

// A drop-down list of the dialog whose position gives the stored value.
struct ConfigChoice
{
    QString control; // the list's object name
    QStringList items;
    // The field it sets: a number (position + offset), a flag (second item = set) or the item's text.
    std::variant<int Configuration::*, bool Configuration::*, QString Configuration::*> field;
    int offset = 0;
};
// Every such list of the dialog, in tab order.
const QList<ConfigChoice>& ConfigurationChoices();
// The position that shows the field's value; the default's position when the list cannot show it.
int ChoicePosition(const ConfigChoice& choice, const Configuration& c);
// Sets the field from a position; false when the position is not one of the items.
bool SetChoice(const ConfigChoice& choice, Configuration& c, int position);

// An edit of the dialog that holds a number.
struct ConfigNumber
{
    QString control;
    bool decimal;    // an amount ("2,5"), else a whole number
    int maxLength;   // characters the box takes
    QString message; // shown when the text does not convert
    std::variant<int Configuration::*, Money Configuration::*> field;
};
const QList<ConfigNumber>& ConfigurationNumbers();
const ConfigNumber* FindConfigNumber(const QString& control);
// The box's text in its normal form ("" counts as 0); nothing when it does not convert.
std::optional<QString> NormalNumberText(const ConfigNumber& number, const QString& text);
// The field's value as the box shows it.
QString NumberText(const ConfigNumber& number, const Configuration& c);

// The check boxes of the till's grid columns: control, caption, key of section CAMPOS, field.
struct ConfigColumn
{
    QString control;
    QString caption;
    QString key;
    bool Configuration::*field;
};
const QList<ConfigColumn>& ConfigurationColumns();

// Check boxes of the receipt printer shown for a printer type (0 off, 1 text, 2 graphic).
inline bool DrawerBoxShown(int printerType)
{
    return printerType == 1 || printerType == 2;
}
inline bool CutBoxShown(int printerType)
{
    return printerType == 1;
}

// A receipt-printer name that is not a CUPS queue: a device path ("/dev/usb/lp0") or "host:port".
bool IsRawPrinterTarget(const QString& name);

// The text limits of the dialog's memos and edits (the columns' and the keys' sizes).
namespace ConfigLimits {
inline constexpr int Memo = 255;
inline constexpr int LabelTitle = 50;
inline constexpr int LoadingPlace = 50;
inline constexpr int WaitMessage = 200;
} // namespace ConfigLimits

// What the dialog holds when "Confirmar" is pressed.
struct ConfigurationInput
{
    // Lists (through SetChoice), check boxes and texts as the controls hold them; the drawer and cut boxes
    // as checked, whether shown or not.
    Configuration values;
    // Number edits' texts by control name (ConfigurationNumbers).
    QHash<QString, QString> numbers;
    // "Valor limite dos tickets": nothing when its text is not an amount.
    std::optional<Money> maxTicketValue;
    QString maxTicketText;
    // Whether a family is chosen (values.ClosingFamily holds its code), and the printers offered.
    bool familyChosen = false;
    QStringList printers;
};

struct ConfigurationRefusal
{
    QString control; // the field to go back to
    QString message;
};

// Checks and converts everything the dialog holds into the values to save, or the first refusal.
std::variant<Configuration, ConfigurationRefusal> ConvertConfiguration(const ConfigurationInput& input);
// The values the dialog holds, converted as ConvertConfiguration converts them but without its checks (what the
// controls show when the dialog opens); a number that does not convert keeps the value of input.values.
Configuration ConfigurationValues(const ConfigurationInput& input);

// One key of the settings file with the text to write.
struct SettingKey
{
    QString section;
    QString key;
    QString value;
};
// The keys the dialog writes, in the order it writes them.
QList<SettingKey> ConfigurationKeys(const Configuration& c);

// What a save did: written, or refused with the text the window shows.
struct ConfigurationSaved
{
    bool saved = false;
    QString refusal;
    explicit operator bool() const { return saved; }
};

// Saves what was changed in the dialog: `loaded` is what it opened on (LoadConfiguration), `shown` what its controls
// showed then (ConfigurationValues), `confirmed` what they hold now (ConvertConfiguration). Writes the columns of
// configuracao and the keys of the settings file whose values differ between shown and confirmed, together, and
// sets those globals; the texts of configuracao then take the row as it stands, what other workstations saved
// included. Another workstation's change since the dialog opened to a column the dialog changes too refuses the
// save, as does a file that cannot be written: nothing is written then and the globals stay as they were. Database
// errors propagate as DbError, with nothing written. The file takes its new bytes only once the row is committed; where
// it then cannot take them (rare: its name alone is left to take) the texts are saved and the refusal says so.
ConfigurationSaved SaveConfiguration(const Db& db, const QString& iniPath, const Configuration& loaded,
                                     const Configuration& shown, const Configuration& confirmed);
