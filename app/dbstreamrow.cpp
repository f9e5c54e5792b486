#include "app/db.h"

#include "app/dbcolumns.h"
#include "app/dblink.h"
#include "app/dbrun.h"
#include "app/variantpeek.h"

#include <QDateTime>
#include <QHash>
#include <QSqlField>
#include <QStringList>
#include <QTimeZone>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace DbLink;

// --- Rows handed out by position as they arrive (Db::forEachRow), or held whole and read one at a time as asked
// (Db::readHeld): a value a column repeats is handed out again, not read anew.

namespace DbLink {

// A streamed read's columns (Db::forEachRow): how each is read, and what each last read, so that a value a column
// repeats row after row (a document's date, its customer, a unit) is handed out again instead of read anew.
struct StreamColumns
{
    explicit StreamColumns(const PGresult* r)
    {
        const int n = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            const Oid oid = PQftype(r, i);
            kinds.push_back(columnOf(oid));
            types.push_back(metaTypeOf(kinds.back()));
            names << QString::fromUtf8(PQfname(r, i));
            // timestamptz text carries its offset: read as the driver reads it.
            plainMoment.push_back(oid == 1114);
        }
        last.resize(size_t(n));
        lastMoment.resize(size_t(n));
        lastMoney.resize(size_t(n));
    }

    // Kinds worth remembering: those whose reading allocates or parses.
    static bool remembered(Column kind)
    {
        return kind == Column::Text || kind == Column::Numeric || kind == Column::Date || kind == Column::Time ||
               kind == Column::DateTime;
    }

    struct Last
    {
        std::string raw;
        QVariant value;
        bool set = false;
    };

    // The value kept in `memo` when the column's text is the same as it was then; else read, and kept.
    template <typename Read> const QVariant& memoised(const PGresult* r, int row, int col, Last& memo, Read read)
    {
        const char* v = PQgetvalue(r, row, col);
        const size_t length = size_t(PQgetlength(r, row, col));
        if (memo.set && memo.raw.size() == length && std::memcmp(memo.raw.data(), v, length) == 0)
            return memo.value;
        memo.value = read();
        memo.raw.assign(v, length);
        memo.set = true;
        return memo.value;
    }

    QVariant value(const PGresult* r, int row, int col)
    {
        const Column kind = kinds[size_t(col)];
        if (!remembered(kind) || PQgetisnull(r, row, col))
            return readValue(r, row, col, kind, types[size_t(col)]);
        return memoised(r, row, col, last[size_t(col)],
                        [&] { return readValue(r, row, col, kind, types[size_t(col)]); });
    }

    // What value(), moneyValue() or momentValue() give, not NULL, put into `into`: an int written over the int
    // `into` holds; a remembered kind as the very value kept, left as it is when `into` holds it already. Money only
    // of a NUMERIC column, a moment only of a TIMESTAMP one.
    void read(const PGresult* r, int row, int col, DbStreamRow::As as, QVariant& into)
    {
        const Column kind = kinds[size_t(col)];
        const QVariant* kept = nullptr;
        switch (as) {
        case DbStreamRow::As::Plain: {
            QVariant::Private& d = into.data_ptr();
            int x = 0;
            if (kind == Column::Int && !d.is_shared && !d.is_null && d.type() == QMetaType::fromType<int>() &&
                plainInt(PQgetvalue(r, row, col), x)) {
                *static_cast<int*>(const_cast<void*>(into.constData())) = x;
                return;
            }
            if (!remembered(kind)) {
                into = readValue(r, row, col, kind, types[size_t(col)]);
                return;
            }
            kept = &memoised(r, row, col, last[size_t(col)],
                             [&] { return readValue(r, row, col, kind, types[size_t(col)]); });
            break;
        }
        case DbStreamRow::As::Money:
            kept = &moneyValue(r, row, col);
            break;
        case DbStreamRow::As::Moment:
            kept = &momentValue(r, row, col);
            break;
        }
        if (!VariantPeek::sameCopy(into, *kept))
            into = *kept;
    }

