#include "app/db.h"

#include "app/dblink.h"
#include "app/variantpeek.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QTimeZone>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace DbLink;

// --- The hot paths (exec, scalar, rows, forEach) run through libpq on the connection's own link: the values go
// as text parameters of a statement prepared once, instead of a statement text with every value quoted in by
// the driver, and a row is read by its columns' types decided once per result, instead of a QSqlQuery and a
// QSqlRecord built anew per row. The values handed out are those the driver hands out.

namespace DbLink {
// The driver's reading of a column, by its type OID (Qt's own table, OIDs it does not name read as text).
enum class Column : unsigned char { Text, Bool, Int, LongLong, Numeric, Double, Date, Time, DateTime, Bytes };
} // namespace DbLink

namespace {

Column columnOf(Oid type)
{
    switch (type) {
    case 16:
        return Column::Bool;
    case 20:
        return Column::LongLong;
    case 21:
    case 23:
    case 24:
    case 28:
    case 29:
    case 2278:
        return Column::Int;
    case 1700:
        return Column::Numeric;
    case 700:
    case 701:
        return Column::Double;
    case 702:
    case 703:
    case 1082:
        return Column::Date;
    case 1083:
    case 1266:
        return Column::Time;
    case 1114:
    case 1184:
        return Column::DateTime;
    case 17:
        return Column::Bytes;
    default:
        return Column::Text;
    }
}

QMetaType metaTypeOf(Column c)
{
    switch (c) {
    case Column::Bool:
        return QMetaType(QMetaType::Bool);
    case Column::Int:
        return QMetaType(QMetaType::Int);
    case Column::LongLong:
        return QMetaType(QMetaType::LongLong);
    case Column::Numeric:
    case Column::Double:
        return QMetaType(QMetaType::Double);
    case Column::Date:
        return QMetaType(QMetaType::QDate);
    case Column::Time:
        return QMetaType(QMetaType::QTime);
    case Column::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case Column::Bytes:
        return QMetaType(QMetaType::QByteArray);
    case Column::Text:
        break;
    }
    return QMetaType(QMetaType::QString);
}

// An int4's text as the server writes it, read without the C library's locale-aware strtol; counted wide, as
// -2147483648 passes INT_MAX on the way and the unsigned xid goes past it (wrapping as strtol's reading did). False
// for any other text, which atoi then reads.
bool plainInt(const char* v, int& out)
{
    const bool negative = v[0] == '-';
    const char* c = v + (negative ? 1 : 0);
    const char* const first = c;
    qint64 x = 0;
    for (; *c >= '0' && *c <= '9' && c - v < 11; ++c)
        x = x * 10 + (*c - '0');
    if (*c != 0 || c == first)
        return false;
    out = int(negative ? -x : x);
    return true;
}

// A value as the driver reads it from its column's text.
QVariant readValue(const PGresult* r, int row, int col, Column kind, QMetaType type)
{
    if (PQgetisnull(r, row, col))
        return QVariant(type, nullptr);
    const char* v = PQgetvalue(r, row, col);
    const int length = PQgetlength(r, row, col);
    switch (kind) {
    case Column::Text:
        return QString::fromUtf8(v, length);
    case Column::Bool:
        return QVariant(v[0] == 't');
    case Column::Int: {
        int x = 0;
        return QVariant(plainInt(v, x) ? x : std::atoi(v));
    }
    case Column::LongLong: {
        // The driver's own split: a value that is not negative comes as unsigned.
        const QByteArray b = QByteArray::fromRawData(v, length);
        return v[0] == '-' ? QVariant(b.toLongLong()) : QVariant(b.toULongLong());
    }
    case Column::Numeric:
        return QString::fromLatin1(v, length); // exact, as QSql::HighPrecision reads it
    case Column::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(v, length).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(v, "NaN") == 0)
            return qQNaN();
        if (qstricmp(v, "Infinity") == 0)
            return qInf();
        if (qstricmp(v, "-Infinity") == 0)
            return -qInf();
        return {};
    }
    case Column::Date:
        if (length == 10 && v[4] == '-' && v[7] == '-') // the ISO form, read without a parser
            return QDate(std::atoi(v), std::atoi(v + 5), std::atoi(v + 8));
        return QDate::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case Column::Time:
        return QTime::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case Column::DateTime:
        return QDateTime::fromString(QString::fromLatin1(v, length), Qt::ISODate).toLocalTime();
    case Column::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    }
    return {};
}

