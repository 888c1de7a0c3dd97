// The concrete columns: one template over how a kind is read from the
// server's text, held and written back, plus the dictionary text column.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/decimal.h"
#include "core/infinitedate.h"
#include "core/number.h"
#include "db_error.h"
#include "packedvalues.h"
#include "table.h"
#include "textdictionary.h"

namespace pg {
namespace {

// Adding this turns the stored days since 1970 into a QDate Julian day number and back, so stored
// day 0 is Julian day 2440588.
constexpr qint64 kEpochJulianDay = 2440588;  // 1970-01-01
// One day in the stored unit of times and time stamps: 86,400,000,000 microseconds.
constexpr qint64 kMicrosPerDay = 86400LL * 1000 * 1000;

// Every parse or conversion failure in the file ends here, so a bad value throws before the append
// or set that carried it changes anything.
[[noreturn]] void unreadable(std::string_view text, const char* what) {
    throw DbError(
        QStringLiteral("'%1' is not a valid %2 value")
            .arg(QString::fromUtf8(text.data(), qsizetype(text.size())), QLatin1String(what)));
}

// Division that rounds toward minus infinity, where C++ truncates toward zero. For floorDiv(-1,
// kMicrosPerDay), a / b is 0 and the remainder is -1 with the signs different, so the result is
// -1: a moment just before 1970 falls on 1969-12-31, not on 1970-01-01.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's
// civil calendar algorithms), so dates never pass through QDate while fetched.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // January and February count as months 11 and 12 of the year before, so the leap day falls at
    // the very end of a year.
    y -= m <= 2;
    // Whole 400-year eras of 146097 days; floorDiv keeps years before year 0 in the right era.
    const qint64 era = floorDiv(y, 400);
    // Year of the era, 0 to 399.
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the year counted from March 1, 0 to 365. March 1 gives (0 + 2) / 5 + 1 - 1 = 0;
    // January 31 gives month index 10, so (1530 + 2) / 5 + 31 - 1 = 336.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Day of the era: 365 a year plus a leap day every fourth year except every hundredth. The
    // 400-year rule comes from the era split, since yoe never reaches 400.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves the origin from 0000-03-01 to 1970-01-01. For 1970-01-01: y = 1969, era 4, yoe 369,
    // doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + qint64(doe) - 719468;
}

// A civil date whose year uses astronomical numbering: 0 is 1 BC and -1 is 2 BC.
struct Civil {
    qint64 year;
    unsigned month, day;
};
// Inverse of daysFromCivil: it turns days since 1970 back into year, month and day.
Civil civilFromDays(qint64 z) {
    // Counts days from 0000-03-01, the start of the March-based calendar.
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const unsigned doe = unsigned(z - era * 146097);
    // Removes the leap days before dividing by 365. The terms in 1460, 36524 and 146096 correct
    // for the four-year, hundred-year and final-day-of-era cases.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March, 0 to 11.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Back to January-based months: index 10 is January and index 11 is February.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the civil year after the March-based one.
    return {qint64(yoe) + era * 400 + (m <= 2), m, d};
}

// Reads the server's ISO date and time texts ("2024-01-31", "10:20:30.5",
// "2024-01-31 10:20:30+02", with " BC" for years before Christ).
class Reader {
  public:
    // A trailing " BC" is removed here and remembered, so the digit parsers never see it. Only
    // days() applies it.
    Reader(std::string_view text, const char* what) : text_(text), what_(what) {
        if (text_.size() > 3 && text_.substr(text_.size() - 3) == " BC") {
            beforeChrist_ = true;
            text_.remove_suffix(3);
        }
    }

    // Reads at most 18 digits, which always fits a qint64, and stops at the first non-digit.
    // minDigits is only a lower bound: a five-digit year also passes number(4).
    qint64 number(int minDigits = 1) {
        qint64 value = 0;
        int count = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && count < 18) {
            value = value * 10 + (text_[pos_++] - '0');
            ++count;
        }
        // Too few digits, including none at all, reject the whole text.
        if (count < minDigits) fail();
        return value;
    }
    void expect(char c) {
        if (!take(c)) fail();
    }
    // Consumes c only if it is next; expect() is the variant that makes the absence an error.
    bool take(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool atEnd() const { return pos_ == text_.size(); }
    // Text left after the value rejects it, so "2024-01-31x" does not read as a date.
    void finish() {
        if (!atEnd()) fail();
    }
    [[noreturn]] void fail() const { unreadable(text_, what_); }

    // Reads YYYY-MM-DD at the current position and returns days since 1970. Month and day are
    // checked only against 1-12 and 1-31.
    qint64 days() {
        qint64 year = number(4);
        expect('-');
        const qint64 month = number(2);
        expect('-');
        const qint64 day = number(2);
        if (month < 1 || month > 12 || day < 1 || day > 31) fail();
        // Year n BC becomes astronomical year 1 - n: 1 BC becomes 0 and 44 BC becomes -43.
        if (beforeChrist_) year = 1 - year;
        return daysFromCivil(year, unsigned(month), unsigned(day));
    }
    // Hours and minutes are not limited, so the server's 24:00:00 reads as 86,400,000,000
    // microseconds.
    qint64 timeOfDayMicros() {
        qint64 micros = number(2) * 3600;
        expect(':');
        micros += number(2) * 60;
        expect(':');
        micros = (micros + number(2)) * 1000000;
        // The fraction is scaled to six digits. ".5" reads 5 from one digit and is multiplied by
        // 10 five times, giving 500000 µs. A fraction longer than six digits fails.
        if (take('.')) {
            const std::size_t start = pos_;
            qint64 fraction = number();
            for (std::size_t digits = pos_ - start; digits < 6; ++digits) fraction *= 10;
            if (pos_ - start > 6) fail();
            micros += fraction;
        }
        return micros;
    }
    // A zone offset such as +02, -03:30 or +05:30:15, in seconds east of UTC.
    qint64 zoneOffsetSeconds() {
        // A leading '-' means west of UTC; otherwise a '+' is required. "-03:30" gives -(3 * 3600
        // + 30 * 60) = -12600 seconds.
        const bool west = take('-');
        if (!west) expect('+');
        qint64 seconds = number(2) * 3600;
        if (take(':')) seconds += number(2) * 60;
        if (take(':')) seconds += number(2);
        return west ? -seconds : seconds;
    }

  private:
    std::string_view text_;
    const char* what_;
    std::size_t pos_ = 0;
    bool beforeChrist_ = false;
};

// Writes days since 1970 as the server's date text. Years at or below 0 are written as 1 - year
// with " BC", so year 0 becomes "0001-… BC". %04lld pads short years to four digits.
QByteArray dateText(qint64 days) {
    const Civil c = civilFromDays(days);
    const bool bc = c.year <= 0;
    char buffer[48];
    // snprintf returns the length written, which becomes the byte array's size.
    const int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u%s",
                                static_cast<long long>(bc ? 1 - c.year : c.year), c.month, c.day,
                                bc ? " BC" : "");
    return QByteArray(buffer, n);
}

