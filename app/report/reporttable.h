#pragma once

#include "app/wholefile.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The detail rows as they printed, for spreadsheets: formatted text and, for numbers, the value.
struct ReportCell
{
    QString text;
    QVariant number; // double when the cell holds a number
    int decimals = -1;
};

struct ReportTable
{
    QStringList header;
    std::vector<std::vector<ReportCell>> rows;
};

// What writing a file for the user came to: whole and under its name, or not written at all and why.
struct ReportExport
{
    bool written = false;
    // Why it was not written, in Portuguese.
    QString error;
    // Texts longer than a spreadsheet's cell takes, written cut to what it takes.
    int cutTexts = 0;

    explicit operator bool() const { return written; }
    // What the user is told beside a file written (the texts cut); empty when nothing.
    QString notice() const;
};

// Gives a file written beside its name that name (a writer's last step): written, or why not.
ReportExport putInPlace(WholeFile& file, int cutTexts = 0);

// Where a report's table goes as its rows are laid out: the header (once, before the first row), then each row.
class ReportTableSink
{
public:
    virtual ~ReportTableSink() = default;
    virtual void header(const QStringList& captions) = 0;
    virtual void row(const std::vector<ReportCell>& cells) = 0;
};

// Keeps the rows, for a report laid out whole.
class ReportTableKeeper final : public ReportTableSink
{
public:
    explicit ReportTableKeeper(ReportTable& table) : m_table(table) {}
    void header(const QStringList& captions) override { m_table.header = captions; }
    void row(const std::vector<ReportCell>& cells) override { m_table.rows.push_back(cells); }

private:
    ReportTable& m_table;
};

// Semicolon-separated, UTF-8 with a byte-order mark, texts as printed; written a row at a time beside the file's name,
// which it takes only when finished. A writer let go unfinished leaves the name as it was.
class ReportCsvWriter final : public ReportTableSink
{
public:
    explicit ReportCsvWriter(const QString& path);
    void header(const QStringList& captions) override;
    void row(const std::vector<ReportCell>& cells) override;
    ReportExport finish();

private:
    void line(const QStringList& fields);

    WholeFile m_file;
    bool m_ok;
};

// One sheet; numbers stay numbers with their decimals. The library's constant-memory mode writes each row as it
// comes, beside the file's name, which the file takes only when finished and read back whole. A writer let go
// unfinished leaves the name as it was. A text longer than a cell takes is written cut, and counted.
class ReportXlsxWriter final : public ReportTableSink
{
public:
    // What a cell takes, in characters.
    static constexpr int CellText = 32767;

    ReportXlsxWriter(const QString& path, const QString& title);
    ~ReportXlsxWriter() override;
    ReportXlsxWriter(const ReportXlsxWriter&) = delete;
    ReportXlsxWriter& operator=(const ReportXlsxWriter&) = delete;
    void header(const QStringList& captions) override;
    void row(const std::vector<ReportCell>& cells) override;
    ReportExport finish();

private:
    lxw_format* numberFormat(int decimals);
    void writeText(unsigned column, const QString& text, lxw_format* format);
    // Keeps the first error: nothing more is written after it.
    void check(int error);
    void fail(const QString& why);

    WholeFile m_file;
    QString m_error;
    int m_cut = 0;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    std::vector<lxw_format*> m_numbers; // by decimals
    unsigned m_row = 0;
};
