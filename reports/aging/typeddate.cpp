#include "typeddate.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "grid/format.h"

namespace aging {
namespace {

// A run of digits or of letters; whatever else stands between them only
// separates them.
struct Token {
    bool digits = false;
    QString text;
    int value = 0;  // digits only
};

bool isWordCharacter(QChar c) { return c.isLetter() || c.isMark(); }

// Digits of any script (٣٠ as 30).
int valueOf(QStringView digits) {
    int value = 0;
    for (const QChar digit : digits) value = value * 10 + digit.digitValue();
    return value;
}

std::vector<Token> tokensOf(const QString& text) {
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < text.size();) {
        const bool digits = text[i].isDigit();
        if (!digits && !isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        Token token{digits, {}, 0};
        for (; i < text.size() && (digits ? text[i].isDigit() : isWordCharacter(text[i])); ++i)
            token.text += text[i];
        if (digits) token.value = valueOf(QStringView(token.text).left(9));
        tokens.push_back(token);
    }
    return tokens;
}

// Lower case without diacritics and without what is no letter ("Nov." and
// "nov" alike, "Mär" as "mar").
QString folded(const QString& word) {
    QString plain;
    for (const QChar c : word.normalized(QString::NormalizationForm_D))
        if (c.isLetter()) plain += c;
    return plain.toCaseFolded();
}

// 1-based, from the names in the locale's language and in English: a name
// written whole, or the first three or more letters of only one. 0 for none.
int namedIn(const QString& word, const QLocale& locale, int count,
            const std::function<QStringList(const QLocale&, int)>& namesOf) {
    const QString typed = folded(word);
    int prefixOf = 0;
    bool ambiguous = false;
    for (const QLocale& language : {locale, QLocale::c()})
        for (int n = 1; n <= count; ++n)
            for (const QString& name : namesOf(language, n)) {
                const QString known = folded(name);
                if (known == typed) return n;
                if (typed.size() >= 3 && known.startsWith(typed)) {
                    ambiguous |= prefixOf != 0 && prefixOf != n;
                    prefixOf = n;
                }
            }
    return ambiguous ? 0 : prefixOf;
}

int monthNamed(const QString& word, const QLocale& locale) {
    return namedIn(word, locale, 12, [](const QLocale& language, int month) {
        return QStringList{language.monthName(month, QLocale::LongFormat),
                           language.monthName(month, QLocale::ShortFormat),
                           language.standaloneMonthName(month, QLocale::LongFormat),
                           language.standaloneMonthName(month, QLocale::ShortFormat)};
    });
}

int weekdayNamed(const QString& word, const QLocale& locale) {
    return namedIn(word, locale, 7, [](const QLocale& language, int day) {
        return QStringList{language.dayName(day, QLocale::LongFormat),
                           language.dayName(day, QLocale::ShortFormat),
                           language.standaloneDayName(day, QLocale::LongFormat),
                           language.standaloneDayName(day, QLocale::ShortFormat)};
    });
}

enum class Reading { Date, Impossible, Unrecognised };

struct Outcome {
    Reading reading = Reading::Unrecognised;
    QDate date;
};

Outcome dated(int year, int month, int day) {
    const QDate date(year, month, day);
    return {date.isValid() && year > 0 ? Reading::Date : Reading::Impossible, date};
}

// Four digits as written; two within 80 years before today's and 20 after.
int yearOf(const Token& token, const QDate& today) {
    if (token.text.size() == 4) return token.value;
    int year = today.year() / 100 * 100 + token.value;
    if (year > today.year() + 20) year -= 100;
    if (year <= today.year() - 80) year += 100;
    return year;
}

bool isYear(const Token& token) {
    return token.digits && (token.text.size() == 2 || token.text.size() == 4);
}
bool isDayOrMonth(const Token& token) { return token.digits && token.text.size() <= 2; }

// The locale's order, unless only the other order gives a month.
Outcome fromDayAndMonth(int first, int second, int year, bool monthFirst) {
    int day = monthFirst ? second : first;
    int month = monthFirst ? first : second;
    if (month > 12 && day <= 12) std::swap(day, month);
    return dated(year, month, day);
}

// 30112026 and 301126 day first (or as the locale orders them), 20261130
// year first when it cannot be read day first.
Outcome fromDigitsAlone(const Token& token, bool monthFirst, const QDate& today) {
    const QString& d = token.text;
    if (d.size() != 6 && d.size() != 8) return {};
    const QStringView digits(d);
    const Token year{true, d.mid(4), valueOf(digits.mid(4))};
    const Outcome dayFirst = fromDayAndMonth(valueOf(digits.left(2)), valueOf(digits.mid(2, 2)),
                                             yearOf(year, today), monthFirst);
    if (dayFirst.reading == Reading::Date || d.size() == 6) return dayFirst;
    return dated(valueOf(digits.left(4)), valueOf(digits.mid(4, 2)), valueOf(digits.mid(6)));
}

Outcome fromThree(const std::vector<Token>& t, const QLocale& locale, bool monthFirst,
                  const QDate& today) {
    const bool yearFirst = t[0].digits && t[0].text.size() == 4;
    if (t[0].digits && t[1].digits && t[2].digits) {
        if (yearFirst && isDayOrMonth(t[1]) && isDayOrMonth(t[2]))
            return dated(t[0].value, t[1].value, t[2].value);
        if (isDayOrMonth(t[0]) && isDayOrMonth(t[1]) && isYear(t[2]))
            return fromDayAndMonth(t[0].value, t[1].value, yearOf(t[2], today), monthFirst);
        return {};
    }
    if (t[0].digits && !t[1].digits && t[2].digits) {
        const int month = monthNamed(t[1].text, locale);
        if (month == 0) return {};
        if (yearFirst && isDayOrMonth(t[2])) return dated(t[0].value, month, t[2].value);
        if (isDayOrMonth(t[0]) && isYear(t[2]))
            return dated(yearOf(t[2], today), month, t[0].value);
        return {};
    }
    if (!t[0].digits && isDayOrMonth(t[1]) && isYear(t[2])) {
        const int month = monthNamed(t[0].text, locale);
        if (month == 0) return {};
        return dated(yearOf(t[2], today), month, t[1].value);
    }
    return {};
}

Outcome fromTokens(std::vector<Token> tokens, const QLocale& locale, const QDate& today) {
    const QString format = grid::displayDateFormat(locale);
    const bool monthFirst = format.indexOf(u'M') < format.indexOf(u'd');
    // A weekday may stand anywhere ("Monday, 30 November 2026"); it must
    // be the date's. A word that names a month too ("mar") is the month.
    int weekday = 0;
    std::erase_if(tokens, [&](const Token& token) {
        if (token.digits || monthNamed(token.text, locale) != 0) return false;
        const int named = weekdayNamed(token.text, locale);
        if (named != 0) weekday = named;
        return named != 0;
    });
    Outcome outcome;
    if (tokens.size() == 1 && tokens[0].digits)
        outcome = fromDigitsAlone(tokens[0], monthFirst, today);
    else if (tokens.size() == 3)
        outcome = fromThree(tokens, locale, monthFirst, today);
    if (outcome.reading == Reading::Date && weekday != 0 && outcome.date.dayOfWeek() != weekday)
        outcome.reading = Reading::Impossible;
    return outcome;
}

}  // namespace

std::optional<QDate> readTypedDate(const QString& text, const QLocale& locale, const QDate& today) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const Outcome outcome = fromTokens(tokensOf(trimmed), locale, today);
    if (outcome.reading == Reading::Date) return outcome.date;
    if (outcome.reading == Reading::Impossible) return std::nullopt;
    // What the common forms do not cover, as the locale itself writes it
    // (2026年11月30日).
    for (const QString& format :
         {grid::displayDateFormat(locale), locale.dateFormat(QLocale::LongFormat)}) {
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid()) return date;
    }
    return std::nullopt;
}

}  // namespace aging