// Always writes six fractional digits, and hours are not wrapped at 24. 37,230,500,000 µs is 37230
// s, which gives "10:20:30.500000".
QByteArray timeText(qint64 micros) {
    char buffer[32];
    const qint64 seconds = micros / 1000000;
    const int n = std::snprintf(
        buffer, sizeof buffer, "%02lld:%02lld:%02lld.%06lld",
        static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
        static_cast<long long>(seconds % 60), static_cast<long long>(micros % 1000000));
    return QByteArray(buffer, n);
}

// floorDiv keeps the time of day non-negative before 1970: -1 µs is day -1, 1969-12-31, at
// "23:59:59.999999".
QByteArray dateTimeText(qint64 micros, bool withZone) {
    const qint64 days = floorDiv(micros, kMicrosPerDay);
    QByteArray text = dateText(days);
    const bool bc = text.endsWith(" BC");
    // The " BC" that dateText put after the date is moved to the very end, after the time and the
    // zone.
    if (bc) text.chop(3);
    text += ' ' + timeText(micros - days * kMicrosPerDay);
    // A zoned value is held in UTC, so its offset is always "+00".
    if (withZone) text += "+00";
    if (bc) text += " BC";
    return text;
}

// The value and numeric columns treat an empty string from an editor as NULL; TextColumn does not
// call this.
bool isEmptyText(const QVariant& value) {
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

// The whole text must be consumed, so "12a", " 12" and an out-of-range number all fail; from_chars
// reports the last with result_out_of_range.
template <typename T>
T readNumber(std::string_view text, const char* what) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) unreadable(text, what);
    return value;
}

// std::to_chars without a precision writes the shortest text that reads back to the same value,
// for integers and doubles alike.
template <typename T>
QByteArray numberText(T value) {
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

// Defaults for what a kind of column does not meaningfully convert to.
struct NoDateReads {
    template <typename V>
    static qint64 toJulianDay(V) {
        return 0;
    }
    template <typename V>
    static qint64 toMSecs(V) {
        return 0;
    }
};

// Whole numbers of type T; makeColumn uses qint64 for LargeInt and LongWord and qint32 for the
// other integer kinds.
template <typename T>
struct IntegerTraits : NoDateReads {
    using Value = T;
    Value parse(std::string_view text) const { return readNumber<T>(text, "integer"); }
    QByteArray serverText(Value v) const { return numberText(v); }
    // A value outside T's range is rejected rather than wrapped: 3,000,000,000 fails for a qint32
    // column. Text that toLongLong cannot read fails too.
    Value fromVariant(const QVariant& value) const {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            unreadable(value.toString().toStdString(), "integer");
        return T(v);
    }
    static double toFloat(Value v) { return double(v); }
    static qint64 toInteger(Value v) { return v; }
    static bool toBoolean(Value v) { return v != 0; }
    static QString toText(Value v) { return QString::number(v); }
};

struct FloatTraits : NoDateReads {
    using Value = double;
    Value parse(std::string_view text) const { return readNumber<double>(text, "floating point"); }
    // Shortest text that reads back as the same double; the server parses it
    // into the column's own type (numeric, double precision, real).
    QByteArray serverText(Value v) const {
        // The server accepts these spellings for the non-finite values, which to_chars would write
        // differently.
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
        return numberText(v);
    }
    Value fromVariant(const QVariant& value) const {
        if (value.typeId() == QMetaType::QString) return wt::readFloat(value.toString());
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok) unreadable(value.toString().toStdString(), "floating point");
        return v;
    }
    static double toFloat(Value v) { return v; }
    // llround rounds halves away from zero (2.5 becomes 3, -2.5 becomes -3); NaN and the
    // infinities give 0.
    static qint64 toInteger(Value v) { return std::isfinite(v) ? qint64(std::llround(v)) : 0; }
    static bool toBoolean(Value v) { return v != 0; }
    QString toText(Value v) const { return QString::fromLatin1(serverText(v)); }
};

