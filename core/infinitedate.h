#pragma once
// A date column's 'infinity' and '-infinity', which PostgreSQL holds and a
// QDate cannot: as a day number they are the ends of the range, so they sort
// before and after every date; as a value they are this type.
#include <QMetaType>
#include <QString>
#include <limits>

namespace wt {

namespace days {
constexpr qint64 kInfinity = std::numeric_limits<qint64>::max();
constexpr qint64 kMinusInfinity = std::numeric_limits<qint64>::min();
inline bool isInfinite(qint64 day) { return day == kInfinity || day == kMinusInfinity; }
}  // namespace days

struct InfiniteDate {
    bool future = true;
    // As the server writes it.
    QString toString() const {
        return future ? QStringLiteral("infinity") : QStringLiteral("-infinity");
    }
    qint64 day() const { return future ? days::kInfinity : days::kMinusInfinity; }
    friend bool operator==(const InfiniteDate& a, const InfiniteDate& b) {
        return a.future == b.future;
    }
};

}  // namespace wt

Q_DECLARE_METATYPE(wt::InfiniteDate)
