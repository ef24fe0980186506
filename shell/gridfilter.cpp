/*
 * Turns the text of a filter condition into lists of parsed terms and tests cells against them.
 * The constructor splits the text and MakeTerm reads each operand once as number, date or pattern,
 * so that Matches can run over many cells without parsing the condition again. MatchesTerm picks
 * the kind of comparison from what the term holds and what the cell brings, a ready key or only
 * its text. ParseDate serves both sides, operands and cell texts, and also reads back the dates
 * DateChoiceCondition writes.
 */
#include "shell/gridfilter.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>
#include <QStringList>

#include "platform/convert.h"

namespace gridfilter {

namespace {

int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

Condition::Term Condition::MakeTerm(const QString &text)
{
    // The first prefix that fits wins, so the two-character ones must come first: with "<" ahead
    // of "<=", "<=5" would become Less with the operand "=5".
    static const std::pair<const char *, Op> prefixes[] = {
        {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}, {"<>", Op::NotEqual},
        {"<", Op::Less},       {">", Op::Greater},       {"=", Op::Equal},
    };
    Term term;
    const QString trimmed = text.trimmed();
    term.operand = trimmed;
    for (const auto &[prefix, op] : prefixes)
        if (trimmed.startsWith(QLatin1String(prefix))) {
            term.op = op;
            term.operand = trimmed.mid(static_cast<int>(qstrlen(prefix))).trimmed();
            break;
        }
    // A comparison keeps each reading its operand allows, since the kind of cell is known only
    // when matching. An operand without a time stands for midnight, so ">2026-12-18" accepts a
    // cell of 01:06:07 on that day.
    if (term.op != Op::Pattern) {
        double number = 0;
        if (platform::TryStrToFloat(term.operand, number))
            term.number = number;
        term.date = ParseDate(term.operand);
        if (term.date)
            term.dateKey = platform::QDateTimeToDateTime(*term.date);
        return term;
    }
    // An empty term gets no expression; MatchesTerm tests for the empty operand before it would
    // use the pattern.
    if (term.operand.isEmpty())
        return term;
    // '*' and '?' are the only special characters; '/' and '[' mean themselves.
    QString expression;
    for (const QChar c : term.operand) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchored, the expression must cover the whole cell: "ab*" matches "Abc" but not "cab". The
    // dot option lets '*' run across line breaks.
    term.pattern = QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                      QRegularExpression::CaseInsensitiveOption |
                                          QRegularExpression::DotMatchesEverythingOption);
    return term;
}

Condition::Condition(const QString &condition)
{
    const QString trimmed = condition.trimmed();
    // alternatives_ stays empty here, so Matches has to test all_ before its loop, which would
    // find nothing and return false.
    all_ = trimmed.isEmpty() || trimmed == QLatin1String("*");
    if (all_)
        return;
    // '^' is split before '&' and so binds more loosely: ">=1 & <=5 ^ 9" accepts 3 and 9 but not
    // 7. Nothing between two separators still makes a term, one that matches empty cells: "a^"
    // accepts "a" or an empty cell.
    for (const QString &alternative : trimmed.split(QLatin1Char('^'))) {
        std::vector<Term> terms;
        for (const QString &term : alternative.split(QLatin1Char('&')))
            terms.push_back(MakeTerm(term));
        alternatives_.push_back(std::move(terms));
    }
}

// Must agree with MatchesTerm: false is right only where every term would be decided by the key
// alone. For number cells ">5" needs no text, while ">abc" does.
bool Condition::NeedsText(KeyKind kind) const
{
    for (const auto &terms : alternatives_)
        for (const Term &term : terms) {
            if (term.op == Op::Pattern)
                return true;
            if (kind == KeyKind::Number && !term.number)
                return true;
            if (kind == KeyKind::DateTime && !term.date)
                return true;
            if (kind == KeyKind::None)
                return true;
        }
    return false;
}

bool Condition::MatchesTerm(const Term &term, const QString &cell, KeyKind kind, double key) const
{
    int order = 0;
    switch (term.op) {
    case Op::Pattern:
        // The cell is not trimmed for patterns, so one holding only blanks does not count as
        // empty.
        if (term.operand.isEmpty())
            return cell.isEmpty();
        return term.pattern.match(cell).hasMatch();
    default:
        break;
    }
    // -1, 0 or 1: numbers as numbers, dates as dates, anything else as text without case.
    double number = 0;
    std::optional<QDateTime> date;
    // The key comes first, then the cell's text as number, as date, and last as plain text.
    // Numbers matter for "<10": the cell "9" passes, though as text it would sort after "10".
    if (kind == KeyKind::Number && term.number) {
        order = Sign(key, *term.number);
    } else if (kind == KeyKind::DateTime && term.date) {
        order = Sign(key, term.dateKey);
    } else if (term.number && platform::TryStrToFloat(cell.trimmed(), number)) {
        order = Sign(number, *term.number);
    } else if (term.date && (date = ParseDate(cell))) {
        order = *date < *term.date ? -1 : (*date > *term.date ? 1 : 0);
    } else {
        const int c = QString::compare(cell.trimmed(), term.operand, Qt::CaseInsensitive);
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    switch (term.op) {
    case Op::Less: return order < 0;
    case Op::Greater: return order > 0;
    case Op::LessEqual: return order <= 0;
    case Op::GreaterEqual: return order >= 0;
    case Op::Equal: return order == 0;
    case Op::NotEqual: return order != 0;
    case Op::Pattern: break;
    }
    return false;
}

// With KeyKind::None the key branches are passed over, so the 0 is never compared.
bool Condition::Matches(const QString &cellText) const { return Matches(cellText, KeyKind::None, 0); }

bool Condition::Matches(const QString &cellText, KeyKind kind, double key) const
{
    if (all_)
        return true;
    for (const auto &terms : alternatives_) {
        bool every = true;
        for (const Term &term : terms)
            if (!MatchesTerm(term, cellText, kind, key)) {
                every = false;
                break;
            }
        if (every)
            return true;
    }
    return false;
}

std::optional<QDateTime> ParseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    // The grid's own texts carry four-digit years; a condition typed with the region's own
    // short date (perhaps a two-digit year) reads as well.
    QStringList dates{platform::ShortDateFormat()};
    // A region whose short date already equals the program's format adds nothing, which spares
    // trying the same formats twice.
    if (const QString regional = locale.dateFormat(QLocale::ShortFormat); regional != dates.front())
        dates << regional;
    QStringList formats;
    for (const QString &date : dates)
        formats << date + QLatin1Char(' ') + platform::LongTimeFormat()
                << date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    formats << QStringLiteral("yyyy-MM-dd hh:mm:ss") << QStringLiteral("yyyy-MM-ddThh:mm:ss");
    // The first format that fits decides, so the regional readings go before ISO.
    for (const QString &format : formats) {
        const QDateTime dt = locale.toDateTime(trimmed, format);
        if (dt.isValid())
            return dt;
    }
    // Only a text without a time gets here; it becomes midnight of its day.
    for (const QString &format : dates + QStringList{QStringLiteral("yyyy-MM-dd")}) {
        const QDate d = locale.toDate(trimmed, format);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return std::nullopt;
}

// Parses the condition on each call; for many cells, keep one Condition instead.
bool Matches(const QString &cellText, const QString &condition)
{
    return Condition(condition).Matches(cellText);
}

std::optional<QString> DateChoiceCondition(const QString &choice, const QDate &today, const DateRangeQuestion &askRange)
{
    // end is the day after the last one, so that "<" end takes in the last day up to its final
    // moment.
    QDate start, end;
    if (choice == QLatin1String("[Custom]")) {
        const auto range = askRange ? askRange() : std::nullopt;
        if (!range)
            return std::nullopt;
        start = std::min(range->first, range->second);
        end = std::max(range->first, range->second).addDays(1);
    } else if (choice == QLatin1String("Today")) {
        start = today;
        end = today.addDays(1);
    } else if (choice == QLatin1String("Yesterday")) {
        start = today.addDays(-1);
        end = today;
    } else if (choice == QLatin1String("This Month")) {
        start = QDate(today.year(), today.month(), 1);
        // The month runs up to today, not to its end: on 18 December the bounds are 1 and 19
        // December.
        end = today.addDays(1);
    } else if (choice == QLatin1String("Last Month")) {
        end = QDate(today.year(), today.month(), 1);
        start = end.addMonths(-1);
    } else {
        return std::nullopt;
    }
    const QLocale locale;
    // ParseDate tries this format too, which lets the condition's text be read back as dates.
    const QString format = platform::ShortDateFormat();
    return QLatin1Char('>') + locale.toString(start, format) + QStringLiteral(" & <") + locale.toString(end, format);
}

} // namespace gridfilter