struct BooleanTraits : NoDateReads {
    using Value = std::uint8_t;
    Value parse(std::string_view text) const {
        // The server's text form of a boolean is "t" or "f"; any other text throws.
        if (text == "t") return 1;
        if (text == "f") return 0;
        unreadable(text, "boolean");
    }
    QByteArray serverText(Value v) const { return v ? "t" : "f"; }
    Value fromVariant(const QVariant& value) const { return value.toBool(); }
    static double toFloat(Value v) { return v; }
    static qint64 toInteger(Value v) { return v; }
    static bool toBoolean(Value v) { return v; }
    static QString toText(Value v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
};

// The server's 'infinity' and '-infinity' of a date or a time stamp.
template <typename Value>
std::optional<Value> infinityOf(std::string_view text) {
    if (text == "infinity") return std::numeric_limits<Value>::max();
    if (text == "-infinity") return std::numeric_limits<Value>::min();
    return std::nullopt;
}

template <typename Value>
std::optional<QByteArray> infinityText(Value v) {
    if (v == std::numeric_limits<Value>::max()) return QByteArray("infinity");
    if (v == std::numeric_limits<Value>::min()) return QByteArray("-infinity");
    return std::nullopt;
}

// The grid's day numbers of the two infinities.
template <typename Value>
std::optional<qint64> infiniteDay(Value v) {
    if (v == std::numeric_limits<Value>::max()) return wt::days::kInfinity;
    if (v == std::numeric_limits<Value>::min()) return wt::days::kMinusInfinity;
    return std::nullopt;
}

template <typename Value>
std::optional<Value> infinityOfVariant(const QVariant& value) {
    if (value.typeId() != qMetaTypeId<wt::InfiniteDate>()) return std::nullopt;
    return value.value<wt::InfiniteDate>().future ? std::numeric_limits<Value>::max()
                                                  : std::numeric_limits<Value>::min();
}

// Days since 1970-01-01, the infinities at the ends of the range (as the
// server keeps them).
struct DateTraits {
    using Value = std::int32_t;
    // Infinity is checked first, because the Reader cannot read those words.
    Value parse(std::string_view text) const {
        if (const auto infinity = infinityOf<Value>(text)) return *infinity;
        Reader reader(text, "date");
        const qint64 days = reader.days();
        reader.finish();
        return Value(days);
    }
    QByteArray serverText(Value v) const {
        if (const auto infinity = infinityText(v)) return *infinity;
        return dateText(v);
    }
    Value fromVariant(const QVariant& value) const {
        if (const auto infinity = infinityOfVariant<Value>(value)) return *infinity;
        const QDate date = value.toDate();
        if (!date.isValid()) unreadable(value.toString().toStdString(), "date");
        // A QDate is moved from Julian days to days since 1970: 1970-01-02 is 2440589 - 2440588 =
        // 1.
        return Value(date.toJulianDay() - kEpochJulianDay);
    }
    static double toFloat(Value v) { return v; }
    static qint64 toInteger(Value v) { return v; }
    static bool toBoolean(Value v) { return v != 0; }
    // Stored day 0 gives Julian day 2440588; an infinity gives the grid's infinite day instead.
    static qint64 toJulianDay(Value v) { return infiniteDay(v).value_or(v + kEpochJulianDay); }
    // Days times 86,400,000: stored day 1 is 86,400,000 ms.
    static qint64 toMSecs(Value v) { return infiniteDay(v).value_or(qint64(v) * 86400 * 1000); }
    QString toText(Value v) const { return QString::fromLatin1(serverText(v)); }
};

// Microseconds since 1970-01-01 00:00: the wall-clock time of a timestamp, or
// the UTC instant of a timestamp with time zone.
struct DateTimeTraits {
    using Value = qint64;
    // Set by makeColumn for every kind with DateTime storage except FieldKind::DateTime itself,
    // which keeps wall-clock time.
    bool withZone = false;

    // "2024-01-31 10:20:30+02" in a zoned column is held as 08:20:30 UTC. An unzoned column reads
    // no offset, so text with one fails at finish().
    Value parse(std::string_view text) const {
        if (const auto infinity = infinityOf<Value>(text)) return *infinity;
        Reader reader(text, "date and time");
        qint64 micros = reader.days() * kMicrosPerDay;
        reader.expect(' ');
        micros += reader.timeOfDayMicros();
        // An offset east of UTC is ahead of it, so the offset is subtracted to reach UTC.
        if (withZone) micros -= reader.zoneOffsetSeconds() * 1000000;
        reader.finish();
        return micros;
    }
    QByteArray serverText(Value v) const {
        if (const auto infinity = infinityText(v)) return *infinity;
        return dateTimeText(v, withZone);
    }
    Value fromVariant(const QVariant& value) const {
        if (const auto infinity = infinityOfVariant<Value>(value)) return *infinity;
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isValid()) unreadable(value.toString().toStdString(), "date and time");
        const QDateTime asStored =
            withZone ? dateTime : QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
        return asStored.toMSecsSinceEpoch() * 1000;
    }
    // Days as a fraction: 12:00 on 1970-01-02 gives 1.5.
    static double toFloat(Value v) { return double(v) / kMicrosPerDay; }
    static qint64 toInteger(Value v) { return v; }
    static bool toBoolean(Value v) { return v != 0; }
    static qint64 toJulianDay(Value v) {
        return infiniteDay(v).value_or(floorDiv(v, kMicrosPerDay) + kEpochJulianDay);
    }
    // floorDiv keeps instants before 1970 on the millisecond at or before them.
    static qint64 toMSecs(Value v) { return infiniteDay(v).value_or(floorDiv(v, 1000)); }
    // The display shows the held wall-clock or UTC time without any offset.
    QString toText(Value v) const {
        if (const auto infinity = infinityText(v)) return QString::fromLatin1(*infinity);
        return QString::fromLatin1(dateTimeText(v, false));
    }
};

