#include "pages/config/modbusprint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>

namespace {

// Space a page keeps free at its foot for the footer.
constexpr int kFootRoom = 200;
constexpr int kTitleTop = 205;
constexpr int kBodyFontSize = 10;

class Listing {
public:
    Listing(ListingCanvas &canvas, const ModbusPrintLayout &layout, const ModbusListingTitle &title)
        : c_(canvas), layout_(layout), title_(title)
    {
    }

    void Print(const std::vector<ModbusListingRow> &rows)
    {
        c_.SetFontSize(kBodyFontSize);
        // Columns are measured once in the regular body font, so that the bold headings and
        // the rows below them line up.
        c_.SetBold(false);
        const int chars[6] = {layout_.registerChars, layout_.nameChars,  layout_.typeChars,
                              layout_.unitsChars,    layout_.valueChars, layout_.permissionChars};
        for (int i = 0; i < 6; ++i)
            widths_[i] = c_.TextWidth(QString(chars[i], QLatin1Char('n')));
        int y = Header();
        for (const ModbusListingRow &row : rows)
            y = row.kind == ModbusListingRow::Item ? ItemRow(y, row) : GroupRow(y, row);
    }

private:
    int LineHeight() const { return c_.TextHeight(QStringLiteral("X")); }

    void Centred(int y, const QString &text)
    {
        const int x = std::max(c_.PageWidth() / 2 - c_.TextWidth(text) / 2, static_cast<int>(layout_.leftMargin));
        c_.TextOut(x, y, text);
    }

    // Writes the fields from the left margin, each in its column.
    void Columns(int y, const QString (&fields)[6], bool boldFirst)
    {
        int x = layout_.leftMargin;
        for (int i = 0; i < 6; ++i) {
            if (boldFirst)
                c_.SetBold(i == 0);
            c_.TextOut(x, y, fields[i]);
            x += widths_[i] + layout_.gap;
        }
        c_.SetBold(false);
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

        c_.SetBold(true);
        const QString headings[6] = {QStringLiteral("Register"), QStringLiteral("Name"),  QStringLiteral("Type"),
                                     QStringLiteral("Units"),    QStringLiteral("Value"), QStringLiteral("Permissions")};
        Columns(y, headings, false);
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

    int ItemRow(int y, const ModbusListingRow &row)
    {
        y = NewPageIfBelow(y, 1);
        const QString fields[6] = {row.registerText, row.name, row.type, QString(), row.value, row.permission};
        Columns(y, fields, true);
        return y + LineHeight();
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
