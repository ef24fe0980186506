// The Modbus register listing: title block, column heading, group and item rows, page
// breaks and footers on a canvas with fixed metrics; then the same listing through a real
// printer into a PDF file and onto an image.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "support/grab.h"
#include "support/pythonreader.h"
#include "pages/config/modbusprint.h"

namespace {

// Text height 4 units per point, text width 2 units per point and character.
class RecordingCanvas : public ListingCanvas {
public:
    struct Text {
        int page, x, y, size;
        bool bold;
        QString text;
    };
    int width = 4000, height = 3000;
    std::vector<Text> texts;
    int frames = 0;

    int PageWidth() const override { return width; }
    int PageHeight() const override { return height; }
    int PageNumber() const override { return page_; }
    int FontSize() const override { return size_; }
    void SetFontSize(int points) override { size_ = points; }
    void SetBold(bool bold) override { bold_ = bold; }
    int TextWidth(const QString &text) const override { return static_cast<int>(text.size()) * size_ * 2; }
    int TextHeight(const QString &) const override { return size_ * 4; }
    void TextOut(int x, int y, const QString &text) override { texts.push_back({page_, x, y, size_, bold_, text}); }
    void FrameRect(int, int, int, int) override { ++frames; }
    void HorizontalLine(int, int, int) override {}
    void NewPage() override { ++page_; }