// Microseconds since midnight.
struct TimeTraits : NoDateReads {
    using Value = qint64;
    Value parse(std::string_view text) const {
        Reader reader(text, "time");
        const qint64 micros = reader.timeOfDayMicros();
        reader.finish();
        return micros;
    }
    QByteArray serverText(Value v) const { return timeText(v); }
    Value fromVariant(const QVariant& value) const {
        const QTime time = value.toTime();
        if (!time.isValid()) unreadable(value.toString().toStdString(), "time");
        // QTime holds milliseconds, so anything finer than a millisecond is lost on a typed value.
        return qint64(time.msecsSinceStartOfDay()) * 1000;
    }
    static double toFloat(Value v) { return double(v) / kMicrosPerDay; }
    static qint64 toInteger(Value v) { return v; }
    static bool toBoolean(Value v) { return v != 0; }
    // Truncates to whole milliseconds.
    static qint64 toMSecs(Value v) { return v / 1000; }
    QString toText(Value v) const { return QString::fromLatin1(timeText(v)); }
};

// NULL flags, kept only once a column has met its first NULL.
class NullMask {
  public:
    bool test(int row) const { return active_ && bits_[size_t(row)]; }
    // rowsBefore is the number of rows before this one: the callers push the value first and pass
    // rowCount() - 1.
    void append(bool isNull, int rowsBefore) {
        if (isNull) activate(rowsBefore);
        if (active_) bits_.push_back(isNull);
    }
    // rows is the full count, since the row being set already exists.
    void set(int row, bool isNull, int rows) {
        if (isNull) activate(rows);
        if (active_) bits_[size_t(row)] = isNull;
    }
    // Like append, rowsBefore excludes the row being inserted; the callers insert the value first
    // and pass rowCount() - 1.
    void insert(int row, bool isNull, int rowsBefore) {
        if (isNull) activate(rowsBefore);
        if (active_) bits_.insert(bits_.begin() + row, isNull);
    }
    void remove(int row) {
        if (active_) bits_.erase(bits_.begin() + row);
    }
    // A vector<bool> counts its capacity in bits, so dividing by eight gives bytes.
    std::size_t memoryBytes() const { return bits_.capacity() / 8; }
    void squeeze() { bits_.shrink_to_fit(); }

  private:
    void activate(int rows) {
        // Only the first activation builds the bits; later calls leave them as they are.
        if (!active_) bits_.assign(size_t(rows), false);
        active_ = true;
    }
    std::vector<bool> bits_;
    bool active_ = false;
};

// A column's values in one array.
template <typename V>
class PlainValues {
  public:
    V get(std::size_t row) const { return values_[row]; }
    void set(std::size_t row, V value) { values_[row] = value; }
    void push_back(V value) { values_.push_back(value); }
    void insert(std::size_t row, V value) {
        values_.insert(values_.begin() + std::ptrdiff_t(row), value);
    }
    void erase(std::size_t row) { values_.erase(values_.begin() + std::ptrdiff_t(row)); }
    void reserve(std::size_t rows) { values_.reserve(rows); }
    std::size_t size() const { return values_.size(); }
    std::size_t memoryBytes() const { return values_.capacity() * sizeof(V); }
    void squeeze() { values_.shrink_to_fit(); }

  private:
    std::vector<V> values_;
};

// A column's whole numbers packed (packedvalues.h).
template <typename V>
class PackedStore {
  public:
    V get(std::size_t row) const { return V(values_.get(row)); }
    void set(std::size_t row, V value) { values_.set(row, std::int64_t(value)); }
    void push_back(V value) { values_.push_back(std::int64_t(value)); }
    void insert(std::size_t row, V value) { values_.insert(row, std::int64_t(value)); }
    void erase(std::size_t row) { values_.erase(row); }
    std::size_t size() const { return values_.size(); }
    std::size_t memoryBytes() const { return values_.memoryBytes(); }
    void squeeze() { values_.squeeze(); }
    // Converts in chunks of 1024 on the stack, so a large range needs no heap buffer. A count of
    // 2500 is done as 1024, 1024 and 452.
    void read(std::size_t first, std::size_t count, V* out) const {
        std::int64_t chunk[1024];
        for (std::size_t done = 0; done < count; done += std::size(chunk)) {
            const std::size_t here = std::min(std::size(chunk), count - done);
            values_.read(first + done, here, chunk);
            for (std::size_t i = 0; i < here; ++i) out[done + i] = V(chunk[i]);
        }
    }

  private:
    PackedValues values_;
};

