/*
 * Tells whether a zip or a PDF file is whole, and returns a Portuguese message naming the first
 * fault found, or an empty string. zipFault finds the zip's end record at the file's tail and
 * walks the central index. For each entry it reads the local header and hands the entry's data to
 * ZipEntry, which unpacks it a piece at a time, checks its CRC and size, and feeds XML parts to
 * XmlNesting. pdfFault reads the index offset given after "startxref" at the tail and walks the
 * index line by line, checking that each entry in use points at its own object.
 */
#include "app/filecheck.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The most read or unpacked at once: 1 << 16 = 65536 bytes, for entry data, inflate output and the
// PDF index.
constexpr qint64 Piece = 1 << 16;

// `size` bytes from `at`, fewer where the file ends.
QByteArray readAt(QIODevice& file, qint64 at, qint64 size)
{
    // A negative offset, nothing to read or a failed seek gives an empty array, which callers take
    // as missing bytes.
    if (at < 0 || size <= 0 || !file.seek(at))
        return {};
    return file.read(size);
}

// Little-endian fields of the zip's records, read from a piece of the file in memory.
struct ZipFields
{
    QByteArrayView bytes;

    // Written as at <= size - n so that adding the offset and the length cannot overflow.
    bool has(qsizetype at, qsizetype size) const { return at >= 0 && size >= 0 && at <= bytes.size() - size; }
    // Little-endian: the byte at `at` is the low one, so bytes 0x50 0x4b read as 0x4b50.
    uint32_t u16(qsizetype at) const { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; }
    uint32_t u32(qsizetype at) const { return u16(at) | u16(at + 2) << 16; }
};

constexpr uint32_t LocalHeader = 0x04034b50, CentralHeader = 0x02014b50, EndOfCentral = 0x06054b50;

// Follows an XML document's elements as its bytes come, a piece at a time: every element that opens closes, in order,
// and the document ends where its root does. Texts and attributes are not read: a part cut short, or missing a
// piece, breaks the nesting, and reading the rest would take longer than writing it.
class XmlNesting
{
public:
    // False once the bytes can be no document's.
    bool take(QByteArrayView piece)
    {
        if (!m_ok)
            return false;
        // Markup cut at the end of the previous piece was kept in m_carry, so it is joined in
        // front of this piece and read whole.
        QByteArray joined;
        QByteArrayView data = piece;
        if (!m_carry.isEmpty()) {
            joined = std::exchange(m_carry, QByteArray());
            joined.append(piece);
            data = joined;
        }
        for (qsizetype at = 0; at < data.size();) {
            const qsizetype open = data.indexOf('<', at);
            // Outside the root element, blanks only.
            if (m_open.empty() && !data.sliced(at, (open < 0 ? data.size() : open) - at).trimmed().isEmpty())
                return m_ok = false;
            if (open < 0)
                break;
            // Markup running past the piece is kept in m_carry for the next take; whole() stays
            // false while any is kept.
            const qsizetype end = tagEnd(data, open);
            if (end < 0) {
                m_carry = data.sliced(open).toByteArray();
                break;
            }
            if (!tag(data.sliced(open, end + 1 - open)))
                return m_ok = false;
            at = end + 1;
        }
        return true;
    }
    bool whole() const { return m_ok && m_closed && m_carry.isEmpty(); }

private:
    // Where the markup that begins at `open` ends (its '>'), or -1 when it goes on past the piece.
    static qsizetype tagEnd(QByteArrayView data, qsizetype open)
    {
        const QByteArrayView rest = data.sliced(open);
        // Two bytes are needed to tell an element's tag from other markup, so fewer wait for the
        // next piece.
        if (rest.size() < 2)
            return -1;
        // Markup that ends otherwise than an element's tag: to its own end.
        if (rest[1] == '!' || rest[1] == '?') {
            // CDATA sections, comments and processing instructions end only at their own closer,
            // so a '>' inside them is skipped. "<!DOCTYPE" matches none of them and is read as a
            // tag.
            for (const auto& [begin, close] : {std::pair<QByteArrayView, QByteArrayView>{"<![CDATA[", "]]>"},
                                               std::pair<QByteArrayView, QByteArrayView>{"<!--", "-->"},
                                               std::pair<QByteArrayView, QByteArrayView>{"<?", "?>"}}) {
                if (rest.startsWith(begin)) {
                    const qsizetype found = rest.indexOf(close, begin.size());
                    return found < 0 ? -1 : open + found + close.size() - 1;
                }
                // The piece stops inside an opener, for instance at "<!-", so what it opens cannot
                // yet be told. "<![CDATA[" is tried first, so a bare "<!" also waits.
                if (begin.startsWith(rest))
                    return -1; // the piece ends inside the markup's beginning
            }
        }
        // A '>' inside a value in double or single quotes does not end the tag.
        char quote = 0;
        for (qsizetype at = 1; at < rest.size(); ++at) {
            const char c = rest[at];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                return open + at;
        }
        return -1;
    }

