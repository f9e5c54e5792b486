// Every editor of the back office walked with Tab and with Enter: each key reaches the fields in the order the
// editor shows them, and the buttons only after the last field.
#include "app/controls/ezform.h"
#include "app/controls/masterlist.h"
#include "app/forms/configuracao.h"
#include "app/forms/empresa.h"
#include "app/forms/formregistry.h"
#include "app/forms/utilizadores.h"
#include "backoffice/forms/pagcli.h"
#include "masterdata/forms/acertostk.h"
#include "masterdata/forms/comprastemp.h"
#include "masterdata/forms/editcar.h"
#include "masterdata/forms/editcf.h"
#include "masterdata/forms/editgd.h"
#include "masterdata/forms/editgf.h"
#include "masterdata/forms/editprd.h"
#include "masterdata/forms/editpre.h"
#include "masterdata/forms/editprf.h"
#include "masterdata/forms/editprodedicoes.h"
#include "masterdata/forms/editprodutos.h"
#include "masterdata/forms/editprop.h"
#include "masterdata/forms/insertprod.h"
#include "masterdata/forms/pagemp.h"
#include "masterdata/forms/promocoes.h"
#include "tests/masterdata/forms/menuformstest.h"
#include "tests/support/modalsteps.h"
#include "tests/support/settled.h"
#include "tests/support/textfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString nameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nada)");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The controls a user types into or chooses with: the ones Tab and Enter must reach, in the order shown. A picture
// that takes the focus is a choice too.
bool isField(const QWidget* w)
{
    return (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QCheckBox*>(w) ||
            qobject_cast<const QRadioButton*>(w) ||
            (qobject_cast<const QLabel*>(w) && (w->focusPolicy() & Qt::TabFocus))) &&
           !(qobject_cast<const QComboBox*>(w->parentWidget()) ||
             qobject_cast<const QAbstractSpinBox*>(w->parentWidget()));
}

// Whether the eye reads a before b: of the two parts of their nearest common box that hold them, the one on the
// left when they stand side by side (fields on one line, group boxes in columns), else the one above.
bool readsBefore(const QWidget* a, const QWidget* b)
{
    const QWidget* pa = a;
    while (pa->parentWidget() && !pa->parentWidget()->isAncestorOf(b))
        pa = pa->parentWidget();
    const QWidget* pb = b;
    while (pb->parentWidget() && pb->parentWidget() != pa->parentWidget())
        pb = pb->parentWidget();
    const QRect ra = pa->geometry();
    const QRect rb = pb->geometry();
    const int overlap = qMin(ra.bottom(), rb.bottom()) - qMax(ra.top(), rb.top());
    if (overlap > qMin(ra.height(), rb.height()) / 2)
        return ra.left() < rb.left();
    return ra.top() < rb.top();
}

struct Walk
{
    QList<QWidget*> stops;  // every control reached, in turn, before the first closing button
    QList<QWidget*> fields; // the fields among them
    QStringList trace;      // every stop, for the message
};

// The buttons that end the editing: the fields come before them.
bool isClosingButton(const QWidget* w)
{
    static const QStringList texts = {QStringLiteral("Confirmar"), QStringLiteral("Sair"), QStringLiteral("Cancelar"),
                                      QStringLiteral("Gravar"),    QStringLiteral("OK"),   QStringLiteral("Fechar")};
    auto* b = qobject_cast<const QPushButton*>(w);
    // "&Sair [ESC]": the key's hint aside.
    return b && texts.contains(b->text().remove(u'&').remove(QRegularExpression(QStringLiteral(" *\\[.*\\]$"))));
}

// Presses the key from the focused field over and over: the fields it reaches up to the first closing button,
// up to a control that keeps the key (a memo, a grid), or back to the start.
Walk walk(Qt::Key key)
{
    Walk w;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 80; ++i) {
        QWidget* now = QApplication::focusWidget();
        w.trace << nameOf(now);
        if (!now || isClosingButton(now))
            break;
        w.stops << now;
        if (isField(now))
            w.fields << now;
        // A grid keeps Enter for itself (it opens the row).
        if (key == Qt::Key_Return && qobject_cast<QAbstractItemView*>(now))
            break;
        QTest::keyClick(now, key);
        QWidget* next = QApplication::focusWidget();
        if (next == start || next == now)
            break;
    }
    return w;
}