// Floating-point values repeat a great deal in a result (rates; amounts
// spread over buckets that are zero in all but one), so each distinct value
// is kept once, by its bits (-0 and NaN stay as read), and a row holds its
// id in one, two or four bytes. A column whose values hardly repeat turns
// into a plain array once that takes less room.
class RepeatedDoubles {
  public:
    double get(std::size_t row) const {
        // After the switch to plain, the ids, values and index are empty and only plainValues_ is
        // used.
        return plain_ ? plainValues_.get(row) : values_[ids_.get(row)];
    }
    void set(std::size_t row, double value) {
        plain_ ? plainValues_.set(row, value) : ids_.set(row, idOf(value));
    }
    void push_back(double value) {
        // Once plain, a column never reviews again, since push_back returns here first.
        if (plain_) return plainValues_.push_back(value);
        ids_.push_back(idOf(value));
        // Reviews fall due as the row count reaches 65,536, then 131,072 and so on. Only push_back
        // triggers them.
        if (ids_.size() == nextReview_) review();
    }
    void insert(std::size_t row, double value) {
        plain_ ? plainValues_.insert(row, value) : ids_.insert(row, idOf(value));
    }
    void erase(std::size_t row) { plain_ ? plainValues_.erase(row) : ids_.erase(row); }
    std::size_t size() const { return plain_ ? plainValues_.size() : ids_.size(); }
    // Both forms are counted; after a switch, one of the two sides is empty.
    std::size_t memoryBytes() const {
        return plainValues_.memoryBytes() + ids_.memoryBytes() +
               values_.capacity() * sizeof(double) + index_.memoryBytes();
    }
    // The look-up index goes; a later change rebuilds it.
    void squeeze() {
        plainValues_.squeeze();
        ids_.squeeze();
        values_.shrink_to_fit();
        index_.drop();
    }

  private:
    // Reviewed at 65,536 rows and each doubling after: early rows would
    // judge a column by too few values.
    static constexpr std::size_t firstReview = 65536;
    // Shift-xor, multiply and shift-xor mix the 64 bits, so values that differ only in a few bits
    // spread apart in the index.
    static std::size_t hashOf(std::uint64_t bits) {
        bits ^= bits >> 31;
        bits *= 0x9E3779B97F4A7C15ull;
        return std::size_t(bits ^ (bits >> 29));
    }
    // Values are compared by their bits, so 0.0 and -0.0 get separate ids and a NaN matches an
    // identical NaN, neither of which == on doubles would do.
    static std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }
    // newId is the next free id. The index returns a known id whose bits match, or newId; the
    // second callback supplies the hash of an id it already holds.
    std::uint32_t idOf(double value) {
        const std::uint64_t bits = bitsOf(value);
        const auto newId = std::uint32_t(values_.size());
        const std::uint32_t id = index_.idOf(
            hashOf(bits), newId,
            [&](std::uint32_t known) { return bitsOf(values_[known]) == bits; },
            [&](std::uint32_t known) { return hashOf(bitsOf(values_[known])); });
        // A new id is valid only once its value is appended at that position in values_.
        if (id == newId) values_.push_back(value);
        return id;
    }
    // Plain takes 8 bytes a row; the ids take their width plus, spread over
    // the rows, each distinct value with its share of the index.
    void review() {
        // The next review is doubled first, so it stays scheduled even when this one keeps the
        // ids.
        nextReview_ *= 2;
        const std::size_t width = values_.size() <= 0x100 ? 1 : values_.size() <= 0x10000 ? 2 : 4;
        if (width * ids_.size() + 16 * values_.size() < sizeof(double) * ids_.size()) return;
        // Copies every row's value in order, then frees the ids, the distinct values and the
        // index.
        plainValues_.reserve(ids_.size());
        for (std::size_t row = 0; row < ids_.size(); ++row)
            plainValues_.push_back(values_[ids_.get(row)]);
        ids_ = {};
        values_ = {};
        index_.drop();
        plain_ = true;
    }

    bool plain_ = false;
    PlainValues<double> plainValues_;
    IdVector ids_;
    std::vector<double> values_;
    IdIndex index_;
    std::size_t nextReview_ = firstReview;
};

// Each accessor answers 0, false or an empty string for a NULL row and otherwise converts through
// Traits. Values use a packed store unless makeColumn chooses another, as it does for floats.
template <typename Traits, typename Store = PackedStore<typename Traits::Value>>
class ValueColumn final : public Column {
  public:
    using Value = typename Traits::Value;
    ValueColumn(QString name, FieldKind kind, Traits traits = {})
        : Column(std::move(name), kind), traits_(traits) {}

    int rowCount() const override { return int(values_.size()); }
    bool isNull(int row) const override { return nulls_.test(row); }
    double asFloat(int row) const override { return isNull(row) ? 0 : traits_.toFloat(at(row)); }
    qint64 asInteger(int row) const override {
        return isNull(row) ? 0 : traits_.toInteger(at(row));
    }
    bool asBoolean(int row) const override {
        return isNull(row) ? false : traits_.toBoolean(at(row));
    }
    qint64 asJulianDay(int row) const override {
        return isNull(row) ? 0 : traits_.toJulianDay(at(row));
    }
    qint64 asMSecs(int row) const override { return isNull(row) ? 0 : traits_.toMSecs(at(row)); }
    QString asText(int row) const override {
        return isNull(row) ? QString() : traits_.toText(at(row));
    }

