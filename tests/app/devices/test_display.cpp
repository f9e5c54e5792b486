#include "app/devices/display.h"
#include "app/settings.h"
#include "tests/support/ptydevice.h"
#include "tests/support/scriptedui.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// A pseudo-terminal standing in for the display: the program opens its serial side as COM7, the test
// reads the bytes from the other side.
class Display : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_port.open("TAVIX_COM7"));
        qputenv("TAVIX_COM8", "/nonexistent/ttyX");
    }
    void TearDown() override
    {
        DisplayClose();
        if (comm)
            comm->DrainTimeoutMs = 1000;
        m_port.close();
        qunsetenv("TAVIX_COM8");
    }
    QByteArray received() { return m_port.received(); }

    PtyDevice m_port;
    ScriptedUi m_ui;
};

const QByteArray Upper("\x1b\x6c\x01\x01\x18", 5);
const QByteArray Lower("\x1b\x6c\x01\x02\x18", 5);

TEST_F(Display, SendsTheDisplayBytes)
{
    ASSERT_EQ(DisplayOpen(7), 7);
    EXPECT_EQ(received(), QByteArray("\x1b\x40\x1b\x5f\x00", 5));

    DisplayLine1(QStringLiteral("Bolo de Laranja com Côco Ralado")); // 31 characters
    DisplayLine2(QStringLiteral("Preço: ") + QStringLiteral("12,50 Eur").rightJustified(13));
    DisplayLine2(QString());
    DisplayLine1(QStringLiteral("Ñandú € ½"));
    EXPECT_EQ(received(),
              Upper + "Bolo de Laranja com " + Lower + "Preco:     12,50 Eur" + Lower + Upper + "Nandu \x80 \xbd");
    EXPECT_TRUE(m_ui.shown().isEmpty());

    DisplayClose();
    DisplayLine1(QStringLiteral("depois de fechado"));
    EXPECT_EQ(received(), QByteArray());
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

// Names and prices come from the data: a control character among them never reaches the display as a command.
TEST_F(Display, TextNeverCarriesDisplayCommands)
{
    ASSERT_EQ(DisplayOpen(7), 7);
    received();
    const QChar esc(0x1b);
    DisplayLine1(QStringLiteral("P\u00e3o") + esc + QStringLiteral("@") + QChar(0x10) + QChar(0x14) + QChar(1) +
                 QChar(0) + QChar(5) + QStringLiteral("Mel\nDoce") + QChar(0x0c));
    DisplayLine2(esc + QStringLiteral("l") + QChar(1) + QChar(2) + QChar(0x18) + QStringLiteral("Total"));
    EXPECT_EQ(received(), Upper + "Pao@Mel Doce" + Lower + "lTotal");
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(Display, NoPortNoBytes)
{
    settings().DisplayPort = 7;
    EXPECT_EQ(DisplayOpen(0), 0);
    DisplayLine1(QStringLiteral("Gestao de Vendas"));
    DisplayLine2(QStringLiteral("POS a funcionar"));
    EXPECT_EQ(received(), QByteArray());

    EXPECT_EQ(DisplayOpen(8), 0); // the port does not exist
    DisplayLine1(QStringLiteral("Gestao de Vendas"));
    EXPECT_EQ(comm->ActiveDisplayPort, 0);
    EXPECT_EQ(settings().DisplayPort, 7); // the setting survives a failed opening
    EXPECT_TRUE(m_ui.shown().isEmpty());  // the caller words that message
    settings().DisplayPort = 0;
}

TEST_F(Display, DisplayThatStopsDrainingIsSwitchedOffWithOneWarning)
{
    ASSERT_EQ(DisplayOpen(7), 7);
    comm->DrainTimeoutMs = 200;
    QElapsedTimer elapsed;
    elapsed.start();
    // Nobody reads the other side: its buffer fills and the port stops taking bytes.
    for (int i = 0; i < 5000 && comm->ActiveDisplayPort > 0; ++i)
        DisplayLine1(QStringLiteral("Artigos:          %1").arg(i));
    EXPECT_EQ(comm->ActiveDisplayPort, 0);
    EXPECT_LT(elapsed.elapsed(), 5000);
    DisplayLine2(QStringLiteral("Total:      1,00 Eur"));
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_EQ(m_ui.shown()[0].title, QStringLiteral("Aviso"));

    // Opening again starts afresh.
    received();
    ASSERT_EQ(DisplayOpen(7), 7);
    DisplayLine1(QStringLiteral("ok"));
    EXPECT_TRUE(received().endsWith(QByteArray(Upper + "ok")));
}

TEST(DisplayText, PadLeft20AndPortNames)
{
    EXPECT_EQ(PadLeft20(QStringLiteral("12,50")), QString(15, u' ') + QStringLiteral("12,50"));
    EXPECT_EQ(PadLeft20(QStringLiteral("abcdefghijklmnopqrstuvw")), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(SerialPortPath(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialPortPath(3), QStringLiteral("/dev/ttyS2"));
    qputenv("TAVIX_COM3", "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortPath(3), QStringLiteral("/dev/ttyUSB0"));
    qunsetenv("TAVIX_COM3");
}

} // namespace
