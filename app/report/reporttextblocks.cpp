/*
 * Texts are carved from shared blocks: room() secures space for n characters and a NUL, the caller
 * writes there, then take() ends and shares them.
 */
#include "app/report/reporttextblocks.h"

#include <algorithm>
#include <new>

char16_t* ReportTextBlocks::room(qsizetype n)
{
    // Each text is followed by a NUL, as every QString's characters are.
    if (m_used + n + 1 > m_block.constAllocatedCapacity()) {
        const auto [header, data] = QTypedArrayData<char16_t>::allocate(std::max(n + 1, BlockSize));
        if (!header)
            throw std::bad_alloc();
        m_block = QStringPrivate(header, data, 0);
        m_used = 0;
    }
    return m_block.data() + m_used;
}

QString ReportTextBlocks::take(qsizetype n)
{
    char16_t* text = m_block.data() + m_used;
    text[n] = u'\0';
    m_used += n + 1;
    // Each text holds its own reference on the block.
    m_block.d_ptr()->ref();
    return QString(QStringPrivate(m_block.d_ptr(), text, n));
}