    // parse throws before anything is pushed, so unreadable text leaves the column unchanged. The
    // value goes in before the NULL flag, so rowCount() - 1 counts the rows before it.
    void appendRaw(const char* text, int length) override {
        values_.push_back(traits_.parse(std::string_view(text, size_t(length))));
        nulls_.append(false, rowCount() - 1);
    }
    void appendNull() override {
        // A NULL row still holds Value{} so that the store and the flags stay the same length.
        values_.push_back(Value{});
        nulls_.append(true, rowCount() - 1);
    }
    void setRaw(int row, const char* text, int length) override {
        store(row, traits_.parse(std::string_view(text, size_t(length))));
    }
    void setVariant(int row, const QVariant& value) override {
        // Both a NULL variant and an empty string clear the row.
        if (Column::isNullVariant(value) || isEmptyText(value)) return setNull(row);
        store(row, traits_.fromVariant(value));
    }
    void setNull(int row) override {
        values_.set(size_t(row), Value{});
        nulls_.set(row, true, rowCount());
    }
    void insertNull(int row) override {
        // The value is inserted first, so rowCount() - 1 is the count before the insert, as
        // NullMask::insert expects.
        values_.insert(size_t(row), Value{});
        nulls_.insert(row, true, rowCount() - 1);
    }
    void remove(int row) override {
        values_.erase(size_t(row));
        nulls_.remove(row);
    }
    QByteArray serverText(int row) const override { return traits_.serverText(at(row)); }
    // Packed stores read the whole range at once and convert each value with wholeOf; other
    // stores, such as RepeatedDoubles, use Column::readWholes.
    void readWholes(int first, int count, qint64* values, std::uint8_t* nulls) const override {
        if constexpr (std::is_same_v<Store, PackedStore<Value>> && !std::is_same_v<Value, double>) {
            std::vector<Value> stored(static_cast<std::size_t>(count));
            values_.read(size_t(first), size_t(count), stored.data());
            for (int i = 0; i < count; ++i) {
                nulls[i] = nulls_.test(first + i);
                values[i] = wholeOf(stored[size_t(i)]);
            }
        } else {
            Column::readWholes(first, count, values, nulls);
        }
    }
    std::size_t memoryBytes() const override {
        return sizeof(*this) + values_.memoryBytes() + nulls_.memoryBytes();
    }
    void squeeze() override {
        values_.squeeze();
        nulls_.squeeze();
    }

  private:
    Value at(int row) const { return values_.get(size_t(row)); }
    // The whole number depends on the column's storage: a Julian day for dates, milliseconds for
    // time stamps, 0 or 1 for booleans, and otherwise the integer.
    qint64 wholeOf(Value value) const {
        switch (storage()) {
            case Storage::Date:
                return traits_.toJulianDay(value);
            case Storage::DateTime:
                return traits_.toMSecs(value);
            case Storage::Boolean:
                return traits_.toBoolean(value);
            default:
                return traits_.toInteger(value);
        }
    }
    // Storing a value always clears the row's NULL flag; rowCount() is passed because the row
    // already exists.
    void store(int row, Value value) {
        values_.set(size_t(row), value);
        nulls_.set(row, false, rowCount());
    }

    Traits traits_;
    Store values_;
    NullMask nulls_;
};

// A numeric value with more digits than 18, in units of its column's scale.
struct TooManyDigits {};

// PostgreSQL's numeric, exactly: each value a whole number of units of
// 10^-scale (core/decimal.h). The scale is the type's where it declares one
// (numeric(18,2): cents); an unconstrained numeric's grows with the most
// decimals a value has, its units multiplied to match.
class DecimalColumn final : public Column {
  public:
    DecimalColumn(QString name, FieldKind kind, int scale)
        : Column(std::move(name), kind), scale_(scale) {}

    int rowCount() const override { return int(units_.size()); }
    bool isNull(int row) const override { return nulls_.test(row); }
    int decimalScale() const override { return scale_; }
    // 12.34 at scale 2 is 1234 units; a NULL row gives 0.
    qint64 asUnits(int row) const override { return isNull(row) ? 0 : units_.get(size_t(row)); }
    // A NULL row holds 0 units, so it reads as 0.0.
    double asFloat(int row) const override { return decimal(row).toDouble(); }
    qint64 asInteger(int row) const override { return qint64(std::llround(asFloat(row))); }
    bool asBoolean(int row) const override { return asUnits(row) != 0; }
    qint64 asJulianDay(int) const override { return 0; }
    qint64 asMSecs(int) const override { return 0; }
    QString asText(int row) const override {
        return isNull(row) ? QString() : decimal(row).toString();
    }

    // read() may widen the scale of every held row before this row is pushed, and it throws before
    // the push, so a rejected text leaves the rows as they were.
    void appendRaw(const char* text, int length) override {
        units_.push_back(read(std::string_view(text, size_t(length))));
        nulls_.append(false, rowCount() - 1);
    }
    void appendNull() override {
        units_.push_back(0);
        nulls_.append(true, rowCount() - 1);
    }
    void setRaw(int row, const char* text, int length) override {
        store(row, read(std::string_view(text, size_t(length))));
    }
    void setVariant(int row, const QVariant& value) override {
        if (Column::isNullVariant(value) || isEmptyText(value)) return setNull(row);
        // Typed values become text and take the server-text path, so they get the same scale
        // widening and digit checks.
        const QByteArray text = textOf(value);
        store(row, read(std::string_view(text.constData(), size_t(text.size()))));
    }
    void setNull(int row) override {
        units_.set(size_t(row), 0);
        nulls_.set(row, true, rowCount());
    }
    void insertNull(int row) override {
        units_.insert(size_t(row), 0);
        nulls_.insert(row, true, rowCount() - 1);
    }
    void remove(int row) override {
        units_.erase(size_t(row));
        nulls_.remove(row);
    }
    QByteArray serverText(int row) const override { return decimal(row).toString().toLatin1(); }
    // Units are copied straight into the caller's qint64 array; the static_assert guards that
    // reinterpretation.
    void readWholes(int first, int count, qint64* values, std::uint8_t* nulls) const override {
        static_assert(sizeof(qint64) == sizeof(std::int64_t));
        units_.read(size_t(first), size_t(count), reinterpret_cast<std::int64_t*>(values));
        for (int i = 0; i < count; ++i) nulls[i] = nulls_.test(first + i);
    }
    std::size_t memoryBytes() const override {
        return sizeof(*this) + units_.memoryBytes() + nulls_.memoryBytes();
    }
    void squeeze() override {
        units_.squeeze();
        nulls_.squeeze();
    }

