/*
 * Provides the field widgets of the listing dialogs. The date field is the program's date field
 * under a given name. The code field accepts only digit keys and, on losing focus, runs its lookup
 * and pulls the focus back when the code is unknown. ReadDateRange checks a pair of date fields in
 * a fixed order and reports the first failure. The output choice sends a report to preview or to
 * the printer.
 */
#include "app/controls/listingfields.h"

#include "app/report/report.h"
#include "app/text.h"
#include "app/ui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs a key through a key filter; a refused key goes nowhere.
bool filterKey(QKeyEvent* e, QChar (*filter)(QChar), QString& replaced)
{
    const QString t = e->text();
    // Text that is not one character, or is a control character below 32, passes unfiltered;
    // arrows and Backspace are examples.
    if (t.size() != 1 || t[0].unicode() < 32)
        return true; // navigation and editing keys pass
    const QChar k = filter(t[0]);
    // A null character from the filter means the key is refused, and the event is dropped.
    if (k.isNull())
        return false;
    replaced = k;
    return true;
}

} // namespace

ListingDateField::ListingDateField(const QString& name, const QString& invalidMessage, QWidget* parent)
    : TDateField(invalidMessage, parent)
{
    setObjectName(name);
    setMaxLength(10);
}

std::optional<std::pair<QDate, QDate>> ReadDateRange(ListingDateField* from, ListingDateField* to,
                                                     const DateRangeMessages& messages)
{
    // The initial field is checked before the final one, so only the first empty field is
    // reported, for example "Tem de inserir uma data inicial" followed by the suffix.
    for (auto [field, which] : {std::pair{from, "inicial"}, std::pair{to, "final"}}) {
        if (field->text().trimmed().isEmpty()) {
            Ui::error(QStringLiteral("Tem de inserir uma data ") + QLatin1String(which) + messages.emptySuffix);
            field->setFocus();
            return std::nullopt;
        }
    }
    const QDate first = from->date();
    const QDate last = to->date();
    // An unreadable date moves no focus, unlike the other failures.
    if (!first.isValid() || !last.isValid()) {
        Ui::error(QStringLiteral("Data inválida"));
        return std::nullopt;
    }
    // Equal dates pass; only a start after the end is refused.
    if (first > last) {
        Ui::error(messages.reversed);
        (messages.reversedFocusesFinal ? to : from)->setFocus();
        return std::nullopt;
    }
    return std::pair{first, last};
}

ListingCodeField::ListingCodeField(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    setMaxLength(9);
}

std::optional<int> ListingCodeField::code() const
{
    bool ok = false;
    // Trimmed text such as " 42 " gives 42; an empty field or "12a" gives nothing.
    const int c = text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(c) : std::nullopt;
}

bool ListingCodeField::validate()
{
    // An empty field, a missing lookup or a call made while a lookup is already running answers
    // true without checking. m_checking stops the message box of the lookup from starting a second
    // check when focus leaves again.
    if (text().trimmed().isEmpty() || !lookup || m_checking)
        return true;
    m_checking = true;
    bool known = false;
    // A field without a valid code passes -1 to the lookup; known stays false unless the lookup
    // returns true.
    Ui::guarded([&] { known = lookup(code().value_or(-1)); });
    m_checking = false;
    if (!known)
        QTimer::singleShot(0, this, [this] { setFocus(); });
    return known;
}

void ListingCodeField::keyPressEvent(QKeyEvent* e)
{
    QString k;
    if (!filterKey(e, FilterDigitKey, k))
        return;
    QLineEdit::keyPressEvent(e);
}

void ListingCodeField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Focus lost to a popup, such as the context menu, does not count as leaving the field.
    if (e->reason() != Qt::PopupFocusReason)
        validate();
}

ListingOutputChoice::ListingOutputChoice(QWidget* parent)
    : QGroupBox(QStringLiteral("Impressão"), parent),
      m_preview(new QRadioButton(QStringLiteral("Pré-Visualizar"), this)),
      m_print(new QRadioButton(QStringLiteral("Imprimir para Impressora"), this))
{
    setObjectName(QStringLiteral("GroupBox2"));
    m_preview->setObjectName(QStringLiteral("previs"));
    m_print->setObjectName(QStringLiteral("imprimir"));
    m_preview->setChecked(true);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_preview);
    l->addWidget(m_print);
}

bool ListingOutputChoice::toPrinter() const
{
    return m_print->isChecked();
}

void ListingOutputChoice::deliver(Report& report) const
{
    if (toPrinter()) {
        // A print that fails only reports an error; nothing falls back to preview.
        if (!report.print())
            Ui::error(QStringLiteral("Não foi possível imprimir a listagem."));
    } else {
        report.preview();
    }
}