// What is wrong with the window's order: fields the key skips before the buttons, stops out of order (a field,
// or a page's tab met between two fields, where what is typed next is lost).
QStringList faults(QWidget* window, Qt::Key key, bool takesInput)
{
    QWidget* first = QApplication::focusWidget();
    const Walk w = walk(key);
    if (first)
        first->setFocus();
    QStringList found;
    const QString keyName = key == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Enter");
    const QString trace = keyName + QStringLiteral(": ") + w.trace.join(QStringLiteral(" > "));
    if (takesInput && w.fields.isEmpty())
        found << QStringLiteral("no field is reached; ") + trace;
    for (int i = 1; i < w.stops.size(); ++i)
        if (readsBefore(w.stops[i], w.stops[i - 1]))
            found << nameOf(w.stops[i]) + QStringLiteral(" after ") + nameOf(w.stops[i - 1]) + QStringLiteral("; ") +
                         trace;
    // Enter stops in a memo or a grid, which keep it: the fields after it are Tab's to reach.
    const bool kept = !w.stops.isEmpty() && key == Qt::Key_Return &&
                      (qobject_cast<QPlainTextEdit*>(w.stops.last()) || qobject_cast<QTextEdit*>(w.stops.last()) ||
                       qobject_cast<QAbstractItemView*>(w.stops.last()));
    for (QWidget* f : window->findChildren<QWidget*>()) {
        if (!isField(f) || !f->isVisible() || !f->isEnabled() || !(f->focusPolicy() & Qt::TabFocus) ||
            w.fields.contains(f))
            continue;
        if (kept && readsBefore(w.stops.last(), f))
            continue;
        // Fields above the one the editor opens on are left to Shift+Tab and the arrows.
        if (first && readsBefore(f, first))
            continue;
        found << nameOf(f) + QStringLiteral(" is skipped; ") + trace;
    }
    return found;
}

// The faults of every page: from the field the editor opens on, then from the first field of each other page
// of its tabs. Enter is walked in the forms where it moves the focus as Tab does.
QStringList pageFaults(QWidget* editor, bool takesInput = true)
{
    if (!windowSettled(editor, true))
        return {QStringLiteral("never became the active window")};
    const bool enter = qobject_cast<TcsEZForm*>(editor);
    const auto walked = [&] {
        return faults(editor, Qt::Key_Tab, takesInput) +
               (enter ? faults(editor, Qt::Key_Return, takesInput) : QStringList());
    };
    QStringList found = walked();
    for (QTabWidget* tabs : editor->findChildren<QTabWidget*>()) {
        for (int i = 1; i < tabs->count() && tabs->isVisible(); ++i) {
            tabs->setCurrentIndex(i);
            QWidget* first = nullptr;
            for (QWidget* f : tabs->widget(i)->findChildren<QWidget*>())
                if (isField(f) && f->isVisible() && f->isEnabled() && (f->focusPolicy() & Qt::TabFocus) &&
                    (!first || readsBefore(f, first)))
                    first = f;
            if (!first)
                continue;
            first->setFocus();
            const QString page = tabs->tabText(i) + QStringLiteral(": ");
            for (const QString& f : walked())
                found << page + f;
        }
    }
    return found;
}

using EditorKeys = MenuFormsTest;