// A result's columns: how each is read, and the record the driver describes them with.
struct Columns
{
    explicit Columns(const PGresult* r)
    {
        const int n = PQnfields(r);
        kinds.reserve(n);
        types.reserve(n);
        for (int i = 0; i < n; ++i) {
            const Oid oid = PQftype(r, i);
            kinds.push_back(columnOf(oid));
            types.push_back(metaTypeOf(kinds.back()));
            QSqlField f(QString::fromUtf8(PQfname(r, i)), types.back());
            f.setValue(QVariant(types.back()));
            int length = PQfsize(r, i);
            int precision = PQfmod(r, i);
            constexpr int header = 4; // a varlena's length word, counted in the type modifier
            switch (oid) {
            case 1114:
            case 1184:
                precision = 3;
                break;
            case 1700:
                if (precision != -1) {
                    length = precision >> 16;
                    precision = (precision - header) & 0xffff;
                }
                break;
            case 1560: // bit, varbit
            case 1562:
                length = precision;
                precision = -1;
                break;
            default:
                if (length == -1 && precision >= header) {
                    length = precision - header;
                    precision = -1;
                }
            }
            f.setLength(length);
            f.setPrecision(precision);
            record.append(f);
        }
    }

    QVariant value(const PGresult* r, int row, int col) const { return readValue(r, row, col, kinds[col], types[col]); }

    // The record of a row: `into` holds this result's fields already (from `record`).
    void read(const PGresult* r, int row, QSqlRecord& into) const
    {
        for (int c = 0; c < int(kinds.size()); ++c)
            into.setValue(c, value(r, row, c));
    }

    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    QSqlRecord record;
};

} // namespace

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

namespace {

struct ResultFree
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A statement's values as libpq takes them: text as Db::toSql writes it, NULL as a null pointer. `typed`
// gives numbers the types their literals would have (for a statement planned for its values).
class TextParams
{
public:
    TextParams(const QVariantList& params, bool typed)
    {
        const qsizetype n = params.size();
        m_offsets.reserve(n);
        if (typed)
            m_types.reserve(n);
        for (const QVariant& p : params) {
            const QVariant v = Db::toSql(p);
            Oid type = 0;
            bool null = !v.isValid() || v.isNull();
            qsizetype at = m_text.size();
            switch (v.userType()) {
            case QMetaType::QString: {
                const QString s = v.toString();
                null = null || s.isNull();
                m_text += s.toUtf8();
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                null = null || b.isNull();
                m_text += "\\x";
                m_text += b.toHex();
                break;
            }
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                m_text += v.toString().toLatin1();
                bool fits = false;
                const qlonglong i = v.toLongLong(&fits);
                type = fits && i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? 23 : 20;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                if (qIsInf(d)) {
                    m_text += d < 0 ? "-Infinity" : "Infinity";
                } else {
                    m_text += v.toString().toLatin1();
                    type = qIsNaN(d) ? 0 : 1700;
                }
                break;
            }
            default:
                m_text += v.toString().toUtf8();
                break;
            }
            m_text += '\0';
            m_offsets.push_back(null ? -1 : at);
            if (typed)
                m_types.push_back(null ? 0 : type);
        }
        m_values.reserve(n);
        for (qsizetype at : m_offsets)
            m_values.push_back(at < 0 ? nullptr : m_text.constData() + at);
    }
    int count() const { return int(m_values.size()); }
    const char* const* values() const { return m_values.data(); }
    const Oid* types() const { return m_types.empty() ? nullptr : m_types.data(); }

private:
    QByteArray m_text;
    std::vector<qsizetype> m_offsets;
    std::vector<const char*> m_values;
    std::vector<Oid> m_types;
};

