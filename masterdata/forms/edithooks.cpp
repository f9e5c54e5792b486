/*
 * Adds key filtering and focus-leave behaviour to line edits, and holds small helpers the note
 * editors share: reporting leave-check errors, checking and picking a supplier, looking up a
 * barcode, building the confirm/leave button row, and pairing a combo box with a code list. The
 * three Set functions all go through EditHooks::of, so a box gets one shared hook object whose
 * hooks can be set in any order. Every hook runs from the box's own events, with no extra wiring
 * in the editors.
 */
#include "masterdata/forms/edithooks.h"

#include "app/dbrow.h"
#include "app/ui.h"
#include "masterdata/forms/procfornecedores.h"
#include "masterdata/suppliernotes.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>

namespace {

// A child of the edit, so it is destroyed together with the box.
class EditHooks : public QObject
{
public:
    explicit EditHooks(QLineEdit* edit) : QObject(edit), m_edit(edit)
    {
        setObjectName(QStringLiteral("edithooks"));
        edit->installEventFilter(this);
    }
    // Returns the existing hooks child, or creates one on the first call.
    static EditHooks* of(QLineEdit* edit)
    {
        // No meta-object of its own: found by name, checked by type.
        for (QObject* c : edit->children())
            if (auto* h = dynamic_cast<EditHooks*>(c))
                return h;
        return new EditHooks(edit);
    }
    QChar (*filter)(QChar) = nullptr;
    std::function<std::optional<QString>(const QString&)> check;
    std::function<void()> leave;

protected:
    // Returns true only to swallow a key; focus events always go on to the box.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && filter) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            // Only a single printable character or backspace reaches the filter. Other keys, and
            // key text of several characters, pass through untouched.
            if (t.size() == 1 && (t[0].isPrint() || t[0] == QChar(8))) {
                const QChar c = filter(t[0]);
                // A null result drops the key. A different character is inserted in its place and
                // the original key is swallowed. The same character lets the key through as it
                // was.
                if (c.isNull())
                    return true;
                if (c != t[0]) {
                    m_edit->insert(QString(c));
                    return true;
                }
            }
        } else if (e->type() == QEvent::FocusOut && leave && !m_checking) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            // A message box or a pop-up taking the activation is not leaving the box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                m_checking = true;
                Ui::guarded(leave);
                m_checking = false;
            }
        } else if (e->type() == QEvent::FocusOut && check && !m_checking && !m_edit->text().trimmed().isEmpty()) {
            m_checking = true;
            std::optional<QString> text;
            Ui::guarded([&] { text = check(m_edit->text()); });
            // A returned text replaces the box's text. With no result, the focus is sent back on
            // the next event-loop turn, after the focus change under way has finished. The
            // QPointer skips this if the box has been deleted in the meantime.
            if (text)
                m_edit->setText(*text);
            else
                QTimer::singleShot(0, m_edit, [e = QPointer<QLineEdit>(m_edit)] {
                    if (e)
                        e->setFocus();
                });
            m_checking = false;
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    bool m_checking = false;
};

} // namespace

void SetKeyFilter(QLineEdit* edit, QChar (*filter)(QChar))
{
    EditHooks::of(edit)->filter = filter;
}

void SetLeaveAction(QLineEdit* edit, std::function<void()> action)
{
    EditHooks::of(edit)->leave = std::move(action);
}

void SetLeaveCheck(QLineEdit* edit, std::function<std::optional<QString>(const QString&)> check)
{
    EditHooks::of(edit)->check = std::move(check);
}

std::optional<QString> Reported(std::optional<QString> s, const char* message)
{
    // The message shows only for an empty result; a value passes through unchanged.
    if (!s)
        Ui::error(QString::fromUtf8(message));
    return s;
}

bool SupplierChosen(QLineEdit* supplier)
{
    // A box holding only spaces counts as no supplier.
    if (!supplier->text().trimmed().isEmpty())
        return true;
    Ui::error(QStringLiteral("Por favor seleccione o fornecedor"));
    supplier->setFocus();
    return false;
}

void PickSupplier(QWidget* parent, QLineEdit* supplier, QLabel* name, const std::function<void()>& check)
{
    Tsrxforn search(parent);
    search.exec();
    // Cancelling the search leaves the box and the label as they were and does not run check.
    if (!search.SearchOk)
        return;
    supplier->setText(QString::number(search.SearchCode));
    name->setText(search.SearchName);
    // check runs only after both the code and the name are set, as it would on leaving the box
    // with that code.
    check();
    supplier->setFocus();
    supplier->selectAll();
}

std::optional<SupplierProduct> ShowNoteProduct(const Db& db, const QString& barcode, int supplier, QLineEdit* codigo,
                                               QLineEdit* descricao)
{
    QString refusal;
    const std::optional<SupplierProduct> p = SupplierNotes::productForNote(db, barcode, supplier, &refusal);
    // Failure is decided by the refusal text, not by the optional. With no refusal, p is
    // dereferenced, so productForNote must return a product whenever it leaves the refusal empty.
    if (!refusal.isEmpty()) {
        Ui::error(refusal);
        return std::nullopt;
    }
    codigo->setText(QString::number(p->codigo));
    descricao->setText(p->descricao);
    return p;
}

QHBoxLayout* ConfirmRow(QDialog* dialog, std::function<void()> onConfirm, const QString& confirm, const QString& leave)
{
    auto* confirmar = new QPushButton(confirm, dialog);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    confirmar->setDefault(true);
    auto* sair = new QPushButton(leave, dialog);
    sair->setObjectName(QStringLiteral("sair"));
    // The dialog is the context of both connections, so they end with it.
    QObject::connect(confirmar, &QPushButton::clicked, dialog, [onConfirm] { Ui::guarded(onConfirm); });
    QObject::connect(sair, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmar);
    buttons->addWidget(sair);
    return buttons;
}

void PickList::fill(const QList<QSqlRecord>& rows, const QStringList& first, const QList<int>& firstCodes)
{
    m_combo->clear();
    m_codes.clear();
    m_combo->addItems(first);
    // The codes of the first entries come from firstCodes in order, then one per row. first and
    // firstCodes need the same length, because hasChoice and code index m_codes by the combo's
    // position.
    m_codes = firstCodes;
    for (const QSqlRecord& rec : rows) {
        const DbRow r(rec);
        m_codes << r.toInt(QStringLiteral("codigo"));
        m_combo->addItem(r.toString(QStringLiteral("descricao")));
    }
    // Selects the first entry, or nothing (-1) when there are no codes.
    m_combo->setCurrentIndex(m_codes.isEmpty() ? -1 : 0);
}

bool PickList::hasChoice() const
{
    const int i = m_combo->currentIndex();
    // The upper bound also covers a combo holding more items than there are codes.
    return i >= 0 && i < m_codes.size();
}

int PickList::code(int none) const
{
    return hasChoice() ? m_codes[m_combo->currentIndex()] : none;
}

bool PickList::choose(int code)
{
    const int i = int(m_codes.indexOf(code));
    // indexOf gives -1 for a code not listed, and that index also clears the combo's selection.
    m_combo->setCurrentIndex(i);
    return i >= 0;
}
