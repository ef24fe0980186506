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
#include <QRegularExpression>
#include <optional>
#include <utility>
#include <vector>

namespace gridfilter {

bool Matches(const QString &cellText, const QString &condition);

// A condition read once and applied to many cells. A cell may bring its number or its
// date-time (days since 30 December 1899) as a key: comparisons then use the key instead of
// reading the cell's text.
class Condition {
public:
    enum class KeyKind { None, Number, DateTime };
    explicit Condition(const QString &condition);
    // True for an empty condition and "*".
    bool MatchesAll() const { return all_; }
    bool Matches(const QString &cellText) const;
    bool Matches(const QString &cellText, KeyKind kind, double key) const;
    // Whether a term needs the cell's text (a pattern, or an operand that is neither a
    // number nor a date): a caller with keys may skip reading texts otherwise.
    bool NeedsText(KeyKind kind) const;

private:
    enum class Op { Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual, Pattern };
    struct Term {
        Op op = Op::Pattern;
        QString operand;
        std::optional<double> number;
        std::optional<QDateTime> date;
        double dateKey = 0;
        QRegularExpression pattern;
    };
    static Term MakeTerm(const QString &text);
    bool MatchesTerm(const Term &term, const QString &cell, KeyKind kind, double key) const;
    bool all_ = false;
    std::vector<std::vector<Term>> alternatives_;
};

// The date (and time) a text names in one of the formats above.
std::optional<QDateTime> ParseDate(const QString &text);

// The condition of a Timestamp column's date choice: ">" + first day + " & <" + the day after
// the last, in the regional short date format. "Today", "Yesterday", "This Month" and
// "Last Month" count from today; "[Custom]" takes the range askRange returns (in either
// order). No condition for any other choice, or when askRange is cancelled or missing.
using DateRangeQuestion = std::function<std::optional<std::pair<QDate, QDate>>()>;
std::optional<QString> DateChoiceCondition(const QString &choice, const QDate &today, const DateRangeQuestion &askRange);

} // namespace gridfilter