// The driver's error for a failed statement, so that DbError::fromSql words it as it always has.
QSqlError statementError(PGconn* link, const PGresult* r)
{
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(link));
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(link));
    if (r)
        text += QStringLiteral("(%1)").arg(state);
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, state);
}

// Links whose result is being handed out row by row (forEach) on this thread: any other statement on such a
// link would silently cut that read short.
thread_local QList<PGconn*> t_streaming;

} // namespace

void DbLink::refuseWhileStreaming(PGconn* link)
{
    if (link && t_streaming.contains(link))
        throw DbError(QStringLiteral("Uma leitura da base de dados ainda em curso foi interrompida por outra operação "
                                     "na mesma ligação."));
}

namespace {

// What to do with a result's rows: keep the whole result, or hand each row out as it arrives.
using RowSink = std::function<void(const PGresult*)>;

// Discards what is left of a result (a read stopped half-way), as the driver does before its next statement.
void drain(PGconn* link)
{
    while (PGresult* r = PQgetResult(link))
        PQclear(r);
}

// Runs a statement through libpq on the named connection, by the rules of Db::query: a broken link is opened
// again outside a transaction and reported lost inside one, a read that failed with the link is tried once
// more on a new one, a statement the server no longer holds is prepared again. Without `each` the whole result
// comes back; with it, each row goes to `each` as it arrives and nothing comes back.
Result runOnLink(const QString& name, QSqlDatabase& db, const QString& sql, const QVariantList& params,
                 const RowSink* each)
{
    const bool inTx = openTransactions().contains(name);
    if (broken(db)) {
        if (inTx) {
            openTransactions().remove(name);
            throw lostError(QString());
        }
        reopen(db);
    }
    refuseNul(params);
    const bool dated = !params.isEmpty() && planForValues(sql, params);
    const TextParams values(params, dated);
    const bool retry = !inTx && isRead(sql);
    for (int attempt = 0;; ++attempt) {
        PGconn* link = pgconn(db);
        refuseWhileStreaming(link);
        drain(link);
        Result failed;
        Result kept;
        bool prepared = false;
        bool rowsOut = false;
        int sent = 0;
        if (params.isEmpty()) {
            ++g_roundTrips;
            sent = PQsendQuery(link, sql.toUtf8().constData());
        } else if (dated) {
            ++g_roundTrips;
            sent = PQsendQueryParams(link, numberedPlaceholders(sql).toUtf8().constData(), values.count(),
                                     values.types(), values.values(), nullptr, nullptr, 0);
        } else {
            prepared = true;
            PreparedStatements& cache = preparedStatements();
            const PreparedStatements::Lookup found = cache.find(name, link, sql);
            if (!found.evicted.isEmpty()) {
                ++g_roundTrips;
                PQclear(PQexec(link, ("DEALLOCATE " + found.evicted).toLatin1().constData()));
            }
            const QByteArray statement = found.name.toLatin1();
            if (!found.known) {
                ++g_roundTrips;
                Result made(
                    PQprepare(link, statement.constData(), numberedPlaceholders(sql).toUtf8().constData(), 0, nullptr));
                if (PQresultStatus(made.get()) == PGRES_COMMAND_OK)
                    cache.add(name, link, sql, found.name);
                else
                    failed = std::move(made);
            }
            if (!failed) {
                ++g_roundTrips;
                sent = PQsendQueryPrepared(link, statement.constData(), values.count(), values.values(), nullptr,
                                           nullptr, 0);
            }
        }
        if (sent) {
            if (each) {
                PQsetSingleRowMode(link);
                t_streaming.append(link);
            }
            try {
                while (PGresult* r = PQgetResult(link)) {
                    Result got(r);
                    const ExecStatusType status = PQresultStatus(r);
                    if (status == PGRES_SINGLE_TUPLE) {
                        rowsOut = true;
                        (*each)(r);
                    } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
                        if (!kept)
                            kept = std::move(got);
                    } else if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                        kept = std::move(got); // a COPY is its caller's to carry on
                        break;
                    } else if (!failed) {
                        failed = std::move(got);
                    }
                }
            } catch (...) {
                drain(link);
                if (each)
                    t_streaming.removeOne(link);
                throw;
            }
            if (each)
                t_streaming.removeOne(link);
            if (!failed)
                return kept;
        }
        const bool lost = broken(db);
        if (lost && retry && attempt == 0 && !rowsOut) {
            reopen(db);
            continue;
        }
        const QSqlError error = statementError(link, failed.get());
        const QString state = error.nativeErrorCode();
        // 26000: gone (DEALLOCATE ALL, DISCARD); 0A000: a table changed under a statement that selects "*".
        if (prepared && sent && (state == QLatin1String("26000") || state == QLatin1String("0A000"))) {
            if (state == QLatin1String("26000"))
                preparedStatements().forget(name);
            else
                preparedStatements().drop(name, sql);
            if (!lost && !inTx && attempt == 0 && !rowsOut)
                continue;
        }
        if (lost || lostState(state))
            openTransactions().remove(name);
        throw DbError::fromSql(error, lost);
    }
}

