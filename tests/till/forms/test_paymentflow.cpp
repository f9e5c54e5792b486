#include "app/devices/document.h"
#include "app/devices/printer.h"
#include "tests/support/workfolder.h"
#include "tests/till/forms/touchtest.h"
#include "tests/till/tillfixture.h"
#include "till/forms/frontoffice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The till as the operator uses it: a product scanned on the sales screen, the sale paid in cash through
// the real dialog, the receipt on a printer that is a file.
class PaymentFlow : public tillfx::TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.enter());
        m_printer = m_dir.filePath(QStringLiteral("printer.out"));
        QFile(m_printer).open(QIODevice::WriteOnly);
        Settings& s = settings();
        s.PosPrinterType = 1;
        s.PosPrinterName = m_printer;
        s.DrawerEnabled = true;
        s.PaperCutEnabled = true;
        s.CutLineFeeds = 2;
        s.CheckChange = 1;
        doc() = DocumentState();
        db().exec(QStringLiteral("DELETE FROM documentos"));
        db().exec(QStringLiteral("UPDATE numdoc SET tk = 0"));
    }
    void TearDown() override
    {
        TillDbTest::TearDown();
        m_dir.leave();
    }

    // Clicks the buttons of the modal dialog named `dialog` once it is up.
    static void whenShown(const char* dialog, const char* buttons)
    {
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, dialog, buttons] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->objectName() != QLatin1String(dialog))
                return;
            poll->stop();
            poll->deleteLater();
            clicks(w, buttons);
        });
        poll->start();
    }

    WorkFolder m_dir;
    QString m_printer;
};

TEST_F(PaymentFlow, ScanPayCashWithChangeAndPrint)
{
    addProduct({101, "Água das Furnas", "12.34", 23, "5601234567890"});
    Tfrontoffice screen;
    screen.show();
    auto* btpag1 = screen.findChild<QPushButton*>(QStringLiteral("btpag1"));
    ASSERT_TRUE(btpag1 && btpag1->isEnabled());
    QTest::mouseClick(btpag1, Qt::LeftButton); // nothing to pay: nothing opens
    QTest::keyClicks(&screen, QStringLiteral("5601234567890"));
    QTest::keyClick(&screen, Qt::Key_Return);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(sale().TillTotal, tillfx::money("12.34"));

    whenShown("pagnum", "bt1 bt0 bt0 bt0 btok btc bt2 bt0 bt0 bt0 btok"); // 10.00 is refused, 20.00 taken
    QTest::keyClick(&screen, Qt::Key_F1);

    EXPECT_TRUE(ui.shown().isEmpty());
    EXPECT_TRUE(lines().isEmpty());
    const auto d = db().rows(QStringLiteral("SELECT doc, numero, pagamento, total FROM documentos"));
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0].value(0).toString(), "TK");
    EXPECT_EQ(d[0].value(2).toInt(), 1);

    QFile f(m_printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(EscPos::DrawerKick));
    EXPECT_TRUE(bytes.contains("Agua das Furnas           23%      12,34\r\n"));
    EXPECT_TRUE(bytes.contains(QByteArray(EscPos::Bold + "  TOTAL DO DOCUMENTO:       12,34\r\n" + EscPos::Reset)));
    EXPECT_TRUE(bytes.contains("Valor entregue:      20,00\r\n         Troco:       7,66\r\n"));
    EXPECT_TRUE(bytes.endsWith(EscPos::Cut(2, true)));

    // F8 sends the same job again; the copy is paper: it opens the drawer only for an operator who may.
    ASSERT_FALSE(op().RightOpenDrawer);
    QTest::keyClick(&screen, Qt::Key_F8);
    op().RightOpenDrawer = true;
    QTest::keyClick(&screen, Qt::Key_F8);
    QFile again(m_printer);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes + bytes.mid(EscPos::DrawerKick.size()) + bytes);
    screen.engine().stopLoginTimeout();
}

} // namespace
