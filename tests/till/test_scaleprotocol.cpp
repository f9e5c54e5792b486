#include "till/scaleprotocol.h"

#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

TEST(ScaleProtocolTest, RepliesAreReadAsDecimalNumbers)
{
    struct
    {
        const char* reply;
        double weight;
        const char* text;
    } cases[] = {
        {"1.250\r", 1.25, "1.25"}, {"0.500", 0.5, "0.5"},  {"\r\r", 0, ""}, {"", 0, ""}, {"ERR", 0, ""},
        {"12", 12, "12"},          {"-0.2", -0.2, "-0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto r = ScaleProtocol::parse(QByteArray(c.reply));
        EXPECT_DOUBLE_EQ(r.weight, c.weight);
        EXPECT_EQ(r.text, QString::fromLatin1(c.text));
    }
}

// The scale at the other end of a pty: answers every "$" with the next reply.
TEST(ScaleProtocolTest, PollsThroughTheSerialPort)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));

    QList<QByteArray> replies = {"1.250\r", "abc\r"};
    QByteArray requests;
    QSocketNotifier notifier(master, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[64];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return;
        requests.append(buf, n);
        if (!replies.isEmpty()) {
            const QByteArray r = replies.takeFirst();
            ASSERT_EQ(write(master, r.constData(), r.size()), r.size());
        }
    });

    ScaleProtocol scale;
    QList<QPair<double, QString>> seen;
    QObject::connect(&scale, &ScaleProtocol::weighed, [&](double w, const QString& t) { seen.append({w, t}); });
    ASSERT_TRUE(scale.open(slave));
    EXPECT_TRUE(scale.ttbal().isActive());
    EXPECT_EQ(scale.ttbal().interval(), 500);
    scale.ttbal().stop();

    scale.ttbalTimer();
    EXPECT_DOUBLE_EQ(scale.ScaleWeight, 1.25);
    EXPECT_EQ(scale.ScaleWeightText, QStringLiteral("     1.25"));
    EXPECT_TRUE(scale.ttbal().isActive()); // on again after the poll
    scale.ttbal().stop();

    scale.ttbalTimer(); // not a number: no weight, the panel hides
    EXPECT_EQ(scale.ScaleWeight, 0);
    EXPECT_EQ(scale.ScaleWeightText, QString(9, u' '));
    EXPECT_EQ(requests, QByteArray("$$"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], qMakePair(1.25, QStringLiteral("     1.25")));

    scale.close();
    EXPECT_FALSE(scale.isOpen());
    close(master);

    EXPECT_FALSE(ScaleProtocol().open(QStringLiteral("/dev/no-such-scale")));
}

} // namespace