    const Text *Find(const QString &text) const
    {
        for (const Text &t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

private:
    int page_ = 1, size_ = 12;
    bool bold_ = false;
};

const ModbusListingTitle kTitle{QStringLiteral("Modbus "), QStringLiteral("MODICON32"), QStringLiteral("7")};

ModbusListingRow Group(const QString &caption, ModbusListingRow::Kind kind = ModbusListingRow::Group)
{
    ModbusListingRow row;
    row.kind = kind;
    row.caption = caption;
    return row;
}

ModbusListingRow Item(int n)
{
    ModbusListingRow row;
    row.registerText = QString::number(30001 + n);
    row.name = QStringLiteral("Point %1").arg(n);
    row.type = QStringLiteral("float");
    row.value = QStringLiteral("1.5");
    row.permission = QStringLiteral("Read Only");
    return row;
}

TEST(ModbusListing, TitleBlockHeadingAndRowsStandWhereTheLayoutPutsThem)
{
    RecordingCanvas canvas;
    PrintModbusListing(canvas, ModbusPrintLayout{}, kTitle,
                       {Group("Input Register (1)"), Group("Input Register Short (1)", ModbusListingRow::Subgroup),
                        Item(0)});
    using T = RecordingCanvas::Text;
    auto expect = [&](const QString &text, int x, int y, int size, bool bold) {
        const T *t = canvas.Find(text);
        ASSERT_TRUE(t) << text.toStdString();
        EXPECT_EQ((std::vector<int>{t->x, t->y, t->size, t->bold}), (std::vector<int>{x, y, size, bold}))
            << text.toStdString();
    };
    // Body size 10 (line 40): footer at the page foot, centred.
    expect("Page 1", 2000 - 6 * 20 / 2, 3000 - 200 + 40, 10, false);
    expect("Modbus Register Listing", 2000 - 23 * 36 / 2, 205, 18, false);                 // line 72
    expect("Modbus ", 2000 - 7 * 32 / 2, 277, 16, false);                                // line 64
    expect("Modbus Mode: MODICON32\t Address: 7", 2000 - 34 * 24 / 2, 341, 12, false);  // line 48
    // Headings at 389 + 40, each column n characters wide plus the gap of 20.
    expect("Register", 40, 429, 10, true);
    expect("Name", 40 + 8 * 20 + 20, 429, 10, true);
    const int permissionsX = 40 + (8 + 25 + 15 + 15 + 15) * 20 + 5 * 20;
    expect("Permissions", permissionsX, 429, 10, true);
    // Rows start two lines below the heading; a group row leaves a line above and two below.
    expect("Input Register (1)", 40, 549, 14, true);
    expect("----- Input Register Short (1) -----", 2000 - 36 * 20 / 2, 669, 10, true);
    expect("30001", 40, 749, 10, true);
    expect("Point 0", 220, 749, 10, false);
    expect("Read Only", permissionsX, 749, 10, false);
    EXPECT_EQ(canvas.frames, 1);
}

TEST(ModbusListing, PageBreaksKeepTheFootRoomAndNeverStrandAGroupHeading)
{
    // Rows start at 509; after one group row the items start at 629, one every 40 units.
    RecordingCanvas canvas;
    canvas.height = 2869;  // an item fits while y <= 2869 - 240 = 2629: items 0 to 50
    std::vector<ModbusListingRow> rows{Group("Coils (60)")};
    for (int i = 0; i < 60; ++i)
        rows.push_back(Item(i));
    PrintModbusListing(canvas, ModbusPrintLayout{}, kTitle, rows);
    EXPECT_EQ(canvas.Find("Point 50")->page, 1);
    EXPECT_EQ(canvas.Find("Point 50")->y, 2629);
    EXPECT_EQ(canvas.Find("Point 51")->page, 2);
    EXPECT_EQ(canvas.Find("Point 51")->y, 509);
    // Every page repeats the title block and carries its own number.
    EXPECT_EQ(canvas.Find("Page 2")->page, 2);
    EXPECT_EQ(canvas.frames, 2);

    // A group heading needs three lines: at y = 2589 an item would still fit, a heading not.
    RecordingCanvas second;
    second.height = 2869;
    rows.assign({Group("Coils (49)")});
    for (int i = 0; i < 49; ++i)
        rows.push_back(Item(i));
    rows.push_back(Group("Input Status (0)"));
    PrintModbusListing(second, ModbusPrintLayout{}, kTitle, rows);
    EXPECT_EQ(second.Find("Point 48")->y, 2549);
    EXPECT_EQ(second.Find("Input Status (0)")->page, 2);
    EXPECT_EQ(second.Find("Input Status (0)")->y, 549);
}

TEST(ModbusListing, LongNamesWrapInTheirColumnAndColumnsShrinkToFitThePage)
{
    // Name column: 25 characters of 20 units from x = 220; Type starts at 740.
    RecordingCanvas canvas;
    ModbusListingRow longName = Item(0);
    longName.name = QStringLiteral("Stream 1 Normal Run Deviation Alarm Limit High");
    PrintModbusListing(canvas, ModbusPrintLayout{}, kTitle, {longName, Item(1)});
    QStringList nameLines;
    for (const RecordingCanvas::Text &t : canvas.texts)
        if (t.x == 220 && t.y >= 509 && t.y < canvas.Find("Point 1")->y) {
            EXPECT_LE(t.x + t.text.size() * 20, 720) << t.text.toStdString();
            nameLines << t.text;
        }
    EXPECT_EQ(nameLines, (QStringList{"Stream 1 Normal Run", "Deviation Alarm Limit", "High"}));
    EXPECT_EQ(canvas.Find("Point 1")->y, 509 + 3 * 40);
    // A word wider than the column is broken where it must be.
    RecordingCanvas word;
    longName.name = QString(30, QLatin1Char('W'));
    PrintModbusListing(word, ModbusPrintLayout{}, kTitle, {longName});
    EXPECT_TRUE(word.Find(QString(25, QLatin1Char('W'))));
    EXPECT_TRUE(word.Find(QString(5, QLatin1Char('W'))));

    // 90 characters and five gaps need 1940 units: on a page 1500 wide the body font
    // shrinks until the last heading ends inside the frame.
    RecordingCanvas narrow;
    narrow.width = 1500;
    PrintModbusListing(narrow, ModbusPrintLayout{}, kTitle, {Item(0)});
    const RecordingCanvas::Text *permissions = narrow.Find("Permissions");
    ASSERT_TRUE(permissions);
    EXPECT_LT(permissions->size, 10);
    EXPECT_LE(permissions->x + 12 * 2 * permissions->size, 1500 - 40);
    EXPECT_EQ(narrow.Find("Read Only")->size, permissions->size);
}

// The real fonts at printer resolution: every field stays inside its column and the
// headings inside the frame, on the image.
TEST(ModbusListing, AtPrinterResolutionNothingOverprintsOrLeavesTheFrame)
{
    // What was written where, measured by the painter's own fonts.
    class MeasuringCanvas : public PainterCanvas {
    public:
        using PainterCanvas::PainterCanvas;
        struct Text {
            int x, y, right;
            QString text;
        };
        std::vector<Text> texts;
        void TextOut(int x, int y, const QString &text) override
        {
            texts.push_back({x, y, x + TextWidth(text), text});
            PainterCanvas::TextOut(x, y, text);
        }
    };
    // A Letter page at 300 dots per inch inside the printer's margins.
    QImage image(2400, 3150, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    std::vector<ModbusListingRow> rows{Group("Input Register (4)")};
    const char *names[] = {"Stream 1 Normal Run Deviation Alarm Limit High", "Stream 2 Calibration Run Alarm 1",
                           "Sensor Temperature", "Analyzer Total Sulphur Concentration Stream 1 Average"};
    for (int i = 0; i < 4; ++i) {
        rows.push_back(Item(i));
        rows.back().name = QString::fromLatin1(names[i]);
        rows.back().type = QStringLiteral("Floating Point Register");
    }
    QPainter painter(&image);
    MeasuringCanvas canvas(painter, image);
    PrintModbusListing(canvas, ModbusPrintLayout{}, kTitle, rows);
    painter.end();
    image.save(testsupport::ShotsFolder() + "/modbus_listing_300dpi.png");

    // The headings give the columns' left edges.
    std::vector<int> columns;
    for (const char *heading : {"Register", "Name", "Type", "Units", "Value", "Permissions"})
        for (const auto &t : canvas.texts)
            if (t.text == QLatin1String(heading)) {
                columns.push_back(t.x);
                break;
            }
    ASSERT_EQ(columns.size(), 6u);
    const int frameRight = image.width() - 40 + 20;
    for (const auto &t : canvas.texts) {
        EXPECT_LT(t.right, frameRight) << t.text.toStdString();
        // A field of an item row ends before the next column begins.
        const auto next = std::upper_bound(columns.begin(), columns.end(), t.x);
        const bool field = std::find(columns.begin(), columns.end(), t.x) != columns.end()
                           && t.text != QLatin1String("Input Register (4)");
        if (field && next != columns.end()) {
            EXPECT_LE(t.right, *next) << t.text.toStdString();
        }
    }
    // On the image: no ink right of the frame.
    for (int y = 0; y < image.height(); ++y)
        for (int x = frameRight + 2; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(ModbusListing, PrintsToAPdfFileAndAnImage)
{
    std::vector<ModbusListingRow> rows{Group("Output \"Coils\" Status (0)"), Group("Input Status (0)"),
                                       Group("Input Register (150)"),
                                       Group("Input Register Short (150)", ModbusListingRow::Subgroup)};
    for (int i = 0; i < 150; ++i)
        rows.push_back(Item(i));

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(600);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("listing.pdf"));
    ASSERT_TRUE(PrintModbusListing(printer, kTitle, rows));
    QFile pdf(dir.filePath("listing.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const auto pages = QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    EXPECT_GE(pages, 3);
    // The text is drawn without ligatures, so a search for "float" in the file finds the
    // items' type: the PDF's text holds "f" and "l", never the ligature U+FB02.
    const testsupport::PythonRead text = testsupport::ReadPdfCharactersWithPython(dir.filePath("listing.pdf"));
    ASSERT_TRUE(text.error.isEmpty()) << text.error.toStdString();
    QString characters;
    for (const QJsonValue &c : text.rows)
        characters += c.toString();
    EXPECT_TRUE(characters.contains(u'f') && characters.contains(u'l')) << characters.toStdString();
    for (char16_t ligature = 0xFB00; ligature <= 0xFB06; ++ligature)
        EXPECT_FALSE(characters.contains(QChar(ligature))) << characters.toStdString();

    // The first page on an image, for a look.
    QImage image(1700, 2200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterCanvas canvas(painter, image);
    rows.resize(40);
    PrintModbusListing(canvas, ModbusPrintLayout{}, kTitle, rows);
    painter.end();
    EXPECT_TRUE(image.save(testsupport::ShotsFolder() + "/modbus_listing.png"));
}

} // namespace
