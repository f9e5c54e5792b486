// Qt's own file, print and colour dialogs, message boxes and edit menus as the program opens them: in European
// Portuguese, dates and sizes written as the shop writes them, every column whole. With TAVIX_SHOTS set to a folder,
// each is saved there to be looked at (run under Xvfb at 1024 x 768 to see them as the till's screen shows them).
#include "app/controls/msgbox.h"
#include "app/controls/qtdialogs.h"
#include "app/startup.h"
#include "tests/support/modalsteps.h"
#include "tests/support/privatecups.h"
#include "tests/support/settled.h"
#include "tests/support/textfit.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

namespace {

// Brazilian words a Portuguese user reads as foreign, and Qt's English where its catalogues say nothing.
const QRegularExpression Foreign(
    QStringLiteral("\\b(arquivos?|salvar|excluir|tela|visualiza\\w*|atual|selecionar|pressione|controle|cinza|"
                   "customizad\\w*|recortar|digite|folder|file|save|print|cancel|options|name|size|type|date)\\b"),
    QRegularExpression::CaseInsensitiveOption);

// Every text the window shows or tells on hovering: captions, fields' labels, list entries, tips, column titles.
QStringList textsOf(const QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        texts << w->toolTip();
        if (auto* l = qobject_cast<const QLabel*>(w))
            texts << l->text();
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            texts << b->text();
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        else if (auto* h = qobject_cast<const QHeaderView*>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i)
                texts << h->model()->headerData(i, h->orientation()).toString();
    }
    texts.removeAll(QString());
    return texts;
}

// What the machine's printers call themselves: their names, descriptions, places and models are theirs, in whatever
// language their drivers speak, not Qt's words or the program's.
QStringList withoutPrintersTexts(QStringList texts)
{
    QStringList theirs;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        theirs << p.printerName() << p.description() << p.location() << p.makeAndModel();
    theirs.removeAll(QString());
    texts.removeIf([&](const QString& t) { return theirs.contains(t); });
    return texts;
}

QStringList foreignWords(const QStringList& texts)
{
    QStringList found;
    for (const QString& t : texts)
        if (Foreign.match(QString(t).remove(u'&')).hasMatch())
            found << t;
    return found;
}

class QtDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(InstallQtTranslations(), QStringList());
        installQtDialogs();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkdir(QStringLiteral("Cópias de segurança"));
        for (const auto& [name, size] :
             {std::pair{"Listagem de vendas por família de produtos.pdf", 2000}, std::pair{"full.db", 3000000}}) {
            QFile f(m_dir.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.resize(size);
            f.setFileTime(m_when, QFileDevice::FileModificationTime);
        }
    }
    void TearDown() override
    {
        // The other tests of this program read Qt's texts as Qt writes them.
        qDeleteAll(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly));
    }

    QTemporaryDir m_dir;
    const QDateTime m_when{QDate(2026, 12, 13), QTime(17, 5)};
};

