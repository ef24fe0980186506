#include "pages/config/modbusprint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QStringList>
#include <algorithm>

namespace {

// Space a page keeps free at its foot for the footer.
constexpr int kFootRoom = 200;
constexpr int kTitleTop = 205;
constexpr int kBodyFontSize = 10;
// The body font shrinks no further than this to fit the columns on a narrow page.
constexpr int kSmallestFontSize = 6;

const QString kHeadings[6] = {QStringLiteral("Register"), QStringLiteral("Name"),  QStringLiteral("Type"),
                              QStringLiteral("Units"),    QStringLiteral("Value"), QStringLiteral("Permissions")};

class Listing {
public:
    Listing(ListingCanvas &canvas, const ModbusPrintLayout &layout, const ModbusListingTitle &title)
        : c_(canvas), layout_(layout), title_(title)
    {
    }

    void Print(const std::vector<ModbusListingRow> &rows)
    {
        // The body font shrinks until the six columns fit inside the frame.
        int size = kBodyFontSize;
        c_.SetFontSize(size);
        MeasureColumns();
        while (size > kSmallestFontSize && ColumnsRight() > c_.PageWidth() - layout_.leftMargin) {
            c_.SetFontSize(--size);
            MeasureColumns();
        }
        int y = Header();
        for (const ModbusListingRow &row : rows)
            y = row.kind == ModbusListingRow::Item ? ItemRow(y, row) : GroupRow(y, row);
    }

private:
    // One row's fields, each broken into the lines that fit its column.
    struct Fields {
        QStringList lines[6];
        qsizetype count = 1;  // lines of the tallest field
        bool boldFirst = false, allBold = false;
        bool Bold(int i) const { return allBold || (boldFirst && i == 0); }
    };

    int LineHeight() const { return c_.TextHeight(QStringLiteral("X")); }

    // A column is as wide as its letters "n" in the regular body font, so that the rows
    // line up under the headings, and at least as wide as its bold heading.
    void MeasureColumns()
    {
        const int chars[6] = {layout_.registerChars, layout_.nameChars,  layout_.typeChars,
                              layout_.unitsChars,    layout_.valueChars, layout_.permissionChars};
        c_.SetBold(false);
        for (int i = 0; i < 6; ++i)
            widths_[i] = c_.TextWidth(QString(chars[i], QLatin1Char('n')));
        c_.SetBold(true);
        for (int i = 0; i < 6; ++i)
            widths_[i] = std::max(widths_[i], c_.TextWidth(kHeadings[i]));
        c_.SetBold(false);
    }

    // Where the last column ends.
    int ColumnsRight() const
    {
        int x = layout_.leftMargin;
        for (int i = 0; i < 6; ++i)
            x += widths_[i] + (i < 5 ? static_cast<int>(layout_.gap) : 0);
        return x;
    }

