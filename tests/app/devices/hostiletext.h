#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

// Texts a user or the data may hold that read like the document file's marker lines or carry printer
// commands, with what each must print as (folded, its control characters gone).
struct HostileText
{
    QString text;
    QByteArray shown;
};

inline QList<HostileText> HostileTexts()
{
    const QChar esc(0x1b);
    return {
        {QStringLiteral("#OPENDRAWER"), "#OPENDRAWER"},
        {QStringLiteral("#CUT"), "#CUT"},
        {QStringLiteral("#SETBOLD"), "#SETBOLD"},
        {QStringLiteral("#UNSETBOLD"), "#UNSETBOLD"},
        {QStringLiteral("#SETBARCODE"), "#SETBARCODE"},
        {QStringLiteral("#UNSETBARCODE"), "#UNSETBARCODE"},
        {QStringLiteral("#OPEN") + esc + QStringLiteral("DRAWER"), "#OPENDRAWER"}, // the writer drops the ESC
        {QStringLiteral("#\u00c7UT"), "#CUT"},                                     // folded, it reads #CUT
        // ESC p (drawer kick), GS V (cut) and DLE DC4 (real-time drawer pulse) as characters; no NUL, which no
        // stored text holds.
        {esc + QStringLiteral("p1\u00c8\u00c8") + QChar(0x1d) + QStringLiteral("V") + QChar(0x10) + QChar(0x14) +
             QChar(1) + QChar(1) + QChar(5) + QStringLiteral("Fim"),
         "p1EEVFim"},
    };
}

// The command bytes of what a printer or display received: every control byte but the line ends, in order.
inline QByteArray CommandBytes(const QByteArray& bytes)
{
    QByteArray out;
    for (char c : bytes)
        if (quint8(c) < 0x20 && c != '\r' && c != '\n')
            out += c;
    return out;
}

// Prints a document with a plain word, then with each hostile text in its place: the printer gets the same
// commands every time, and (when it prints text at all) the text as text.
inline void ExpectPrintedAsText(const std::function<QByteArray(const QString&)>& printed, bool printsText = true)
{
    const QByteArray plain = CommandBytes(printed(QStringLiteral("Texto")));
    for (const HostileText& h : HostileTexts()) {
        SCOPED_TRACE(h.shown.toStdString());
        const QByteArray bytes = printed(h.text);
        EXPECT_EQ(CommandBytes(bytes), plain);
        if (printsText) {
            EXPECT_TRUE(bytes.contains(h.shown));
        }
    }
}
