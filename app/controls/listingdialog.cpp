/*
 * Gives the listing dialogs a two-column grid, where each add call appends one row at m_row, and a
 * button row below it. "Confirmar" runs confirm() through runListing, which disables the button,
 * pushes the busy cursor and swallows Stop. The checks call fail(), which tells the user and
 * throws Stop, so confirm() can validate step by step and simply end. deliver() lifts the busy
 * cursor while the report is shown. acceptFilter finds fields by object name, so it depends on the
 * names given to addDate and addCode. CodeList keeps hidden codes at the same indexes as the
 * entries of a combo.
 */
#include "app/controls/listingdialog.h"

#include "app/controls/ezform.h"
#include "app/dm.h"
#include "app/report/report.h"
#include "app/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <stdexcept>

namespace {
// A field the menu fills that the form lacks.
[[noreturn]] void missingField(const QString& form, const QString& field)
{
    throw std::logic_error(
        QStringLiteral("A janela %1 não tem o campo %2 que o menu preenche.").arg(form, field).toStdString());
}
} // namespace

ListingDialog::ListingDialog(const QString& className, const QString& caption, QWidget* parent)
    : TcsEZForm(parent), m_grid(new QGridLayout)
{
    setObjectName(className);
    setWindowTitle(caption);
    setModal(true);
    // The constructor installs the QVBoxLayout here; addButtons later casts layout() back to that
    // type.
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(14, 14, 14, 14);
    main->addLayout(m_grid);
    // Only column 1 stretches, so the controls get the extra width while the captions in column 0
    // keep theirs.
    m_grid->setColumnStretch(1, 1);
    m_grid->setHorizontalSpacing(10);
    // Each listing adds its fields, grid and buttons in an order of its own.
    FollowLayoutOrderOnceBuilt(this);
}

Db ListingDialog::db()
{
    return Db(Tdm::MainConnection);
}

ListingDateField* ListingDialog::addDate(const QString& name, const QString& caption, const QString& invalidMessage)
{
    auto* f = new ListingDateField(name, invalidMessage, this);
    // The width is measured from sample text in the dialog's font, so it follows the font size.
    f->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    addRow(caption, f);
    return f;
}

ListingCodeField* ListingDialog::addCode(const QString& name, const QString& caption, const QString& nameLabel,
                                         const QString& placeholder, std::function<std::optional<QString>(int)> lookup,
                                         const QString& unknownMessage)
{
    auto* f = new ListingCodeField(name, this);
    f->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 16);
    auto* label = new QLabel(placeholder, this);
    label->setObjectName(nameLabel);
    // The map lets acceptFilter find the label beside a code field and write the prefilled name
    // into it.
    m_codeNames.insert(f, label);
    label->setMinimumWidth(fontMetrics().horizontalAdvance(placeholder) + 8);
    // The field's lookup wraps the caller's lookup. An unknown code shows unknownMessage, leaves
    // the label as it was and answers false. A known code writes its name and answers true.
    f->lookup = [label, lookup, unknownMessage](int code) {
        const auto name = lookup(code);
        if (!name) {
            Ui::error(unknownMessage);
            return false;
        }
        label->setText(*name);
        return true;
    };
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(f);
    h->addWidget(label, 1);
    addRow(caption, row);
    return f;
}

void ListingDialog::acceptFilter(const ListingFilter& filter)
{
    const auto showDate = [this](const QString& name, const QDate& d) {
        ListingDateField* f = dateField(name);
        if (!f)
            missingField(objectName(), name);
        f->setDate(d);
    };
    const auto showCode = [this](const QString& name, const QString& code, const QString& text) {
        ListingCodeField* f = codeField(name);
        // value() on a null field yields a null label, so the single test covers both a missing
        // field and a field that has no label.
        QLabel* beside = m_codeNames.value(f);
        if (!f || !beside)
            missingField(objectName(), name);
        f->setText(code);
        beside->setText(text);
    };
    if (filter.period) {
        showDate(QStringLiteral("datainicial"), filter.period->first);
        showDate(QStringLiteral("datafinal"), filter.period->second);
    }
    if (filter.date)
        showDate(QStringLiteral("data"), *filter.date);
    if (filter.codes) {
        showCode(QStringLiteral("codigoinicial"), filter.codes->codigoinicial, filter.codes->nomeinicial);
        showCode(QStringLiteral("codigofinal"), filter.codes->codigofinal, filter.codes->nomefinal);
    }
    // A suppliers part always throws here, after any dates and codes were already written into
    // their fields.
    if (filter.suppliers)
        missingField(objectName(), QStringLiteral("fornecedor"));
}

QComboBox* ListingDialog::addCombo(const QString& name, const QString& caption, const QStringList& items)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->addItems(items);
    c->setMinimumWidth(220);
    addRow(caption, c);
    return c;
}

QCheckBox* ListingDialog::addCheck(const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    addWide(c);
    return c;
}

QList<QRadioButton*> ListingDialog::addRadios(const QString& groupName, const QString& title, const QString& help,
                                              const QList<std::pair<QString, QString>>& nameAndCaption)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(groupName);
    auto* l = new QVBoxLayout(box);
    if (!help.isEmpty()) {
        auto* h = new QLabel(help, box);
        h->setWordWrap(true);
        l->addWidget(h);
    }
    QList<QRadioButton*> out;
    for (const auto& [name, caption] : nameAndCaption) {
        auto* r = new QRadioButton(caption, box);
        r->setObjectName(name);
        l->addWidget(r);
        out << r;
    }
    // The first radio starts checked; an empty list leaves the group with no choice.
    if (!out.isEmpty())
        out.first()->setChecked(true);
    addWide(box);
    return out;
}