  private:
    wt::Decimal decimal(int row) const { return {asUnits(row), scale_}; }

    // A value as the server reads it: typed text in the user's form, a
    // double by its shortest text, a Decimal as it is.
    static QByteArray textOf(const QVariant& value) {
        if (value.typeId() == qMetaTypeId<wt::Decimal>())
            return value.value<wt::Decimal>().toString().toLatin1();
        const double number = value.typeId() == QMetaType::QString
                                  ? wt::readFloat(value.toString())
                                  : FloatTraits().fromVariant(value);
        // Non-finite values become "NaN" or "Infinity", and parseDecimalText decides what they
        // are.
        if (!std::isfinite(number)) return FloatTraits().serverText(number);
        char buffer[400];  // the longest double written out whole
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
        return QByteArray(buffer, int(written.ptr - buffer));
    }

    // At scale 2, "1.234" first widens every held value to scale 3 and then gives 1234 units.
    // largest_ tracks the biggest finite magnitude for later widenings.
    qint64 read(std::string_view text) {
        const std::optional<wt::DecimalText> value = wt::parseDecimalText(text);
        if (!value) unreadable(text, "numeric");
        if (int(value->fraction.size()) > scale_) widenScale(int(value->fraction.size()), text);
        const std::optional<qint64> units = wt::unitsAt(*value, scale_);
        // A value that does not fit at the scale throws TooManyDigits.
        if (!units) tooLarge(text);
        // Only finite units count toward largest_; the non-finite markers are left out.
        if (wt::units::isFinite(*units))
            largest_ = std::max(largest_, *units < 0 ? -*units : *units);
        return *units;
    }

    // More decimals for every value, as long as the largest still fits.
    void widenScale(int scale, std::string_view text) {
        const qint64 factor = qint64(wt::powerOfTen(scale - scale_));
        if (scale > wt::units::kMostDecimals || largest_ > wt::units::kLargest / factor)
            tooLarge(text);
        units_.transform([factor](std::int64_t units) {
            // The non-finite markers are kept as they are, not multiplied.
            return wt::units::isFinite(units) ? units * factor : units;
        });
        largest_ *= factor;
        scale_ = scale;
    }

    // Always throws TooManyDigits, whichever limit was hit.
    [[noreturn]] void tooLarge(std::string_view) const { throw TooManyDigits(); }

    void store(int row, qint64 units) {
        units_.set(size_t(row), units);
        nulls_.set(row, false, rowCount());
    }

    int scale_;
    qint64 largest_ = 0;  // the largest magnitude of a finite value held
    PackedValues units_;
    NullMask nulls_;
};

// Id 0 is NULL. Every other row holds a TextDictionary id, so rows with equal text can share one
// id.
class TextColumn final : public Column {
  public:
    TextColumn(QString name, FieldKind kind) : Column(std::move(name), kind) {}

    int rowCount() const override { return int(ids_.size()); }
    bool isNull(int row) const override { return textId(row) == 0; }
    double asFloat(int row) const override {
        const QByteArray text = serverText(row);
        return text.toDouble();
    }
    qint64 asInteger(int row) const override { return serverText(row).toLongLong(); }
    // Qt's string-to-bool conversion makes an empty string, "0" and "false" false, and other text
    // true.
    bool asBoolean(int row) const override { return QVariant(asText(row)).toBool(); }
    // Only ISO date text gives a day; anything else gives 0.
    qint64 asJulianDay(int row) const override {
        const QDate date = QDate::fromString(asText(row), Qt::ISODate);
        return date.isValid() ? date.toJulianDay() : 0;
    }
    qint64 asMSecs(int) const override { return 0; }
    QString asText(int row) const override { return textOfId(textId(row)); }

    std::uint32_t textId(int row) const override { return ids_.get(size_t(row)); }
    std::uint32_t textIdCount() const override { return texts_.idCount(); }
    QString textOfId(std::uint32_t id) const override {
        const std::string_view text = texts_.text(id);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    std::string_view utf8OfId(std::uint32_t id) const override { return texts_.text(id); }
    // The dictionary's raw bytes and its offsets array, for readers that walk every text without
    // conversion.
    std::pair<const char*, const std::uint32_t*> utf8Texts() const override {
        return {texts_.bytes(), texts_.offsets()};
    }
    void readTextIds(int first, int count, std::uint32_t* ids) const override {
        ids_.read(size_t(first), size_t(count), ids);
    }

    void appendRaw(const char* text, int length) override {
        // intern gives the text's dictionary id, which the row stores.
        ids_.push_back(texts_.intern(std::string_view(text, size_t(length))));
    }
    void appendNull() override { ids_.push_back(0); }
    void setRaw(int row, const char* text, int length) override {
        ids_.set(size_t(row), texts_.intern(std::string_view(text, size_t(length))));
    }
    // Unlike the value columns, an empty string here is stored as an empty text, not as NULL.
    void setVariant(int row, const QVariant& value) override {
        if (Column::isNullVariant(value)) return setNull(row);
        const QByteArray text = value.toString().toUtf8();
        setRaw(row, text.constData(), int(text.size()));
    }
    void setNull(int row) override { ids_.set(size_t(row), 0); }
    void insertNull(int row) override { ids_.insert(size_t(row), 0); }
    void remove(int row) override { ids_.erase(size_t(row)); }
    QByteArray serverText(int row) const override {
        const std::string_view text = texts_.text(textId(row));
        return QByteArray(text.data(), qsizetype(text.size()));
    }
    std::size_t memoryBytes() const override {
        return sizeof(*this) + ids_.memoryBytes() + texts_.memoryBytes();
    }
    void squeeze() override {
        ids_.squeeze();
        texts_.squeeze();
    }

  private:
    PackedStore<std::uint32_t> ids_;
    TextDictionary texts_;
};

// A numeric column: exact units while every value fits in 18 digits (any
// amount of numeric(18,2) does); a column with a value of more digits keeps
// every value as the server's text instead, which a save sends back as it
// was read, and which reads as a double.
class NumericColumn final : public Column {
  public:
    NumericColumn(QString name, FieldKind kind, int scale)
        : Column(name, kind),
          held_(std::make_unique<DecimalColumn>(std::move(name), kind, scale)) {}