    // The text in lines no wider than width, in the current font: broken at blanks, and
    // inside a word only where the word alone is wider.
    QStringList Wrap(const QString &text, int width) const
    {
        QStringList lines;
        QString line;
        for (const QString &word : text.split(QLatin1Char(' '))) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (c_.TextWidth(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            line = word;
            while (line.size() > 1 && c_.TextWidth(line) > width) {
                qsizetype fits = line.size() - 1;
                while (fits > 1 && c_.TextWidth(line.left(fits)) > width)
                    --fits;
                lines << line.left(fits);
                line = line.mid(fits);
            }
        }
        lines << line;
        return lines;
    }

    Fields Layout(const QString (&texts)[6], bool boldFirst, bool allBold)
    {
        Fields f;
        f.boldFirst = boldFirst;
        f.allBold = allBold;
        for (int i = 0; i < 6; ++i) {
            c_.SetBold(f.Bold(i));
            f.lines[i] = Wrap(texts[i], widths_[i]);
            f.count = std::max(f.count, f.lines[i].size());
        }
        c_.SetBold(false);
        return f;
    }

    // Writes the fields from the left margin, each in its column, line under line.
    void Write(int y, const Fields &f)
    {
        int x = layout_.leftMargin;
        for (int i = 0; i < 6; ++i) {
            c_.SetBold(f.Bold(i));
            for (qsizetype k = 0; k < f.lines[i].size(); ++k)
                c_.TextOut(x, y + static_cast<int>(k) * LineHeight(), f.lines[i][k]);
            x += widths_[i] + layout_.gap;
        }
        c_.SetBold(false);
    }

    void Centred(int y, const QString &text)
    {
        const int x = std::max(c_.PageWidth() / 2 - c_.TextWidth(text) / 2, static_cast<int>(layout_.leftMargin));
        c_.TextOut(x, y, text);
    }

    // Footer, title block, column heading and frame; returns where the rows start.
    int Header()
    {
        const int saved = c_.FontSize();
        Centred(c_.PageHeight() - kFootRoom + LineHeight(), QStringLiteral("Page %1").arg(c_.PageNumber()));

        int y = kTitleTop;
        c_.SetFontSize(18);
        Centred(y, QStringLiteral("Modbus Register Listing"));
        y += LineHeight();
        c_.SetFontSize(16);
        Centred(y, title_.tabCaption);
        y += LineHeight();
        c_.SetFontSize(12);
        Centred(y, QStringLiteral("Modbus Mode: ") + title_.modeText + QLatin1Char('\t') + QStringLiteral(" Address: ") +
                       title_.address);
        y += LineHeight();
        c_.SetFontSize(saved);
        y += LineHeight();

        Write(y, Layout(kHeadings, false, true));
        y += LineHeight();

        const int m = layout_.leftMargin;
        c_.FrameRect(m - 20, m - 20, c_.PageWidth() - m + 20, c_.PageHeight() - m + 20);
        c_.HorizontalLine(m - 20, c_.PageWidth() - m + 20, y);
        return y + LineHeight();
    }

    int NewPageIfBelow(int y, int linesNeeded)
    {
        if (c_.PageHeight() - kFootRoom - linesNeeded * LineHeight() < y) {
            c_.NewPage();
            return Header();
        }
        return y;
    }

    // A name longer than its column goes on as many lines as it needs, so it never runs
    // into the next column; the row is moved to a new page whole.
    int ItemRow(int y, const ModbusListingRow &row)
    {
        const QString texts[6] = {row.registerText, row.name, row.type, QString(), row.value, row.permission};
        const Fields fields = Layout(texts, true, false);
        y = NewPageIfBelow(y, static_cast<int>(fields.count));
        Write(y, fields);
        return y + static_cast<int>(fields.count) * LineHeight();
    }

    // A group heading keeps room for two rows after it, so it never ends a page alone.
    int GroupRow(int y, const ModbusListingRow &row)
    {
        y = NewPageIfBelow(y, 3);
        y += LineHeight();
        const int saved = c_.FontSize();
        c_.SetBold(true);
        if (row.kind == ModbusListingRow::Group) {
            c_.SetFontSize(14);
            c_.TextOut(layout_.leftMargin, y, row.caption);
        } else {
            Centred(y, QStringLiteral("----- ") + row.caption + QStringLiteral(" -----"));
        }
        c_.SetFontSize(saved);
        c_.SetBold(false);
        return y + 2 * LineHeight();
    }

    ListingCanvas &c_;
    const ModbusPrintLayout &layout_;
    const ModbusListingTitle &title_;
    int widths_[6] = {};
};

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine;

} // namespace

void PrintModbusListing(ListingCanvas &canvas, const ModbusPrintLayout &layout, const ModbusListingTitle &title,
                        const std::vector<ModbusListingRow> &rows)
{
    Listing(canvas, layout, title).Print(rows);
}

PainterCanvas::PainterCanvas(QPainter &painter, QPaintDevice &device, std::function<void()> newPage)
    : painter_(painter), device_(device), newPage_(std::move(newPage))
{
    painter_.setPen(QPen(Qt::black));
    // Letters without ligatures: a PDF of the listing then holds "fl" as two letters, and a
    // search for "float" finds it (a ligature glyph stands for the one character U+FB02).
    QFont font = painter_.font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter_.setFont(font);
}

int PainterCanvas::PageWidth() const
{
    return device_.width();
}

int PainterCanvas::PageHeight() const
{
    return device_.height();
}

int PainterCanvas::FontSize() const
{
    return painter_.font().pointSize();
}

void PainterCanvas::SetFontSize(int points)
{
    QFont font = painter_.font();
    font.setPointSize(points);
    painter_.setFont(font);
}

void PainterCanvas::SetBold(bool bold)
{
    QFont font = painter_.font();
    font.setBold(bold);
    painter_.setFont(font);
}

int PainterCanvas::TextWidth(const QString &text) const
{
    return painter_.fontMetrics().boundingRect(QRect(), kTextFlags, text).width();
}

int PainterCanvas::TextHeight(const QString &text) const
{
    return painter_.fontMetrics().boundingRect(QRect(), kTextFlags, text).height();
}

void PainterCanvas::TextOut(int x, int y, const QString &text)
{
    painter_.drawText(QRect(x, y, device_.width(), TextHeight(text)), kTextFlags | Qt::TextDontClip, text);
}

void PainterCanvas::FrameRect(int left, int top, int right, int bottom)
{
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void PainterCanvas::HorizontalLine(int x1, int x2, int y)
{
    painter_.drawLine(x1, y, x2, y);
}

void PainterCanvas::NewPage()
{
    if (newPage_)
        newPage_();
    ++page_;
}

bool PrintModbusListing(QPrinter &printer, const ModbusListingTitle &title, const std::vector<ModbusListingRow> &rows)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PainterCanvas canvas(painter, printer, [&printer] { printer.newPage(); });
    PrintModbusListing(canvas, ModbusPrintLayout{}, title, rows);
    return painter.end();
}