    bool tag(QByteArrayView markup)
    {
        // Declarations, comments and processing instructions pass. A CDATA section is text, so it
        // passes only inside an element.
        if (markup[1] == '!' || markup[1] == '?')
            return !markup.startsWith("<![CDATA[") || !m_open.empty();
        if (markup[1] == '/') {
            // The name between "</" and the final ">", with blanks trimmed; it must be the element
            // opened last.
            const QByteArrayView name = markup.sliced(2, markup.size() - 3).trimmed();
            if (m_open.empty() || name != QByteArrayView(m_open.back()))
                return false;
            m_open.pop_back();
            // Closing the last open element ends the document: any later element would be a second
            // root.
            m_closed = m_open.empty();
            return true;
        }
        // The name runs from after '<' to the first blank, '/' or '>'.
        qsizetype length = 1;
        while (length < markup.size() && !QByteArrayView(" \t\r\n/>").contains(markup[length]))
            ++length;
        if (m_closed || length == 1)
            return false; // a second root, or no name
        // An empty element such as "<x/>" opens nothing; as the root it is the whole document.
        if (markup[markup.size() - 2] == '/')
            m_closed = m_open.empty();
        else
            m_open.emplace_back(markup.data() + 1, size_t(length - 1));
        return true;
    }

    // The names of the open elements, innermost last.
    std::vector<std::string> m_open;
    QByteArray m_carry;
    bool m_ok = true;
    bool m_closed = false;
};

