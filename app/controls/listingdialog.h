#pragma once

#include "app/controls/ezform.h"
#include "app/controls/listingfields.h"
#include "app/controls/listingfilter.h"
#include "app/db.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class Report;

// Base of the listing dialogs: filter fields in rows of caption and control, an optional output choice and
// the buttons "Confirmar" / "Sair". The confirm handler runs guarded with the button disabled and the busy
// cursor shown; whatever happens, both are given back. A listing stops by throwing `ListingDialog::Stop`
// after it told the user why (the checks below do it).
class ListingDialog : public TcsEZForm, public ListingFilterForm
{
    Q_OBJECT
public:
    struct Stop
    {
    };

    ListingDialog(const QString& className, const QString& caption, QWidget* parent = nullptr);

    // The shop's database (the main connection).
    static Db db();

    QPushButton* confirmButton() const { return m_confirm; }
    ListingOutputChoice* outputChoice() const { return m_output; }

    // Fields by object name.
    ListingDateField* dateField(const QString& name) const;
    ListingCodeField* codeField(const QString& name) const;
    QComboBox* combo(const QString& name) const;

    // The menu's filter into the listing's fields: the period into datainicial and datafinal, the date into data,
    // the code range into codigoinicial and codigofinal with the names beside them. A part the listing has no
    // field for throws std::logic_error: the menu and the form disagree. Listings with a supplier list take it
    // themselves.
    void acceptFilter(const ListingFilter& filter) override;

protected:
    ListingDateField* addDate(const QString& name, const QString& caption, const QString& invalidMessage);
    // A code field with the label `nameLabel` beside it that `lookup` fills: it returns the name, or
    // nothing after showing `unknownMessage`.
    ListingCodeField* addCode(const QString& name, const QString& caption, const QString& nameLabel,
                              const QString& placeholder, std::function<std::optional<QString>(int)> lookup,
                              const QString& unknownMessage);
    QComboBox* addCombo(const QString& name, const QString& caption, const QStringList& items);
    QCheckBox* addCheck(const QString& name, const QString& caption);
    // A group of radio buttons (first checked) with a help line; returns them in order.
    QList<QRadioButton*> addRadios(const QString& groupName, const QString& title, const QString& help,
                                   const QList<std::pair<QString, QString>>& nameAndCaption);
    void addRow(const QString& caption, QWidget* w);
    void addWide(QWidget* w);
    ListingOutputChoice* addOutputChoice();
    // The button row: "Confirmar" (or another caption) and "Sair", with any extra buttons between them.
    QPushButton* addButtons(const QString& confirmCaption = QStringLiteral("Confirmar"),
                            const QList<std::pair<QString, QString>>& extra = {});
    QPushButton* button(const QString& name) const;

    // Runs a handler the listing way: guarded, busy cursor, button disabled meanwhile.
    void runListing(QPushButton* trigger, const std::function<void()>& work);
    virtual void confirm() {}

    // Checks: show `message` (title "Aviso", error icon), focus the field and stop.
    [[noreturn]] void fail(QWidget* focus, const QString& message);
    // A date that must be given and valid: empty shows `emptyMessage`, not a date the field's own message.
    QDate requireDate(const QString& field, const QString& emptyMessage);
    int requireCode(const QString& field, const QString& emptyMessage);
    // Whether a dataset is empty: shows `message` and stops.
    void requireRows(bool hasRows, const QString& message = QStringLiteral("Não existem dados para processar"));
    // Preview, or the printer when the dialog has an output choice set to it.
    void deliver(Report& report);

    QGridLayout* m_grid;

private:
    QPushButton* m_confirm = nullptr;
    ListingOutputChoice* m_output = nullptr;
    QHash<const ListingCodeField*, QLabel*> m_codeNames; // the label beside each code field
    int m_row = 0;
};

// Lists that keep a hidden code beside each visible entry (the families, VAT rates, customers of a
// drop-down): entry 0 is "Todos"/"Todas" and stands for the whole range.
struct CodeList
{
    QList<int> codes;
    // Fills the combo with the first entry and the names; codes keep the same positions.
    void fill(QComboBox* combo, const QString& first, int firstCode, const QList<std::pair<int, QString>>& rows);
    // The same from the suppliers the menu hands over; the first entry stands for code 0.
    void fill(QComboBox* combo, const QString& first, const SupplierList& suppliers);
    int at(const QComboBox* combo) const;
    // The range of the selected entry: (allFrom, allTo) for entry 0, else the entry's code twice.
    std::pair<int, int> range(const QComboBox* combo, int allFrom, int allTo) const;
};