    Money money(const PGresult* r, int row, int col) { return moneyValue(r, row, col).value<Money>(); }

    // A NUMERIC column's value, not NULL, as a Money.
    const QVariant& moneyValue(const PGresult* r, int row, int col)
    {
        return memoised(r, row, col, lastMoney[size_t(col)], [&] {
            const std::optional<Money> m =
                Money::parse(QLatin1StringView(PQgetvalue(r, row, col), PQgetlength(r, row, col)));
            // A value Money cannot hold: Money::fromSql throws with its words for it.
            return QVariant::fromValue(m ? *m : Money::fromSql(value(r, row, col)));
        });
    }

    QDateTime moment(const PGresult* r, int row, int col)
    {
        if (PQgetisnull(r, row, col))
            return {};
        if (!plainMoment[size_t(col)])
            return value(r, row, col).toDateTime();
        return momentValue(r, row, col).toDateTime();
    }

    // A TIMESTAMP column's value, not NULL, as a QDateTime.
    const QVariant& momentValue(const PGresult* r, int row, int col)
    {
        return memoised(r, row, col, lastMoment[size_t(col)], [&] { return QVariant(readMoment(r, row, col)); });
    }

    // "YYYY-MM-DD HH:MM:SS[.fraction]", the server's ISO text of a TIMESTAMP, at the local zone's offset then.
    QDateTime readMoment(const PGresult* r, int row, int col)
    {
        QDate date;
        QTime time;
        if (!wallTime(r, row, col, date, time))
            return readValue(r, row, col, Column::DateTime, types[size_t(col)]).toDateTime();
        return QDateTime(date, time, Qt::OffsetFromUTC, *lastDay.offset);
    }

    // A TIMESTAMP's date and time as its text writes them, on a day whose offset from UTC is known (lastDay's);
    // false for what the driver must place (another form, a day the clocks change).
    bool wallTime(const PGresult* r, int row, int col, QDate& date, QTime& time)
    {
        const char* v = PQgetvalue(r, row, col);
        const int length = PQgetlength(r, row, col);
        if (!knownDay(v, length))
            return false;
        if (length == 19) {
            time = QTime(digits(v, 11, 2), digits(v, 14, 2), digits(v, 17, 2));
        } else if (length >= 21 && length <= 23 && v[19] == '.') {
            // Up to milliseconds: exact. Longer fractions round as Qt rounds them, so Qt reads those.
            int ms = digits(v, 20, length - 20);
            for (int i = length - 20; i < 3; ++i)
                ms *= 10;
            time = ms < 0 ? QTime() : QTime(digits(v, 11, 2), digits(v, 14, 2), digits(v, 17, 2), ms);
        } else {
            time = QTime::fromString(QString::fromLatin1(v + 11, length - 11), Qt::ISODate);
        }
        date = lastDay.date;
        return time.isValid();
    }

    // What wallTime() reads as it stands in the text, checked without making the date and time.
    bool isWallTime(const char* v, int length)
    {
        if ((length != 19 && (length < 21 || length > 23 || v[19] != '.')) || !knownDay(v, length))
            return false;
        const int h = digits(v, 11, 2), m = digits(v, 14, 2), s = digits(v, 17, 2);
        return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60 &&
               (length == 19 || digits(v, 20, length - 20) >= 0);
    }

    static int digits(const char* v, int at, int n)
    {
        int x = 0;
        for (int i = at; i < at + n; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return -1;
            x = x * 10 + (v[i] - '0');
        }
        return x;
    }