    int rowCount() const override { return held_->rowCount(); }
    bool isNull(int row) const override { return held_->isNull(row); }
    int decimalScale() const override { return held_->decimalScale(); }
    qint64 asUnits(int row) const override { return held_->asUnits(row); }
    void readWholes(int first, int count, qint64* values, std::uint8_t* nulls) const override {
        held_->readWholes(first, count, values, nulls);
    }
    double asFloat(int row) const override { return held_->asFloat(row); }
    qint64 asInteger(int row) const override { return held_->asInteger(row); }
    bool asBoolean(int row) const override { return held_->asBoolean(row); }
    qint64 asJulianDay(int row) const override { return held_->asJulianDay(row); }
    qint64 asMSecs(int row) const override { return held_->asMSecs(row); }
    QString asText(int row) const override { return held_->asText(row); }
    void appendRaw(const char* text, int length) override {
        // Appends a NULL row straight to the held column, since a NULL has no digits to overflow.
        unlessTooLong([&] { held_->appendRaw(text, length); });
    }
    void appendNull() override { held_->appendNull(); }
    void setRaw(int row, const char* text, int length) override {
        unlessTooLong([&] { held_->setRaw(row, text, length); });
    }
    void setVariant(int row, const QVariant& value) override {
        unlessTooLong([&] { held_->setVariant(row, value); });
    }
    void setNull(int row) override { held_->setNull(row); }
    void insertNull(int row) override { held_->insertNull(row); }
    void remove(int row) override { held_->remove(row); }
    QByteArray serverText(int row) const override { return held_->serverText(row); }
    std::size_t memoryBytes() const override { return sizeof(*this) + held_->memoryBytes(); }
    void squeeze() override { held_->squeeze(); }

  private:
    // The failed change left the decimal column untouched, so the copy to text holds every earlier
    // row. The change then runs again on the text column, where TooManyDigits cannot arise.
    template <typename Change>
    void unlessTooLong(Change change) {
        try {
            change();
        } catch (const TooManyDigits&) {
            keepTexts();
            change();
        }
    }
    // Each row's decimal text at the current scale becomes its text, and NULL rows stay NULL. From
    // then on, reads go to the TextColumn.
    void keepTexts() {
        auto texts = std::make_unique<TextColumn>(name(), kind());
        for (int row = 0; row < held_->rowCount(); ++row) {
            if (held_->isNull(row)) {
                texts->appendNull();
                continue;
            }
            const QByteArray text = held_->serverText(row);
            texts->appendRaw(text.constData(), int(text.size()));
        }
        held_ = std::move(texts);
    }

    std::unique_ptr<Column> held_;
};

}  // namespace

// A scale of 0 or more always makes a numeric column, whatever the kind. Otherwise the storage
// picks the column, and an unlisted storage gives nullptr.
std::unique_ptr<Column> makeColumn(QString name, FieldKind kind, int decimalScale) {
    if (decimalScale >= 0)
        return std::make_unique<NumericColumn>(std::move(name), kind, decimalScale);
    switch (storageOf(kind)) {
        case Storage::Text:
            return std::make_unique<TextColumn>(std::move(name), kind);
        case Storage::Integer:
            // LargeInt and LongWord get 64-bit values; every other integer kind gets 32-bit
            // values.
            if (kind == FieldKind::LargeInt || kind == FieldKind::LongWord)
                return std::make_unique<ValueColumn<IntegerTraits<qint64>>>(std::move(name), kind);
            return std::make_unique<ValueColumn<IntegerTraits<qint32>>>(std::move(name), kind);
        case Storage::Float:
            // Floats keep their values in RepeatedDoubles, not in a packed store.
            return std::make_unique<ValueColumn<FloatTraits, RepeatedDoubles>>(std::move(name),
                                                                               kind);
        case Storage::Date:
            return std::make_unique<ValueColumn<DateTraits>>(std::move(name), kind);
        case Storage::DateTime:
            return std::make_unique<ValueColumn<DateTimeTraits>>(
                std::move(name), kind, DateTimeTraits{.withZone = kind != FieldKind::DateTime});
        case Storage::Time:
            return std::make_unique<ValueColumn<TimeTraits>>(std::move(name), kind);
        case Storage::Boolean:
            return std::make_unique<ValueColumn<BooleanTraits>>(std::move(name), kind);
    }
    return nullptr;
}

}  // namespace pg
