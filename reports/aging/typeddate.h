#pragma once
// A date as users type it: in the forms the locale shows (short and long),
// and the common ones whatever the locale: 30.11.2026, 30/11/2026,
// 30-11-2026, 2026-11-30, 30 Nov 2026, Nov 30, 2026, 30 noiembrie 2026,
// 30112026, 301126, 30.11.26. Month names and weekdays in the locale's
// language or in English, in any case, with or without diacritics.
//
// Numbers are read day first, unless the locale writes the month first
// (M/d/yyyy) or the year comes first; a reading whose month would pass 12
// is read the other way round (30/11/2026 under M/d/yyyy). A two-digit year
// is the one within 80 years before and 20 after today's.
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

namespace aging {

// The date the text stands for; nothing when it stands for none, as for an
// impossible date (31.02.2026), a weekday that does not match or text that
// is no date. An empty text stands for none too.
std::optional<QDate> readTypedDate(const QString& text, const QLocale& locale, const QDate& today);

}  // namespace aging
