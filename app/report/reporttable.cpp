#include "app/report/reporttable.h"

#include <QFile>

#include <xlsxwriter.h>

#include <clocale>
#include <locale.h>

namespace {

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
    CNumericLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", locale_t(0))), m_old(m_c ? uselocale(m_c) : locale_t(0)) {}
    ~CNumericLocale()
    {
        if (m_c) {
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

ReportCsvWriter::ReportCsvWriter(const QString& path) : m_file(path)
{
    m_ok = m_file.open(QIODevice::WriteOnly) && m_file.write("\xEF\xBB\xBF", 3) == 3;
}

void ReportCsvWriter::line(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& s : fields)
        quoted << csvField(s);
    const QByteArray bytes = quoted.join(u';').toUtf8() + "\r\n";
    m_ok = m_ok && m_file.write(bytes) == bytes.size();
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

bool ReportCsvWriter::finish()
{
    if (!m_ok) {
        m_file.cancelWriting();
        return false;
    }
    return m_file.commit();
}

ReportXlsxWriter::ReportXlsxWriter(const QString& path, const QString& title) : m_path(path)
{
    const CNumericLocale cLocale;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_book)
        return;
    QString sheetName = title.left(31);
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        sheetName.replace(bad, u' ');
    m_sheet = workbook_add_worksheet(m_book, sheetName.trimmed().isEmpty() ? nullptr : sheetName.toUtf8().constData());
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
}

ReportXlsxWriter::~ReportXlsxWriter()
{
    if (m_book && finish())
        QFile::remove(m_path);
}

lxw_format* ReportXlsxWriter::numberFormat(int decimals)
{
    if (decimals < 0)
        return nullptr;
    if (size_t(decimals) >= m_numbers.size())
        m_numbers.resize(size_t(decimals) + 1, nullptr);
    lxw_format*& f = m_numbers[size_t(decimals)];
    if (!f) {
        f = workbook_add_format(m_book);
        const QByteArray code = decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
        format_set_num_format(f, code.constData());
    }
    return f;
}

void ReportXlsxWriter::header(const QStringList& captions)
{
    if (!m_sheet || captions.isEmpty())
        return;
    const CNumericLocale cLocale;
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(m_sheet, m_row, lxw_col_t(c), captions[c].toUtf8().constData(), m_bold);
    ++m_row;
}

void ReportXlsxWriter::row(const std::vector<ReportCell>& cells)
{
    if (!m_sheet)
        return;
    const CNumericLocale cLocale;
    for (size_t c = 0; c < cells.size(); ++c) {
        const ReportCell& cell = cells[c];
        if (cell.number.isValid())
            worksheet_write_number(m_sheet, m_row, lxw_col_t(c), cell.number.toDouble(), numberFormat(cell.decimals));
        else if (!cell.text.isEmpty())
            worksheet_write_string(m_sheet, m_row, lxw_col_t(c), cell.text.toUtf8().constData(), nullptr);
    }
    ++m_row;
}

bool ReportXlsxWriter::finish()
{
    if (!m_book)
        return false;
    const CNumericLocale cLocale;
    lxw_workbook* book = m_book;
    m_book = nullptr;
    return workbook_close(book) == LXW_NO_ERROR;
}
