#pragma once
// The filter conditions of the program's column grid. A condition is a set of
// alternatives separated by '^' (any may match), each a set of terms separated by '&' (all
// must match). A term is a comparison "<x", ">x", "<=x", ">=x", "=x" or "<>x", or a pattern
// in which '*' stands for any text and '?' for any one character. Comparisons are numeric
// when both sides are numbers, by date and time when both are dates in the regional short
// date format (optionally followed by a time) or in ISO form, and by text otherwise; text
// comparisons and patterns ignore case. An empty condition and "*" match everything.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace gridfilter {

bool Matches(const QString &cellText, const QString &condition);

// The date (and time) a text names in one of the formats above.
std::optional<QDateTime> ParseDate(const QString &text);

// The condition of a Timestamp column's date choice: ">" + first day + " & <" + the day after
// the last, in the regional short date format. "Today", "Yesterday", "This Month" and
// "Last Month" count from today; "[Custom]" takes the range askRange returns (in either
// order). No condition for any other choice, or when askRange is cancelled or missing.
using DateRangeQuestion = std::function<std::optional<std::pair<QDate, QDate>>()>;
std::optional<QString> DateChoiceCondition(const QString &choice, const QDate &today, const DateRangeQuestion &askRange);

} // namespace gridfilter
