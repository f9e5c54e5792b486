#pragma once

#include <QString>

// Texts written one after another into shared blocks of characters. Each text is a whole QString sharing its block
// as copies of a string share its characters: the block lives while any of its texts does, and a text changed later
// is changed alone, as any shared string is. A listing's many short texts so cost an allocation a few hundred, not
// one each. Built on Qt's own string data (QStringPrivate), which its public headers carry for inline code.
class ReportTextBlocks
{
public:
    // Room for `n` characters at most, to be written and then kept with take().
    char16_t* room(qsizetype n);
    // The first `n` characters written at room(), as a text.
    QString take(qsizetype n);

private:
    // Characters a block: short enough that a text kept long keeps little else with it.
    static constexpr qsizetype BlockSize = 1024;
    // The block being filled, held as one of its texts is.
    QStringPrivate m_block;
    qsizetype m_used = 0;
};