// One entry, inflated (or copied, when stored) from the file a piece at a time, to its end: its CRC and size, and an
// XML part's nesting.
class ZipEntry
{
public:
    // Only parts named ".xml" or ".rels" are checked for nesting; other parts get only the CRC and
    // size checks.
    explicit ZipEntry(const QString& name)
        : m_name(name), m_xml(name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels")))
    {
    }

    // Reads the `packed` bytes at `at`, stored (method 0) or deflated, and accepts them only when
    // they give exactly `size` bytes with CRC `crc` and, for an XML part, a whole document.
    QString fault(QIODevice& file, qint64 at, qint64 packed, uint32_t method, uint32_t crc, uint32_t size)
    {
        const QString cut = QStringLiteral("a parte %1 acaba a meio").arg(m_name);
        if (method != 0 && method != Z_DEFLATED)
            return QStringLiteral("a parte %1 está comprimida de um modo desconhecido").arg(m_name);
        z_stream z{};
        // Negative window bits make zlib read a raw deflate stream with no header of its own.
        if (method == Z_DEFLATED && inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return QStringLiteral("não houve memória para ler a parte %1").arg(m_name);
        // A stored entry's bytes are taken as read, so it needs no output buffer.
        std::vector<char> out(size_t(method == Z_DEFLATED ? Piece : 0));
        int state = Z_OK;
        for (qint64 done = 0; done < packed && state == Z_OK;) {
            const QByteArray in = readAt(file, at + done, std::min(Piece, packed - done));
            // The file ended early; the size and CRC checks below report the part as cut.
            if (in.isEmpty())
                break;
            done += in.size();
            if (method == 0) {
                take(in.constData(), in.size());
                continue;
            }
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            z.avail_in = uInt(in.size());
            // Until the piece is in, and whatever a full output still holds back.
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = uInt(out.size());
                state = inflate(&z, Z_NO_FLUSH);
                if (state == Z_OK || state == Z_STREAM_END)
                    take(out.data(), qsizetype(out.size() - z.avail_out));
            } while (state == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
            // Leftover input, or packed bytes not yet read, once the stream has ended mean the
            // stream is shorter than the size the index gives the entry.
            if (state == Z_STREAM_END && (z.avail_in > 0 || done < packed))
                state = Z_DATA_ERROR; // the stream ends before its entry does
        }
        if (method == Z_DEFLATED) {
            // Every stream that inflateInit2 set up is freed here, whatever state the loop ended
            // in.
            inflateEnd(&z);
            if (state != Z_STREAM_END)
                return cut;
        }
        // For a stored entry this is the only check that every byte came.
        if (m_sum != crc || m_length != qint64(size))
            return cut;
        // Bad XML is told only once the bytes check out, so a part that was cut off is told as cut
        // rather than as bad XML.
        if (!m_fault.isEmpty())
            return m_fault;
        if (m_xml && !m_nesting.whole())
            return cut;
        return {};
    }

private:
    void take(const char* bytes, qsizetype n)
    {
        m_sum = crc32(m_sum, reinterpret_cast<const Bytef*>(bytes), uInt(n));
        m_length += n;
        if (m_xml && m_fault.isEmpty() && !m_nesting.take(QByteArrayView(bytes, n)))
            m_fault = QStringLiteral("a parte %1 não é XML inteiro").arg(m_name);
    }

    QString m_name;
    bool m_xml;
    XmlNesting m_nesting;
    // crc32(0, nullptr, 0) returns zlib's starting value for a running CRC.
    uLong m_sum = crc32(0, nullptr, 0);
    qint64 m_length = 0;
    QString m_fault;
};

} // namespace

QString zipFault(QIODevice& file)
{
    const qint64 size = file.size();
    // The index's end is the file's last record: its comment reaches the file's end.
    const qint64 tailAt = std::max<qint64>(0, size - 22 - 0xFFFF);
    const QByteArray tailBytes = readAt(file, tailAt, size - tailAt);
    const ZipFields tail{tailBytes};
    qsizetype end = -1;
    // Searches backward from the last place a record fits; a signature counts only when its
    // comment length lands exactly on the end of the data read.
    for (qsizetype at = tailBytes.size() - 22; at >= 0; --at) {
        if (tail.u32(at) == EndOfCentral && at + 22 + qsizetype(tail.u16(at + 20)) == tailBytes.size()) {
            end = at;
            break;
        }
    }
    // A short read of the tail is also refused.
    if (end < 0 || tailAt + tailBytes.size() != size)
        return QStringLiteral("falta o índice do zip, no fim");
    const uint32_t entries = tail.u16(end + 10);
    const qint64 indexSize = tail.u32(end + 12), indexAt = tail.u32(end + 16);
    // Both disk numbers must be 0 and this disk's count must equal the total, so a split archive
    // is refused. The index must end where the record starts: an index at 1000 of 200 bytes needs
    // the record at 1200.
    if (tail.u16(end + 4) != 0 || tail.u16(end + 6) != 0 || tail.u16(end + 8) != entries ||
        indexAt + indexSize != tailAt + end)
        return QStringLiteral("o índice do zip não está onde o seu fim diz");
    const QByteArray indexBytes = readAt(file, indexAt, indexSize);
    const ZipFields index{indexBytes};
    qsizetype at = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        // Each index entry is 46 fixed bytes, followed by its name, extra field and comment.
        if (!index.has(at, 46) || index.u32(at) != CentralHeader)
            return QStringLiteral("o índice do zip não está inteiro");
        const uint32_t method = index.u16(at + 10), crc = index.u32(at + 16), size = index.u32(at + 24);
        const qint64 packed = index.u32(at + 20), local = index.u32(at + 42);
        const qsizetype nameSize = index.u16(at + 28), extraSize = index.u16(at + 30), commentSize = index.u16(at + 32);
        if (!index.has(at + 46, nameSize + extraSize + commentSize))
            return QStringLiteral("o índice do zip não está inteiro");
        const QString name = QString::fromUtf8(QByteArrayView(indexBytes).sliced(at + 46, nameSize));
        at += 46 + nameSize + extraSize + commentSize;
        // The local header has 30 fixed bytes. Its own name and extra lengths, which can differ
        // from the index's, place the data.
        const QByteArray headerBytes = readAt(file, local, 30);
        const ZipFields header{headerBytes};
        if (!header.has(0, 30) || header.u32(0) != LocalHeader)
            return QStringLiteral("a parte %1 não está onde o índice do zip diz").arg(name);
        const qint64 data = local + 30 + header.u16(26) + header.u16(28);
        // An entry's data must end before the index starts.
        if (data + packed > indexAt)
            return QStringLiteral("a parte %1 acaba a meio").arg(name);
        if (QString fault = ZipEntry(name).fault(file, data, packed, method, crc, size); !fault.isEmpty())
            return fault;
    }
    return {};
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The unsigned number a text is, or -1.
qint64 pdfNumber(QByteArrayView text)
{
    // Empty text, a non-digit or more than 15 digits gives -1; 15 digits stay below 10^15, far
    // inside qint64.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The words of a line, split at blanks.
QList<QByteArrayView> pdfWords(QByteArrayView line)
{
    QList<QByteArrayView> words;
    for (qsizetype at = 0; at < line.size();) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        const qsizetype from = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        if (at > from)
            words << line.sliced(from, at - from);
    }
    return words;
}

// Whether object `number` of `generation` begins at `offset`.
bool pdfObjectAt(QIODevice& file, qint64 offset, qint64 number, qint64 generation)
{
    // Only the first 48 bytes are read. The offset must fall on the object's first character, and
    // the text before "obj" must be exactly its number and generation, such as "12 0 obj".
    const QByteArray head = readAt(file, offset, 48);
    const qsizetype line = head.indexOf("obj");
    if (line < 0 || head.isEmpty() || isBlank(head[0]))
        return false;
    const QList<QByteArrayView> words = pdfWords(QByteArrayView(head).first(line));
    return words.size() == 2 && pdfNumber(words[0]) == number && pdfNumber(words[1]) == generation;
}

} // namespace