    // Whether the text is ISO's and its day a valid one whose offset is known. Rows in date order come day after day:
    // a day's date and offset are worked out once.
    bool knownDay(const char* v, int length)
    {
        const bool iso = length >= 19 && v[4] == '-' && v[7] == '-' && v[10] == ' ' && v[13] == ':' && v[16] == ':';
        if (!iso)
            return false;
        if (!lastDay.set || std::memcmp(lastDay.text, v, sizeof lastDay.text) != 0) {
            lastDay.date = QDate(digits(v, 0, 4), digits(v, 5, 2), digits(v, 8, 2));
            lastDay.offset = lastDay.date.isValid() ? dayOffset(lastDay.date) : std::nullopt;
            std::memcpy(lastDay.text, v, sizeof lastDay.text);
            lastDay.set = true;
        }
        return lastDay.date.isValid() && lastDay.offset;
    }

    // The local zone's offset from UTC for the whole of that day; none on a day it changes (the clocks go forward
    // or back), whose moments are then read one by one. Asked of two UTC moments, which the zone maps one way only:
    // 14 hours before the day begins in UTC and 14 hours after it ends, so that the day's local hours lie between
    // them at any offset. The same offset at both means no change touches the day: no zone changes twice in two days.
    std::optional<int> dayOffset(QDate date)
    {
        QHash<qint64, std::optional<int>>& offsets = knownOffsets();
        const auto found = offsets.constFind(date.toJulianDay());
        if (found != offsets.cend())
            return *found;
        const QDateTime before = QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(-14 * 3600);
        const QDateTime after = QDateTime(date.addDays(1), QTime(0, 0), Qt::UTC).addSecs(14 * 3600);
        const int first = before.toLocalTime().offsetFromUtc();
        std::optional<int> offset;
        if (first == after.toLocalTime().offsetFromUtc())
            offset = first;
        offsets.insert(date.toJulianDay(), offset);
        return offset;
    }

    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    std::vector<bool> plainMoment;
    QStringList names;
    std::vector<Last> last, lastMoment, lastMoney;
    // The day of the last moment read, as its text began, and what it gave.
    struct
    {
        char text[10] = {};
        QDate date;
        std::optional<int> offset;
        bool set = false;
    } lastDay;
    // Kept from one result to the next, as a long read comes in many results over the same days; started again
    // when the zone changed. Looked up once a result.
    QHash<qint64, std::optional<int>>& knownOffsets()
    {
        if (!offsets) {
            thread_local QByteArray zone;
            thread_local QHash<qint64, std::optional<int>> known;
            if (const QByteArray now = QTimeZone::systemTimeZoneId(); now != zone) {
                zone = now;
                known.clear();
            }
            offsets = &known;
        }
        return *offsets;
    }
    QHash<qint64, std::optional<int>>* offsets = nullptr;
};

} // namespace DbLink

void Db::forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const DbStreamRow&)>& row,
                    bool whole) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        const QSqlRecord columns = q.record();
        const DbStreamRow current(&q, &columns);
        while (q.next())
            row(current);
        return;
    }
    std::optional<StreamColumns> columns;
    if (whole) {
        const Result r = runOnLink(m_name, db, sql, params, nullptr);
        const int n = PQntuples(r.get());
        if (n > 0)
            columns.emplace(r.get());
        for (int i = 0; i < n; ++i)
            row(DbStreamRow(r.get(), i, &*columns));
        return;
    }
    const RowSink each = [&](const PGresult* r) {
        if (!columns)
            columns.emplace(r);
        row(DbStreamRow(r, 0, &*columns));
    };
    runOnLink(m_name, db, sql, params, &each);
}

struct DbHeldRows::Held
{
    Result result;
    DbLink::StreamColumns columns;
};

int DbHeldRows::count() const
{
    return m_held ? PQntuples(m_held->result.get()) : 0;
}

DbStreamRow DbHeldRows::row(int index) const
{
    return DbStreamRow(m_held->result.get(), index, &m_held->columns);
}

DbHeldRows Db::readHeld(const QString& sql) const
{
    QSqlDatabase db = database();
    DbHeldRows rows;
    if (!onLibpq(db))
        return rows;
    Result r = runOnLink(m_name, db, sql, {}, nullptr);
    const PGresult* got = r.get();
    rows.m_held = std::make_shared<DbHeldRows::Held>(DbHeldRows::Held{std::move(r), DbLink::StreamColumns(got)});
    return rows;
}

