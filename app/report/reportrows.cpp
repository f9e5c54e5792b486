#include "app/report/reportrows.h"

#include "app/db.h"
#include "app/report/reportformat.h"

ReportRecordReader::ReportRecordReader(const DbStreamRow& first)
{
    for (int i = 0; i < first.count(); ++i) {
        const QString base = first.name(i);
        QString name = base;
        for (int n = 1; m_columns.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        m_columns << name;
        m_kinds.push_back(first.isNumber(i) ? Kind::Number : first.isMoment(i) ? Kind::Moment : Kind::Plain);
        // Shown straight only where the text is read as this reader reads the value.
        using T = DbStreamRow::Text;
        const T text = first.textKind(i);
        const bool straight = m_kinds.back() == Kind::Number   ? text == T::Numeric
                              : m_kinds.back() == Kind::Moment ? text == T::Moment
                                                               : text == T::Int || text == T::Plain || text == T::Date;
        m_texts.push_back(static_cast<unsigned char>(straight ? text : T::Other));
    }
}

void ReportRecordReader::read(const DbStreamRow& row, QVariantList& values) const
{
    const int n = int(m_kinds.size());
    values.resize(n);
    QVariant* out = values.data();
    for (int i = 0; i < n; ++i)
        read(row, i, out[i]);
}

void ReportRecordReader::read(const DbStreamRow& row, int column, QVariant& into) const
{
    switch (m_kinds[size_t(column)]) {
    case Kind::Number:
        // Kept exact: NUMERIC columns come as text under the high-precision policy.
        row.read(column, DbStreamRow::As::Money, into);
        break;
    case Kind::Moment:
        row.read(column, DbStreamRow::As::Moment, into);
        break;
    case Kind::Plain:
        row.read(column, DbStreamRow::As::Plain, into);
        break;
    }
}

namespace {

// An int4's text as the server writes it and as a whole number prints: no sign but a minus, no leading zero, and
// too short to pass an int's range.
bool plainWhole(std::string_view text)
{
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - sign;
    if (digits == 0 || digits > 9 || (text[sign] == '0' && (digits > 1 || sign)))
        return false;
    for (size_t i = sign; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

std::optional<Money> ReportRecordReader::amount(int column, std::string_view text) const
{
    if (static_cast<DbStreamRow::Text>(m_texts[size_t(column)]) != DbStreamRow::Text::Numeric)
        return std::nullopt;
    // A summed amount is most often printed too: its text is read twice a row.
    if (column == m_amountColumn && sameBytes(text, m_amountText))
        return m_amount;
    m_amount = Money::parse(QLatin1StringView(text.data(), qsizetype(text.size())));
    m_amountColumn = column;
    m_amountText.assign(text);
    return m_amount;
}

bool ReportRecordReader::shown(const DbStreamRow& row, int column, std::string_view text, const QString& mask,
                               QString& out) const
{
    using T = DbStreamRow::Text;
    switch (static_cast<T>(m_texts[size_t(column)])) {
    case T::Int:
        if (!plainWhole(text))
            return false;
        // A whole number through a mask is an amount of so many units.
        if (mask.isEmpty()) {
            // The digits as they stand.
            char16_t* to = m_shown.room(qsizetype(text.size()));
            for (size_t i = 0; i < text.size(); ++i)
                to[i] = char16_t(static_cast<unsigned char>(text[i]));
            out = m_shown.take(qsizetype(text.size()));
        } else {
            out = m_shown.take(ReportFormat::maskedMoney(
                Money::fromUnits(QByteArray::fromRawData(text.data(), qsizetype(text.size())).toInt()), mask,
                m_shown.room(ReportFormat::maskedMoneyRoom(mask))));
        }
        return true;
    case T::Plain: {
        if (!mask.isEmpty())
            return false;
        const QByteArrayView bytes(text.data(), qsizetype(text.size()));
        QChar* to = reinterpret_cast<QChar*>(m_shown.room(m_utf8.requiredSpace(bytes.size())));
        out = m_shown.take(m_utf8.appendToBuffer(to, bytes) - to);
        return true;
    }
    case T::Numeric: {
        const std::optional<Money> m = amount(column, text);
        if (!m)
            return false;
        if (mask.isEmpty())
            out = ReportFormat::maskedMoney(*m, mask);
        else
            out = m_shown.take(ReportFormat::maskedMoney(*m, mask, m_shown.room(ReportFormat::maskedMoneyRoom(mask))));
        return true;
    }
    case T::Date:
        // No mask turns a date or a moment into a number: shown plain. A year before 1000 is Qt's to write.
        if (text.size() != 10 || text[4] != '-' || text[7] != '-' || text[0] == '0' ||
            !QDate(std::atoi(text.data()), std::atoi(text.data() + 5), std::atoi(text.data() + 8)).isValid())
            return false;
        out = m_shown.take(ReportFormat::isoWallTime(text, m_shown.room(10)));
        return true;
    case T::Moment:
        if (text[0] == '0' || !row.isWallTime(column, text))
            return false;
        out = m_shown.take(ReportFormat::isoWallTime(text, m_shown.room(19)));
        return true;
    case T::Other:
        break;
    }
    return false;
}

ReportRows ReportRows::fromQuery(const Db& db, const QString& sql, const QVariantList& params)
{
    std::optional<ReportRecordReader> reader;
    ReportRows rows;
    db.forEachRow(sql, params, [&](const DbStreamRow& row) {
        if (!reader) {
            reader.emplace(row);
            rows.m_columns = reader->columns();
        }
        reader->read(row, rows.m_rows.emplace_back());
    });
    return rows;
}

ReportRows ReportRows::fromQuery(const ReportQuery& q)
{
    return fromQuery(Db(q.connection), q.sql, q.params);
}

void ReportRows::addRow(const QVariantList& values)
{
    m_rows.push_back(values);
}

int ReportRows::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportRows::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    const QVariantList& r = m_rows[size_t(row)];
    return c < r.size() ? r[c] : QVariant();
}

bool hasRows(const ReportQuery& q)
{
    // The server drops the query's order and stops at its first row.
    return Db(q.connection).scalar(QStringLiteral("SELECT EXISTS (") + q.sql + u')', q.params).toBool();
}