QString pdfFault(QIODevice& file)
{
    const qint64 size = file.size();
    // "startxref" and "%%EOF" are looked for only in the last 4096 bytes.
    const qint64 tailAt = std::max<qint64>(0, size - 4096);
    const QByteArray tailBytes = readAt(file, tailAt, size - tailAt);
    QByteArrayView tail(tailBytes);
    // Blanks after "%%EOF" are allowed.
    while (!tail.isEmpty() && isBlank(tail.back()))
        tail.chop(1);
    const qsizetype mark = tail.lastIndexOf(QByteArrayView("startxref"));
    if (tailAt + tailBytes.size() != size || !tail.endsWith("%%EOF") || mark < 0)
        return QStringLiteral("falta o fim do PDF");
    // The text from "startxref" up to "%%EOF" (5 bytes) must be that word and one number, the
    // index's offset.
    const QList<QByteArrayView> words = pdfWords(tail.sliced(mark, tail.size() - 5 - mark));
    const qint64 index = words.size() == 2 ? pdfNumber(words[1]) : -1;
    // The index must start before the "startxref" mark and begin with "xref"; the walk below never
    // reads past the mark.
    const qint64 indexEnd = tailAt + mark;
    if (index < 0 || index >= indexEnd || !readAt(file, index, 4).startsWith("xref"))
        return QStringLiteral("o índice do PDF não está onde o seu fim diz");
    const QString broken = QStringLiteral("o índice do PDF não está inteiro");
    // Line by line: "xref", then sections, each of a first number and a count, then that many entries of an offset,
    // a generation and n (in use) or f (free); "trailer" ends it.
    qint64 next = -1, left = 0;
    bool opened = false;
    for (qint64 at = index; at < indexEnd;) {
        const QByteArray piece = readAt(file, at, std::min(Piece, indexEnd - at));
        // Only whole lines are read; bytes after the piece's last newline are read again with the
        // next piece. A piece with no newline at all is refused.
        const qsizetype lines = piece.lastIndexOf('\n') + 1;
        if (lines == 0)
            return broken;
        at += lines;
        for (qsizetype from = 0; from < lines;) {
            const qsizetype to = piece.indexOf('\n', from);
            const QList<QByteArrayView> line = pdfWords(QByteArrayView(piece).sliced(from, to - from));
            from = to + 1;
            if (line.isEmpty())
                continue;
            if (!opened) {
                opened = line[0] == "xref";
                if (!opened)
                    return broken;
            } else if (left == 0 && line[0].startsWith("trailer")) {
                return next < 0 ? broken : QString();
            } else if (left == 0) {
                // A section header gives a first number and a count: "0 6" covers objects 0 to 5.
                next = line.size() == 2 ? pdfNumber(line[0]) : -1;
                left = line.size() == 2 ? pdfNumber(line[1]) : -1;
                if (next < 0 || left < 0)
                    return broken;
            } else {
                const qint64 offset = line.size() == 3 ? pdfNumber(line[0]) : -1;
                const qint64 generation = line.size() == 3 ? pdfNumber(line[1]) : -1;
                if (offset < 0 || generation < 0 || (line[2] != "n" && line[2] != "f"))
                    return broken;
                // An entry in use must lie before the index and start its own object: entry 3
                // reading "0000000123 00000 n" must find "3 0 obj" at offset 123.
                if (line[2] == "n" && (offset >= index || !pdfObjectAt(file, offset, next, generation)))
                    return QStringLiteral("a parte %1 do PDF não está onde o índice diz").arg(next);
                ++next;
                --left;
            }
        }
    }
    // The index ran up to "startxref" with no "trailer" line.
    return broken;
}