void ListingDialog::addRow(const QString& caption, QWidget* w)
{
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w); // "&Data a listar:" underlines its key instead of showing "&"
        m_grid->addWidget(label, m_row, 0);
    }
    // AlignLeft keeps fixed-width fields at their own size instead of stretching them across the
    // column.
    m_grid->addWidget(w, m_row, 1, Qt::AlignLeft);
    ++m_row;
}

void ListingDialog::addWide(QWidget* w)
{
    // A wide widget spans both columns and takes a row of its own.
    m_grid->addWidget(w, m_row++, 0, 1, 2);
}

ListingOutputChoice* ListingDialog::addOutputChoice()
{
    // Each call replaces m_output, so deliver uses the last choice added.
    m_output = new ListingOutputChoice(this);
    addWide(m_output);
    return m_output;
}

QPushButton* ListingDialog::addButtons(const QString& confirmCaption, const QList<std::pair<QString, QString>>& extra)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_confirm = new QPushButton(confirmCaption, this);
    m_confirm->setObjectName(QStringLiteral("confirmar"));
    m_confirm->setDefault(true);
    row->addWidget(m_confirm);
    for (const auto& [name, caption] : extra) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        row->addWidget(b);
    }
    auto* cancel = new QPushButton(QStringLiteral("Sair"), this);
    cancel->setObjectName(QStringLiteral("cancelar"));
    row->addWidget(cancel);
    // This cast relies on the constructor having installed a QVBoxLayout as the dialog's layout.
    static_cast<QVBoxLayout*>(layout())->addSpacing(8);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(m_confirm, &QPushButton::clicked, this, [this] { runListing(m_confirm, [this] { confirm(); }); });
    // The extra buttons get no connection here; a derived dialog reaches them with button(name).
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return m_confirm;
}

QPushButton* ListingDialog::button(const QString& name) const
{
    // findChild searches all descendants and returns the first match, or nullptr when no widget
    // has that name.
    return findChild<QPushButton*>(name);
}

ListingDateField* ListingDialog::dateField(const QString& name) const
{
    return findChild<ListingDateField*>(name);
}
ListingCodeField* ListingDialog::codeField(const QString& name) const
{
    return findChild<ListingCodeField*>(name);
}
QComboBox* ListingDialog::combo(const QString& name) const
{
    return findChild<QComboBox*>(name);
}

void ListingDialog::runListing(QPushButton* trigger, const std::function<void()>& work)
{
    if (trigger)
        trigger->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor runs on every way out, including an exception passing through Ui::guarded, so
    // exactly one restore matches the one setOverrideCursor and the button always comes back.
    struct Restore
    {
        QPushButton* b;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            if (b)
                b->setEnabled(true);
        }
    } restore{trigger};
    // Stop is caught inside the guarded call, so a failed check ends the handler with no further
    // message; other exceptions reach Ui::guarded.
    Ui::guarded([&] {
        try {
            work();
        } catch (const Stop&) {
        }
    });
}

void ListingDialog::fail(QWidget* focus, const QString& message)
{
    // Pops the busy cursor so the message shows a normal pointer, then pushes it again so the
    // count still matches the single restore in runListing.
    QApplication::restoreOverrideCursor();
    Ui::error(message);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (focus)
        focus->setFocus();
    throw Stop{};
}

QDate ListingDialog::requireDate(const QString& field, const QString& emptyMessage)
{
    ListingDateField* f = dateField(field);
    // The named field must exist, because its result is dereferenced without a check.
    if (f->text().trimmed().isEmpty())
        fail(f, emptyMessage);
    const QDate d = f->date();
    if (!d.isValid())
        fail(f, f->invalidMessage());
    // Writes the parsed date back, so the field shows the date that was read.
    f->setDate(d);
    return d;
}

int ListingDialog::requireCode(const QString& field, const QString& emptyMessage)
{
    ListingCodeField* f = codeField(field);
    // code() is empty for blank or non-numeric text, so both cases give emptyMessage.
    const auto c = f->code();
    if (!c)
        fail(f, emptyMessage);
    return *c;
}

void ListingDialog::requireRows(bool hasRows, const QString& message)
{
    if (!hasRows)
        fail(nullptr, message);
}

void ListingDialog::deliver(Report& report)
{
    // Lifts the busy cursor while the report is previewed or printed; Again pushes it back on
    // every exit, keeping the count runListing restores.
    QApplication::restoreOverrideCursor();
    struct Again
    {
        ~Again() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    } again;
    if (m_output)
        m_output->deliver(report);
    else
        report.preview();
}

void CodeList::fill(QComboBox* combo, const QString& first, int firstCode, const QList<std::pair<int, QString>>& rows)
{
    // Both lists are cleared and filled together, so entry i of the combo always matches codes[i],
    // with firstCode at index 0.
    combo->clear();
    codes.clear();
    combo->addItem(first);
    codes << firstCode;
    for (const auto& [code, name] : rows) {
        combo->addItem(name);
        codes << code;
    }
    combo->setCurrentIndex(0);
}

void CodeList::fill(QComboBox* combo, const QString& first, const SupplierList& suppliers)
{
    QList<std::pair<int, QString>> rows;
    for (qsizetype i = 0; i < suppliers.names.size(); ++i)
        rows.append({suppliers.codes.value(i).toInt(), suppliers.names[i]});
    fill(combo, first, 0, rows);
}

int CodeList::at(const QComboBox* combo) const
{
    // An index of -1 (nothing selected) or one past the stored codes answers 0.
    return codes.value(combo->currentIndex(), 0);
}

std::pair<int, int> CodeList::range(const QComboBox* combo, int allFrom, int allTo) const
{
    if (combo->currentIndex() <= 0)
        return {allFrom, allTo};
    const int c = at(combo);
    return {c, c};
}