// The link is the server's, through the Qt driver: libpq can speak on it directly.
bool onLibpq(const QSqlDatabase& db)
{
    return db.isValid() && db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

} // namespace

int Db::exec(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db))
        return query(sql, params).numRowsAffected();
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

QVariant Db::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        QSqlQuery q = query(sql, params);
        if (!q.next())
            return {};
        return q.value(0);
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return {};
    const Column kind = columnOf(PQftype(r.get(), 0));
    return readValue(r.get(), 0, 0, kind, metaTypeOf(kind));
}

QList<QSqlRecord> Db::rows(const QString& sql, const QVariantList& params) const
{
    QList<QSqlRecord> out;
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        while (q.next())
            out.append(q.record());
        return out;
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    const int n = PQntuples(r.get());
    if (n == 0)
        return out;
    const Columns columns(r.get());
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QSqlRecord rec = columns.record;
        columns.read(r.get(), i, rec);
        out.append(std::move(rec));
    }
    return out;
}

QList<QVariantList> Db::rowValues(const QString& sql, const QVariantList& params) const
{
    QList<QVariantList> out;
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        const int n = q.record().count();
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int c = 0; c < n; ++c)
                values << q.value(c);
            out << values;
        }
        return out;
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    const int n = PQntuples(r.get());
    const int width = PQnfields(r.get());
    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    for (int c = 0; c < width; ++c) {
        kinds.push_back(columnOf(PQftype(r.get(), c)));
        types.push_back(metaTypeOf(kinds.back()));
    }
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QVariantList values;
        values.reserve(width);
        for (int c = 0; c < width; ++c)
            values << readValue(r.get(), i, c, kinds[c], types[c]);
        out << values;
    }
    return out;
}

void Db::forEach(const QString& sql, const QVariantList& params,
                 const std::function<void(const QSqlRecord&)>& row) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        while (q.next())
            row(q.record());
        return;
    }
    // One record for the whole read: its fields are described once, then only their values change.
    std::optional<Columns> columns;
    QSqlRecord rec;
    const RowSink each = [&](const PGresult* r) {
        if (!columns) {
            columns.emplace(r);
            rec = columns->record;
        }
        columns->read(r, 0, rec);
        row(rec);
    };
    runOnLink(m_name, db, sql, params, &each);
}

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
