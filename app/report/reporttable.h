#pragma once

#include <QSaveFile>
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

// Semicolon-separated, UTF-8 with a byte-order mark, texts as printed; written a row at a time, and in the place
// of the file only when finished.
class ReportCsvWriter final : public ReportTableSink
{
public:
    explicit ReportCsvWriter(const QString& path);
    void header(const QStringList& captions) override;
    void row(const std::vector<ReportCell>& cells) override;
    // False when the file could not be written.
    bool finish();

private:
    void line(const QStringList& fields);

    QSaveFile m_file;
    bool m_ok;
};

// One sheet; numbers stay numbers with their decimals. The library's constant-memory mode writes each row to the
// file as it comes.
class ReportXlsxWriter final : public ReportTableSink
{
public:
    ReportXlsxWriter(const QString& path, const QString& title);
    ~ReportXlsxWriter() override;
    ReportXlsxWriter(const ReportXlsxWriter&) = delete;
    ReportXlsxWriter& operator=(const ReportXlsxWriter&) = delete;
    void header(const QStringList& captions) override;
    void row(const std::vector<ReportCell>& cells) override;
    // Closes the file; false when it could not be written. A writer let go unfinished leaves no file.
    bool finish();

private:
    lxw_format* numberFormat(int decimals);

    QString m_path;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    std::vector<lxw_format*> m_numbers; // by decimals
    unsigned m_row = 0;
};