TEST_F(QtDialogs, FileDialogReadsWholeInEuropeanPortuguese)
{
    QMap<QString, QStringList> rows; // by name: size, type, date
    QStringList cut;
    QStringList texts;
    ModalSteps steps({[&](QWidget* w) {
        auto* tree = w->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(tree && tree->isVisible());
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_TRUE(model);
        const QModelIndex folder = tree->rootIndex();
        const QHeaderView* header = tree->header();
        const QFontMetrics fm(tree->font());
        // The list is filled, its files' types found and its columns sized by other threads and later events:
        // a loaded machine takes a while.
        const auto look = [&] {
            rows.clear();
            cut.clear();
            for (int r = 0; r < model->rowCount(folder); ++r) {
                QStringList row;
                for (int c = 0; c < model->columnCount(folder); ++c) {
                    const QString text = model->index(r, c, folder).data().toString();
                    row << text;
                    // A long name ends in an ellipsis in the room the other columns leave, as a file manager's
                    // does; size, type and date are read whole, within the cell's margins of three pixels a side.
                    if (c > 0 && header->sectionSize(c) < fm.horizontalAdvance(text) + 6)
                        cut << text;
                }
                rows.insert(row.takeFirst(), row);
            }
            for (int c = 0; c < header->count(); ++c) {
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                if (header->sectionSize(c) < QFontMetrics(header->font()).horizontalAdvance(title) + 16)
                    cut << title;
            }
            if (header->sectionPosition(header->count() - 1) + header->sectionSize(header->count() - 1) >
                tree->viewport()->width())
                cut << QStringLiteral("the columns run past the list's edge");
            cut << cutTexts(w);
            return rows.size() == 3 && cut.isEmpty();
        };
        (void)QTest::qWaitFor(look, 5000);
        QTest::qWait(qEnvironmentVariableIsSet("TAVIX_SHOTS") ? 300 : 0);
        texts = textsOf(w);
        saveShot(w, QStringLiteral("qfiledialog"));
        static_cast<QDialog*>(w)->reject();
    }});
    QFileDialog::getOpenFileName(nullptr, QStringLiteral("Abrir"), m_dir.path(), QStringLiteral("Todos (*)"));
    ASSERT_TRUE(steps.done());
    const QString when = QLocale(QLocale::Portuguese, QLocale::Portugal).toString(m_when, QLocale::ShortFormat);
    EXPECT_EQ(rows.value(QStringLiteral("Cópias de segurança")).value(1).toStdString(), "Pasta");
    EXPECT_EQ(rows.value(QStringLiteral("full.db")),
              QStringList({QStringLiteral("2,86 MiB"), rows.value(QStringLiteral("full.db")).value(1), when}));
    EXPECT_EQ(rows.value(QStringLiteral("Listagem de vendas por família de produtos.pdf")).value(0),
              QStringLiteral("1,95 KiB"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    for (const QStringList& row : std::as_const(rows))
        texts += row;
    EXPECT_TRUE(foreignWords(texts).isEmpty()) << foreignWords(texts).join(u'\n').toStdString();
}

TEST_F(QtDialogs, PrintDialogReadsInEuropeanPortuguese)
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    ASSERT_TRUE(windowSettled(&dialog));
    // The options too, as a user who opens them reads them.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (b->text().startsWith(QStringLiteral("&Opções")))
            b->click();
    // Its layout grows to the options a few events later on a loaded machine.
    (void)QTest::qWaitFor([&] { return cutTexts(&dialog).isEmpty(); }, 5000);
    QTest::qWait(qEnvironmentVariableIsSet("TAVIX_SHOTS") ? 300 : 0);
    saveShot(&dialog, QStringLiteral("qprintdialog"));
    const QStringList texts = withoutPrintersTexts(textsOf(&dialog));
    EXPECT_TRUE(texts.contains(QStringLiteral("&Ficheiro de saída:"))) << texts.join(u'\n').toStdString();
    // Run under a scheduler with a printer (below): the dialog offers it.
    if (const QString queue = qEnvironmentVariable("TAVIX_TEST_PRINTER"); !queue.isEmpty()) {
        QStringList offered;
        for (const QComboBox* c : dialog.findChildren<QComboBox*>())
            for (int i = 0; i < c->count(); ++i)
                offered << c->itemText(i);
        EXPECT_TRUE(offered.contains(queue)) << offered.join(u'\n').toStdString();
    }
    EXPECT_TRUE(foreignWords(texts).isEmpty()) << foreignWords(texts).join(u'\n').toStdString();
    EXPECT_TRUE(cutTexts(&dialog).isEmpty()) << cutTexts(&dialog).join(u'\n').toStdString();
}

// A shop's machine has a printer, its model named in English by its driver: the print dialog reads the same. The
// test program runs the test above again with a CUPS scheduler of its own, which has such a printer.
TEST(QtDialogsWithAPrinter, PrintDialogReadsInEuropeanPortuguese)
{
    TAVIX_REQUIRE_CUPS();
    QString server;
    try {
        server = TestCups::start();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server);
    env.insert(QStringLiteral("TAVIX_TEST_PRINTER"), TestCups::Queue);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=QtDialogs.PrintDialogReadsInEuropeanPortuguese")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAll());
    TestCups::stop();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// The colour dialog of "Cores", the message boxes with each set of buttons the program asks for, and the menu a
// right click opens in a field and in a memo.
TEST_F(QtDialogs, ColourDialogMessageBoxesAndEditMenusReadInEuropeanPortuguese)
{
    QStringList texts, cut;
    ModalSteps colour({[&](QWidget* w) {
        (void)QTest::qWaitFor([&] { return cutTexts(w).isEmpty(); }, 2000);
        texts << textsOf(w);
        cut << cutTexts(w);
        saveShot(w, QStringLiteral("qcolordialog"));
        static_cast<QDialog*>(w)->reject();
    }});
    QColorDialog::getColor(Qt::red, nullptr, QStringLiteral("Cores"));
    ASSERT_TRUE(colour.done());
    for (Ui::Buttons buttons : {Ui::Buttons::Ok, Ui::Buttons::OkCancel, Ui::Buttons::YesNo, Ui::Buttons::YesNoCancel}) {
        ModalSteps box({[&](QWidget* w) {
            texts << textsOf(w);
            static_cast<QDialog*>(w)->done(0);
        }});
        showMessageBox(
            {QStringLiteral("Confirmação"), QStringLiteral("Deseja continuar?"), Ui::Icon::Question, buttons});
        ASSERT_TRUE(box.done());
    }
    QLineEdit field;
    QPlainTextEdit memo;
    for (QMenu* menu : {field.createStandardContextMenu(), memo.createStandardContextMenu()}) {
        for (const QAction* a : menu->actions())
            texts << a->text();
        delete menu;
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Cores &básicas"))) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(foreignWords(texts).isEmpty()) << foreignWords(texts).join(u'\n').toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// Whatever locale the machine gives the program, Qt's dialogs read dates, months and numbers in Portuguese
// (Portugal): the test program, set up as the program is, runs itself again under another locale.
TEST(PortugueseLocale, HoldsWhateverTheMachineIsSetTo)
{
    if (qEnvironmentVariableIsSet("TAVIX_LOCALE_PROBE")) {
        EXPECT_EQ(QLocale::system().name().toStdString(), "pt_PT");
        EXPECT_EQ(QLocale::system().monthName(12).toStdString(), "dezembro");
        EXPECT_EQ(QLocale::system().toString(1234.5, 'f', 2).toStdString(), "1234,50");
        EXPECT_TRUE(QByteArray(setlocale(LC_ALL, nullptr)).startsWith("pt_PT")) << setlocale(LC_ALL, nullptr);
        return;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.insert(QStringLiteral("TAVIX_LOCALE_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=PortugueseLocale.HoldsWhateverTheMachineIsSetTo")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

} // namespace
