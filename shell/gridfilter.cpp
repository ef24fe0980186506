#include "shell/gridfilter.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>
#include <QStringList>

#include "platform/convert.h"

namespace gridfilter {

namespace {

enum class Op { Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual, Pattern };

struct Term {
    Op op = Op::Pattern;
    QString operand;
};

Term ParseTerm(const QString &text)
{
    static const std::pair<const char *, Op> prefixes[] = {
        {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}, {"<>", Op::NotEqual},
        {"<", Op::Less},       {">", Op::Greater},       {"=", Op::Equal},
    };
    const QString trimmed = text.trimmed();
    for (const auto &[prefix, op] : prefixes)
        if (trimmed.startsWith(QLatin1String(prefix)))
            return Term{op, trimmed.mid(static_cast<int>(qstrlen(prefix))).trimmed()};
    return Term{Op::Pattern, trimmed};
}

// -1, 0 or 1: numbers as numbers, dates as dates, anything else as text without case.
int Compare(const QString &cell, const QString &operand)
{
    double a = 0, b = 0;
    if (platform::TryStrToFloat(cell.trimmed(), a) && platform::TryStrToFloat(operand, b))
        return a < b ? -1 : (a > b ? 1 : 0);
    const std::optional<QDateTime> da = ParseDate(cell);
    const std::optional<QDateTime> db = ParseDate(operand);
    if (da && db)
        return *da < *db ? -1 : (*da > *db ? 1 : 0);
    const int c = QString::compare(cell.trimmed(), operand, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool MatchesTerm(const QString &cell, const Term &term)
{
    switch (term.op) {
    case Op::Less: return Compare(cell, term.operand) < 0;
    case Op::Greater: return Compare(cell, term.operand) > 0;
    case Op::LessEqual: return Compare(cell, term.operand) <= 0;
    case Op::GreaterEqual: return Compare(cell, term.operand) >= 0;
    case Op::Equal: return Compare(cell, term.operand) == 0;
    case Op::NotEqual: return Compare(cell, term.operand) != 0;
    case Op::Pattern: break;
    }
    if (term.operand.isEmpty())
        return cell.isEmpty();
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
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(expression),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(cell).hasMatch();
}

} // namespace

std::optional<QDateTime> ParseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale = QLocale::system();
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    QString longTime = locale.timeFormat(QLocale::LongFormat);
    longTime.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    const QString formats[] = {
        date + QLatin1Char(' ') + longTime.trimmed(),
        date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat),
        QStringLiteral("yyyy-MM-dd hh:mm:ss"),
        QStringLiteral("yyyy-MM-ddThh:mm:ss"),
    };
    for (const QString &format : formats) {
        const QDateTime dt = locale.toDateTime(trimmed, format);
        if (dt.isValid())
            return dt;
    }
    for (const QString &format : {date, QStringLiteral("yyyy-MM-dd")}) {
        const QDate d = locale.toDate(trimmed, format);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return std::nullopt;
}

bool Matches(const QString &cellText, const QString &condition)
{
    const QString trimmed = condition.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("*"))
        return true;
    for (const QString &alternative : trimmed.split(QLatin1Char('^'))) {
        bool all = true;
        for (const QString &term : alternative.split(QLatin1Char('&')))
            if (!MatchesTerm(cellText, ParseTerm(term))) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

std::optional<QString> DateChoiceCondition(const QString &choice, const QDate &today, const DateRangeQuestion &askRange)
{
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
        end = today.addDays(1);
    } else if (choice == QLatin1String("Last Month")) {
        end = QDate(today.year(), today.month(), 1);
        start = end.addMonths(-1);
    } else {
        return std::nullopt;
    }
    const QLocale locale = QLocale::system();
    return QLatin1Char('>') + locale.toString(start, QLocale::ShortFormat) + QStringLiteral(" & <")
        + locale.toString(end, QLocale::ShortFormat);
}

} // namespace gridfilter