// The editors the lists open to add a row.
TEST_F(EditorKeys, ListEditorsFollowTheirFields)
{
    TAVIX_REQUIRE_DB();
    QStringList found;
    for (const char* list : {"Tfamilias", "Tunidades", "Tiva", "Tsubfamilias", "Tfrmcores", "Ttamanhos", "Tempregados",
                             "Tfornecedores", "Tfolhaservicos", "Tclientes", "Tutilizadores", "Tprop"}) {
        std::unique_ptr<QDialog> form(formFactory(QString::fromLatin1(list))(nullptr));
        auto* l = qobject_cast<TMasterList*>(form.get());
        ASSERT_TRUE(l) << list;
        l->show();
        ModalSteps steps({[&](QWidget* editor) {
            saveShot(editor, QString::fromLatin1(list) + QStringLiteral("-editor"));
            for (const QString& f : pageFaults(editor))
                found << QString::fromLatin1(list) + QStringLiteral(" ") + f;
            editor->close();
        }});
        l->btaddClick();
        EXPECT_TRUE(steps.done()) << list;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// The editors opened with a row or a document of their own, and the company data.
TEST_F(EditorKeys, DocumentAndDetailEditorsFollowTheirFields)
{
    TAVIX_REQUIRE_DB();
    Purchase purchase;
    const std::pair<const char*, std::function<QWidget*()>> editors[] = {
        {"Tempresa", [] { return new Tempresa; }},
        {"Teditprodutos", [] { return new Teditprodutos(nullptr, 0); }},
        {"Teditprodedicoes", [] { return new Teditprodedicoes(nullptr, 0, 0); }},
        {"Teditprop", [] { return new Teditprop(nullptr, 0); }},
        {"Teditcar", [] { return new Teditcar(nullptr, {}, {}); }},
        {"Tpromocoes", [] { return new Tpromocoes(nullptr); }},
        {"Tinsertprod", [] { return new Tinsertprod; }},
        {"Tacertostk", [] { return new Tacertostk; }},
        {"TeditCF", [&] { return new TeditCF(db(), purchase, nullptr); }},
        {"TeditPRF", [&] { return new TeditPRF(db(), purchase, true, nullptr); }},
        {"TeditGF", [] { return new TeditGF(nullptr); }},
        {"TeditGD", [] { return new TeditGD(nullptr); }},
        {"TeditPRE", [] { return new TeditPRE(nullptr, 3, nullptr); }},
        {"TeditPRD", [] { return new TeditPRD(nullptr, 3, nullptr); }},
        {"Tcomprastemp", [&] { return new Tcomprastemp(db(), purchase, 3); }},
        {"Tpagcli", [] { return new Tpagcli(1, QStringLiteral("Cliente")); }},
        {"Tpagemp", [&] { return new Tpagemp(db(), 1, QStringLiteral("Ana")); }},
        {"Tconfiguracao", [] { return new Tconfiguracao; }},
        {"Teditutilizadorfundo", [&] { return new Teditutilizadorfundo(db()); }},
    };
    QStringList found;
    for (const auto& [name, make] : editors) {
        std::unique_ptr<QWidget> editor(make());
        editor->show();
        for (const QString& f : pageFaults(editor.get()))
            found << QString::fromLatin1(name) + QStringLiteral(" ") + f;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// The other windows of the menu that take typed data: the listings' dialogs, the configuration, the checks.
TEST_F(EditorKeys, MenuWindowsFollowTheirFields)
{
    TAVIX_REQUIRE_DB();
    QStringList found;
    forEachMenuWindow([&](QDialog* form, const QString& name) {
        // The lists' editors are walked above; a list itself is a grid.
        if (qobject_cast<TMasterList*>(form))
            return;
        // A window that a key opens on the way (a search, a message) is closed and named.
        QTimer opened;
        QObject::connect(&opened, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w != form) {
                found << name + QStringLiteral(" opened ") + nameOf(w);
                w->close();
            }
        });
        opened.start(50);
        form->show();
        const auto fields = form->findChildren<QWidget*>();
        // A list that opens on its grid has its fields above it, for Shift+Tab.
        if (std::any_of(fields.begin(), fields.end(), [](QWidget* f) {
                return isField(f) && f->isVisible() && f->isEnabled() && (f->focusPolicy() & Qt::TabFocus);
            }))
            for (const QString& f : pageFaults(form, false))
                found << name + QStringLiteral(" ") + f;
    });
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// The rate typed in the VAT editor reaches "Confirmar" by Enter alone, and is saved.
TEST_F(EditorKeys, VatRateTypedThroughEnterIsSaved)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("DELETE FROM iva"));
    std::unique_ptr<QDialog> form(formFactory(QStringLiteral("Tiva"))(nullptr));
    auto* list = qobject_cast<TMasterList*>(form.get());
    ASSERT_TRUE(list);
    list->show();
    QString landed;
    ModalSteps steps({[&](QWidget*) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Taxa Normal"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("23"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        landed = nameOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    }});
    list->btaddClick();
    ASSERT_TRUE(steps.done());
    EXPECT_EQ(landed.toStdString(), "confirmar");
    EXPECT_EQ(m_ui.texts(), QStringList());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM iva WHERE codigo = 23 AND factor = 23"))
                  .toString()
                  .toStdString(),
              "Taxa Normal");
}

} // namespace
