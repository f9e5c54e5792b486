/*
 * Writes a report's table to a CSV or an .xlsx file through WholeFile, and putInPlace() commits
 * the file under its name at the end; every failure comes back as a ReportExport with a message
 * for the user. The CSV writer puts a UTF-8 byte order mark first, then one semicolon-separated
 * line per header or row, and writes nothing more after the first failed write. The spreadsheet
 * writer has libxlsxwriter write the file's partial path in constant-memory mode, writes the
 * header and then the rows while counting texts cut at a cell's limit, keeps only the first error,
 * and in finish() closes the workbook before committing.
 */
#include "app/report/reporttable.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <clocale>
#include <locale.h>
#include <utility>

namespace {

// Quoted only when it holds the separator, a quote or a line break, with inner quotes doubled:
// a"b;c becomes "a""b;c".
QString csvField(const QString& s)
{
    if (!s.contains(u';') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// The spreadsheet's XML wants numbers with a decimal point whatever the program's locale: the library
// prints them with the C library, which follows the locale the application set (a comma in Portugal).
class CNumericLocale
{
public:
    // uselocale changes only this thread's locale and returns the one it had; when newlocale fails
    // nothing is switched, and the destructor does nothing.
    CNumericLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", locale_t(0))), m_old(m_c ? uselocale(m_c) : locale_t(0)) {}
    ~CNumericLocale()
    {
        if (m_c) {
            // The thread's previous locale goes back before the C one is freed, since a locale
            // still in use must not be freed.
            uselocale(m_old);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c;
    locale_t m_old;
};

} // namespace

QString ReportExport::notice() const
{
    if (cutTexts <= 0)
        return {};
    // The message writes the limit out by hand, and the assertion ties that number to CellText.
    static_assert(ReportXlsxWriter::CellText == 32767);
    return cutTexts == 1 ? QStringLiteral("1 texto mais longo do que uma célula da folha leva (32.767 caracteres) "
                                          "ficou cortado.")
                         : QStringLiteral("%1 textos mais longos do que uma célula da folha leva (32.767 caracteres) "
                                          "ficaram cortados.")
                               .arg(cutTexts);
}

ReportExport putInPlace(WholeFile& file, int cutTexts)
{
    if (file.isRefused())
        return {false, file.errorString(), 0};
    if (!file.isOpen())
        return {false, QStringLiteral("Não foi possível criar o ficheiro: %1").arg(file.errorString()), 0};
    if (!file.commit())
        return {false, QStringLiteral("Não foi possível guardar o ficheiro: %1").arg(file.errorString()), 0};
    // The count of cut texts passes through, so notice() can report it.
    return {true, QString(), cutTexts};
}

ReportCsvWriter::ReportCsvWriter(const QString& path) : m_file(path)
{
    // When the file did not open or the three bytes did not all go out, m_ok stays false and
    // line() writes nothing.
    m_ok = m_file.isOpen() && m_file.file().write("\xEF\xBB\xBF", 3) == 3;
}

void ReportCsvWriter::line(const QStringList& fields)
{
    if (!m_ok)
        return;
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& s : fields)
        quoted << csvField(s);
    const QByteArray bytes = quoted.join(u';').toUtf8() + "\r\n";
    // After a short write m_ok turns false and every later line is skipped, so finish() reports
    // the write error once.
    m_ok = m_file.file().write(bytes) == bytes.size();
}

void ReportCsvWriter::header(const QStringList& captions)
{
    if (!captions.isEmpty())
        line(captions);
}

void ReportCsvWriter::row(const std::vector<ReportCell>& cells)
{
    QStringList fields;
    fields.reserve(qsizetype(cells.size()));
    for (const ReportCell& c : cells)
        fields << c.text;
    line(fields);
}

ReportExport ReportCsvWriter::finish()
{
    // A file that never opened falls through to putInPlace(), which says it could not be created.
    if (m_file.isOpen() && !m_ok)
        return {false, QStringLiteral("Não foi possível escrever o ficheiro: %1").arg(m_file.writeError()), 0};
    return putInPlace(m_file);
}

ReportXlsxWriter::ReportXlsxWriter(const QString& path, const QString& title)
    : m_file(path, WholeFile::Access::AsBefore, WholeFile::Content::Zip)
{
    if (!m_file.isOpen())
        return;
    // The library writes the file by its name, when it is closed.
    m_file.file().close();
    const CNumericLocale cLocale;
    lxw_workbook_options options{};
    // In constant-memory mode the library flushes a row once a later one is written, so rows must
    // go in increasing order, as header() and then row() write them.
    options.constant_memory = LXW_TRUE;
    // Its parts go through files of its own, whose writes it does not check: beside the file, on the disk it is
    // written to, and the workbook is read back whole before it takes the name.
    QByteArray folder = QFile::encodeName(QFileInfo(m_file.path()).absolutePath());
    // options.tmpdir points into folder, which stays alive through workbook_new_opt below.
    options.tmpdir = folder.data();
    m_book = workbook_new_opt(QFile::encodeName(m_file.partialPath()).constData(), &options);
    if (!m_book) {
        fail(QStringLiteral("A biblioteca das folhas de cálculo não abriu a folha."));
        return;
    }
    // Cut to 31 characters, with the characters a sheet name may not hold turned into spaces:
    // "Vendas 1/2" becomes "Vendas 1 2".
    QString sheetName = title.left(31);
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        sheetName.replace(bad, u' ');
    const QByteArray name = sheetName.trimmed().toUtf8();
    // A title the library refuses as a sheet's name (an apostrophe at either end) leaves it its own.
    const bool named = !name.isEmpty() && workbook_validate_sheet_name(m_book, name.constData()) == LXW_NO_ERROR;
    m_sheet = workbook_add_worksheet(m_book, named ? name.constData() : nullptr);
    m_bold = workbook_add_format(m_book);
    // With m_error set, header() and row() write nothing and finish() returns that error.
    if (!m_sheet || !m_bold) {
        fail(QStringLiteral("A biblioteca das folhas de cálculo não abriu a folha."));
        return;
    }
    format_set_bold(m_bold);
}

ReportXlsxWriter::~ReportXlsxWriter()
{
    // Unfinished: nothing is written, and the partial file goes with m_file.
    if (m_book)
        lxw_workbook_free(m_book);
}

void ReportXlsxWriter::fail(const QString& why)
{
    // Only the first failure is kept; a later one does not replace its message.
    if (m_error.isEmpty())
        m_error = why;
}

void ReportXlsxWriter::check(int error)
{
    if (error == LXW_NO_ERROR)
        return;
    // Writing past the library's last row gives the index-out-of-range error; with m_row at or
    // past LXW_ROW_MAX, that error gets the row-limit message instead of the library's text.
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE && m_row >= LXW_ROW_MAX)
        fail(QStringLiteral("Uma folha de cálculo leva no máximo 1.048.576 linhas, e a listagem tem mais."));
    else
        fail(QStringLiteral("A biblioteca das folhas de cálculo recusou uma célula:\n%1")
                 .arg(QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

lxw_format* ReportXlsxWriter::numberFormat(int decimals)
{
    // A negative count gives no format, and the library then uses the default one for the cell.
    if (decimals < 0)
        return nullptr;
    // One format per count of decimals, made on first use and reused for every later cell with
    // that count.
    if (size_t(decimals) >= m_numbers.size())
        m_numbers.resize(size_t(decimals) + 1, nullptr);
    lxw_format*& f = m_numbers[size_t(decimals)];
    if (!f) {
        f = workbook_add_format(m_book);
        if (!f) {
            fail(QStringLiteral("A biblioteca das folhas de cálculo não fez o formato de um número."));
            return nullptr;
        }
        // 2 decimals give the code #,##0.00, and 0 gives #,##0.
        const QByteArray code = decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
        format_set_num_format(f, code.constData());
    }
    return f;
}

void ReportXlsxWriter::writeText(unsigned column, const QString& text, lxw_format* format)
{
    if (text.size() <= CellText) {
        check(worksheet_write_string(m_sheet, m_row, lxw_col_t(column), text.toUtf8().constData(), format));
        return;
    }
    // Cut where a cell ends, never inside a character that takes two places.
    qsizetype length = CellText;
    // If the 32767th UTF-16 unit is a high surrogate, the text is cut to 32766, so the pair is not
    // split.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    // Each cut text counts once toward the notice, however much of it was lost.
    ++m_cut;
    check(worksheet_write_string(m_sheet, m_row, lxw_col_t(column), text.left(length).toUtf8().constData(), format));
}

void ReportXlsxWriter::header(const QStringList& captions)
{
    if (!m_error.isEmpty() || !m_sheet || captions.isEmpty())
        return;
    // Each call that reaches the library sets the C numeric locale for as long as it runs.
    const CNumericLocale cLocale;
    for (int c = 0; c < captions.size(); ++c)
        writeText(unsigned(c), captions[c], m_bold);
    ++m_row;
}

void ReportXlsxWriter::row(const std::vector<ReportCell>& cells)
{
    if (!m_error.isEmpty() || !m_sheet)
        return;
    const CNumericLocale cLocale;
    for (size_t c = 0; c < cells.size(); ++c) {
        const ReportCell& cell = cells[c];
        // A valid number is written as a number in its decimals' format; otherwise non-empty text
        // is written, and an empty cell is not written at all.
        if (cell.number.isValid())
            check(worksheet_write_number(m_sheet, m_row, lxw_col_t(c), cell.number.toDouble(),
                                         numberFormat(cell.decimals)));
        else if (!cell.text.isEmpty())
            writeText(unsigned(c), cell.text, nullptr);
    }
    // The row advances even after a failed cell, but once m_error is set the next call returns at
    // its first check.
    ++m_row;
}

ReportExport ReportXlsxWriter::finish()
{
    if (!m_file.isOpen())
        return putInPlace(m_file);
    if (!m_book)
        return {false, m_error, 0};
    const CNumericLocale cLocale;
    // m_book is cleared first, so the destructor does not free a workbook that is closed or freed
    // here.
    lxw_workbook* book = std::exchange(m_book, nullptr);
    if (!m_error.isEmpty()) {
        lxw_workbook_free(book);
        return {false, m_error, 0};
    }
    // workbook_close writes the partial file and frees the workbook, whether or not it succeeds.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return {false,
                QStringLiteral("Não foi possível escrever a folha de cálculo:\n%1")
                    .arg(QString::fromUtf8(lxw_strerror(closed))),
                0};
    // The partial file takes the real name only after the library has written it whole.
    return putInPlace(m_file, m_cut);
}