int DbStreamRow::count() const
{
    return m_columns ? int(m_columns->kinds.size()) : m_record->count();
}

QString DbStreamRow::name(int column) const
{
    return m_columns ? m_columns->names.at(column) : m_record->fieldName(column);
}

int DbStreamRow::indexOf(const QString& column) const
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (name(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(QStringLiteral("A consulta não tem a coluna \"%1\".").arg(column));
}

bool DbStreamRow::isNumber(int column) const
{
    if (m_columns) {
        const Column kind = m_columns->kinds.at(size_t(column));
        return kind == Column::Numeric || kind == Column::Double;
    }
    const int type = m_record->field(column).metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool DbStreamRow::isMoment(int column) const
{
    if (m_columns)
        return m_columns->plainMoment.at(size_t(column));
    return m_record->field(column).metaType().id() == QMetaType::QDateTime;
}

bool DbStreamRow::isNull(int column) const
{
    return m_columns ? PQgetisnull(m_result, m_row, column) != 0 : m_query->isNull(column);
}

QVariant DbStreamRow::value(int column) const
{
    return m_columns ? m_columns->value(m_result, m_row, column) : m_query->value(column);
}

Money DbStreamRow::money(int column) const
{
    if (!m_columns || m_columns->kinds.at(size_t(column)) != Column::Numeric)
        return Money::fromSql(value(column));
    if (PQgetisnull(m_result, m_row, column))
        return Money();
    return m_columns->money(m_result, m_row, column);
}

QDateTime DbStreamRow::moment(int column) const
{
    return m_columns ? m_columns->moment(m_result, m_row, column) : m_query->value(column).toDateTime();
}

QVariant DbStreamRow::moneyValue(int column) const
{
    if (isNull(column))
        return value(column);
    if (m_columns && m_columns->kinds[size_t(column)] == Column::Numeric)
        return m_columns->moneyValue(m_result, m_row, column);
    return QVariant::fromValue(money(column));
}

void DbStreamRow::read(int column, As as, QVariant& into) const
{
    if (m_columns && !PQgetisnull(m_result, m_row, column)) {
        const Column kind = m_columns->kinds[size_t(column)];
        if (as == As::Plain || (as == As::Money && kind == Column::Numeric) ||
            (as == As::Moment && m_columns->plainMoment[size_t(column)])) {
            m_columns->read(m_result, m_row, column, as, into);
            return;
        }
    }
    into = as == As::Money ? moneyValue(column) : as == As::Moment ? momentValue(column) : value(column);
}

DbStreamRow::Text DbStreamRow::textKind(int column) const
{
    if (!m_columns)
        return Text::Other;
    if (m_columns->plainMoment[size_t(column)])
        return Text::Moment;
    switch (m_columns->kinds[size_t(column)]) {
    case Column::Int:
        return Text::Int;
    case Column::Text:
        return Text::Plain;
    case Column::Numeric:
        return Text::Numeric;
    case Column::Date:
        return Text::Date;
    default:
        return Text::Other;
    }
}

std::string_view DbStreamRow::text(int column) const
{
    if (!m_columns)
        return {};
    // Only an empty text may be NULL.
    const int length = PQgetlength(m_result, m_row, column);
    if (length == 0 && PQgetisnull(m_result, m_row, column))
        return {};
    return std::string_view(PQgetvalue(m_result, m_row, column), size_t(length));
}

bool DbStreamRow::isWallTime(int column, std::string_view text) const
{
    return m_columns && m_columns->plainMoment[size_t(column)] && m_columns->isWallTime(text.data(), int(text.size()));
}

QVariant DbStreamRow::momentValue(int column) const
{
    if (isNull(column))
        return value(column);
    if (m_columns && m_columns->plainMoment[size_t(column)])
        return m_columns->momentValue(m_result, m_row, column);
    return QVariant(moment(column));
}
