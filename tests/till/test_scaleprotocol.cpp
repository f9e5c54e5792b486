#include "till/scaleprotocol.h"

#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Each row: the replies of successive polls, and the reading of the last. A weight is one whole frame, ended
// by its carriage return; the tail of a late or split frame is never glued onto the next one.
TEST(ScaleProtocolTest, AWeightIsOneWholeFrame)
{
    struct
    {
        QList<QByteArray> replies;
        double weight;
        const char* text;
    } cases[] = {
        {{"1.250\r"}, 1.25, "1.25"},
        {{"0.500\r\n"}, 0.5, "0.5"},
        {{"12\r"}, 12, "12"},
        {{"-0.2\r"}, -0.2, "-0.2"},
        {{"\r\r"}, 0, ""},
        {{""}, 0, ""},
        {{"ERR\r"}, 0, ""},
        {{"1.250\rERR\r"}, 0, ""},       // the last frame counts
        {{"50\r1.250\r"}, 1.25, "1.25"}, // a late tail waiting before the reply
        {{"3\r2.000\r"}, 2, "2"},
        {{"1.250\r0.7"}, 1.25, "1.25"}, // the next frame still arriving
        {{"1.2"}, 0, ""},               // a frame without its end
        {{"1.2", "50\r"}, 0, ""},       // its end, without its start
        {{"1.2", "50\r0.750\r"}, 0.75, "0.75"},
        {{"1.2", "", "50\r0.750\r"}, 0.75, "0.75"}, // a poll without reply changes nothing
        {{"1.250\r\n", "0.500\r\n"}, 0.5, "0.5"},
        {{"1.2", "5", "0\r", "0.300\r"}, 0.3, "0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replies.join('|').toStdString());
        ScaleProtocol::Frames frames;
        ScaleProtocol::Reading r;
        for (const QByteArray& reply : c.replies)
            r = frames.take(reply);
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

    QList<QByteArray> replies = {"1.250\r", "abc\r", "2.3", "00\r0.400\r"};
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
    // A late tail is waiting when the first poll's reply comes; the third reply is cut short and its tail
    // comes before the fourth.
    ASSERT_EQ(write(master, "50\r", 3), 3);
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
    scale.ttbal().stop();

    scale.ttbalTimer(); // a frame without its end: no weight yet
    EXPECT_EQ(scale.ScaleWeight, 0);
    scale.ttbal().stop();
    scale.ttbalTimer(); // its tail is dropped, the whole frame after it read
    EXPECT_DOUBLE_EQ(scale.ScaleWeight, 0.4);
    scale.ttbal().stop();

    EXPECT_EQ(requests, QByteArray("$$$$"));
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], qMakePair(1.25, QStringLiteral("     1.25")));

    scale.close();
    EXPECT_FALSE(scale.isOpen());
    close(master);

    EXPECT_FALSE(ScaleProtocol().open(QStringLiteral("/dev/no-such-scale")));
}

} // namespace
