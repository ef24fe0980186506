#pragma once
// The Modbus register listing: a paged report of the map as the Modbus page shows it, with
// a title block and column heading on every page, a heading row per register group and one
// row per mapped point. It draws on a canvas so that the layout can be checked without a
// printer; the program's canvas paints on a QPrinter.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;

// One row of the listing, in tree order.
struct ModbusListingRow {
    enum Kind { Group, Subgroup, Item };
    Kind kind = Item;
    QString caption;  // group and subgroup: the caption with its count, e.g. "Coils (3)"
    QString registerText, name, type, value, permission;  // item rows
};

// What the listing draws on. Positions and sizes are device units of the printer.
class ListingCanvas {
public:
    virtual ~ListingCanvas() = default;
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    // Number of the page being drawn, from 1.
    virtual int PageNumber() const = 0;
    virtual int FontSize() const = 0;
    virtual void SetFontSize(int points) = 0;
    virtual void SetBold(bool bold) = 0;
    virtual int TextWidth(const QString &text) const = 0;
    virtual int TextHeight(const QString &text) const = 0;
    // Draws text with its top left corner at (x, y).
    virtual void TextOut(int x, int y, const QString &text) = 0;
    // An unfilled rectangle and a horizontal line, in black.
    virtual void FrameRect(int left, int top, int right, int bottom) = 0;
    virtual void HorizontalLine(int x1, int x2, int y) = 0;
    virtual void NewPage() = 0;
};

// Column widths in characters, the gap after each column and the left margin (device units).
struct ModbusPrintLayout {
    std::uint16_t registerChars = 8;
    std::uint16_t nameChars = 25;
    std::uint16_t typeChars = 15;
    std::uint16_t unitsChars = 15;
    std::uint16_t valueChars = 15;
    std::uint16_t permissionChars = 12;
    std::int32_t gap = 20;
    std::int32_t leftMargin = 40;
};

struct ModbusListingTitle {
    QString tabCaption;  // caption of the tab hosting the page ("Modbus ")
    QString modeText;    // "ENRON", "MODICON16" or "MODICON32"
    QString address;     // text of the address edit
};

// Prints the whole listing on the canvas (the job is begun and ended by the caller).
void PrintModbusListing(ListingCanvas &canvas, const ModbusPrintLayout &layout, const ModbusListingTitle &title,
                        const std::vector<ModbusListingRow> &rows);

// A painter's canvas: on a printer that has begun its job, or on an image for a preview;
// newPage starts the next page (nothing when empty).
class PainterCanvas : public ListingCanvas {
public:
    PainterCanvas(QPainter &painter, QPaintDevice &device, std::function<void()> newPage = {});
    int PageWidth() const override;
    int PageHeight() const override;
    int PageNumber() const override { return page_; }
    int FontSize() const override;
    void SetFontSize(int points) override;
    void SetBold(bool bold) override;
    int TextWidth(const QString &text) const override;
    int TextHeight(const QString &text) const override;
    void TextOut(int x, int y, const QString &text) override;
    void FrameRect(int left, int top, int right, int bottom) override;
    void HorizontalLine(int x1, int x2, int y) override;
    void NewPage() override;

private:
    QPainter &painter_;
    QPaintDevice &device_;
    std::function<void()> newPage_;
    int page_ = 1;
};

// Prints the listing on a printer that is set up but has not begun a job; false when the
// job could not be begun (no output written).
bool PrintModbusListing(QPrinter &printer, const ModbusListingTitle &title, const std::vector<ModbusListingRow> &rows);
