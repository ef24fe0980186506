// The archive page's chart: graphing a selected column, its statistics, the zoom history
// and the colours kept in the settings.
#include <QAction>
#include <QImage>
#include <QTest>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

#include <climits>

#include "controls/Kzoominfo.h"
#include "logs/archivechart.h"
#include "platform/settings.h"
#include "shell/advcolumngrid.h"
#include "tests/logs/archive_fixture.h"
#include "tests/support/grab.h"

namespace {

// Checks the mean and deviation routine by itself, then follows numbers from stored records to the
// drawn chart. The fixture's Graph writes records into log 0, shows the log, reports a column
// selection to the page and clicks the graph button; the page fills the chart's series and the
// Foot text from the selected rows. Zoom tests read the axes together with the zoom level, and
// picture tests look for coloured pixels. Tests that turn values into pixels give the page or
// chart a size first, because positions depend on the layout.
TEST(CalcMeanStdDev, OnePassSampleStatistics)
{
    struct Case {
        std::vector<double> values;
        double mean, sd;
    };
    // The deviation divides by n - 1: for -1, 1, -1, 1 the squares sum to 4, and the root of 4 / 3
    // is 1.1547.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5, 3.0276503540974917},
        {{-1, 1, -1, 1}, 0, 1.1547005383792515},
        {{42}, 42, 0},  // one value has no deviation
        {{}, 0, 0},
    };
    for (const Case &c : cases) {
        // The outputs start at -1 so that the empty list, which expects two zeros, shows whether
        // both are written.
        double mean = -1, sd = -1;
        CalcMeanStdDev(c.values, static_cast<int>(c.values.size()), mean, sd);
        EXPECT_NEAR(mean, c.mean, 1e-12);
        EXPECT_NEAR(sd, c.sd, 1e-12);
    }
}

// Keeps one log with one value column, so a test states its data as a list of texts. Graph may be
// called again within a test: it reconfigures the log and empties the store before filling it.
class ArchiveChartTest : public ArchiveFixture {
protected:
    // Log 0 with one point whose rows hold the given texts (and no others); rows top..bottom
    // selected in value column 0 and graphed.
    void Graph(const std::vector<std::string> &texts, int top = 1, int bottom = -1)
    {
        Configure(0, {29});
        store->Clear();
        for (size_t i = 0; i < texts.size(); ++i) {
            auto record = std::make_unique<ALOGPOINTRECORD>();
            record->Time = platform::EncodeDateTime(2026, 12, 14, 10) + double(i) / 24;
            record->Values[0] = texts[i];
            store->AppendRecord(std::move(record));
        }
        store->RebuildLogLists();
        page->edtDispRange->setText("1000");
        page->ShowArchive(0);
        KAdvColumnGrid *grid = page->gridArchive;
        grid->setCurrentIndex(grid->model()->index(0, TfraArchiveViewer::kFirstValueColumn));
        // Rows in a selection count from 1, below the title row, while the model index above
        // counts from 0. A negative bottom stands for the last row, which is texts.size().
        page->gridArchiveSelectionChanged(TfraArchiveViewer::kFirstValueColumn, top,
                                          TfraArchiveViewer::kFirstValueColumn, bottom < 0 ? int(texts.size()) : bottom);
        page->btnGraphSelColClick();
    }
    // Values 0, 5, ..., 100 graphed on a shown page.
    TArchiveChart *ShowRamp()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < 21; ++i)
            texts.push_back(std::to_string(i * 5));
        Graph(texts);
        page->resize(800, 500);
        page->show();
        // Lets the resize and show events run, so the plot area has its size before a caller maps
        // values to pixels.
        QCoreApplication::processEvents();
        return page->chartArchive;
    }
    double LineY(QLineSeries *series) const { return series->points().value(0).y(); }
};

TEST_F(ArchiveChartTest, StatisticsOfTheSelectedRowsInTheFoot)
{
    Graph({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(page->Foot, "Samples: 10     Average: 5.50000     Standard Deviation: 3.02765     %RSD: 55.04819%");
    // The lines stand at the mean minus and plus one deviation, 5.5 - 3.02765 and 5.5 + 3.02765,
    // and the third at the %RSD, 3.02765 / 5.5 * 100.
    EXPECT_NEAR(LineY(page->chartArchive->Series3), 2.47235, 1e-5);
    EXPECT_NEAR(LineY(page->chartArchive->Series4), 8.52765, 1e-5);
    EXPECT_NEAR(LineY(page->chartArchive->Series5), 55.04819, 1e-5);
    EXPECT_EQ(page->chartArchive->Series1->count(), 10);
    // x is the row's sequence number, counted from 1.
    EXPECT_EQ(page->chartArchive->Series1->at(0), QPointF(1, 1));
    EXPECT_EQ(page->pcViewer->currentWidget(), page->tsGraph);
    EXPECT_FALSE(page->btnGraphSelCol->isEnabled());
    EXPECT_TRUE(page->chartArchive->Chart()->title().startsWith("Archive: "));
}

// The mean's value shows whole inside the plot, at any zoom, and not while its line is out
// of sight.
TEST_F(ArchiveChartTest, TheMeanLabelShowsWholeInsideThePlot)
{
    TArchiveChart *chart = ShowRamp();  // mean 50 over x 1 to 21
    struct Case {
        const char *what;
        double x0, x1, y0, y1;
        bool shown;
    };
    // With the mean line on the plot's top or bottom edge, one side of it has no room for a label,
    // so these two cases show whether the label still finds a place inside.
    const Case cases[] = {
        {"every point", 1, 21, 0, 100, true},
        {"the middle", 8, 12, 30, 70, true},
        {"the line at the top", 1, 21, 0, 50, true},
        {"the line at the bottom", 1, 21, 50, 100, true},
        {"above the line", 1, 21, 60, 100, false},
    };
    for (const Case &c : cases) {
        chart->ZoomTo(c.x0, c.x1, c.y0, c.y1);
        QCoreApplication::processEvents();
        const QGraphicsSimpleTextItem *label = chart->MeanLabel();
        EXPECT_EQ(label->isVisible(), c.shown) << c.what;
        if (!c.shown)
            continue;
        EXPECT_EQ(label->text(), QStringLiteral("50")) << c.what;
        // Both rectangles have to be in scene coordinates; plotArea is in the chart's own.
        const QRectF plot = chart->Chart()->mapRectToScene(chart->Chart()->plotArea());
        EXPECT_TRUE(plot.contains(label->sceneBoundingRect()))
            << c.what << ": " << label->sceneBoundingRect().x() << "," << label->sceneBoundingRect().y();
    }
}

TEST_F(ArchiveChartTest, TheFootDescribesTheRowsThatHoldANumber)
{
    struct Case {
        const char *what;
        std::vector<std::string> texts;
        int points;
        const char *foot;
    };
    // The first case would divide by a mean of 0. In the second, the nearest float to 123456.789
    // is 123456.7890625, hence the last digits. The third uses 1 and 3 alone: mean 2, deviation
    // the root of 2, 70.71068% of the mean.
    const Case cases[] = {
        {"a zero mean gives a zero %RSD", {"-1", "1", "-1", "1"}, 4,
         "Samples: 4     Average: 0.00000     Standard Deviation: 1.15470     %RSD: 0.00000%"},
        {"values are held in single precision", {"123456.789", "123456.789"}, 2,
         "Samples: 2     Average: 123456.78906     Standard Deviation: 0.00000     %RSD: 0.00000%"},
        {"rows without a number are left out", {"1", "", "3", "x"}, 2,
         "Samples: 2     Average: 2.00000     Standard Deviation: 1.41421     %RSD: 70.71068%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Graph(c.texts);
        EXPECT_EQ(page->Foot.toStdString(), c.foot);
        EXPECT_EQ(page->chartArchive->Series1->count(), c.points);
    }
}

TEST_F(ArchiveChartTest, MarkersOnlyForAtMost51Rows)
{
    std::vector<std::string> texts(52, "1");
    // Rows 1 to 51 lie on the limit; the second selection over the same records adds one row and
    // loses the markers.
    Graph(texts, 1, 51);
    EXPECT_TRUE(page->chartArchive->Series1->pointsVisible());
    page->gridArchiveSelectionChanged(3, 1, 3, 52);
    page->btnGraphSelColClick();
    EXPECT_FALSE(page->chartArchive->Series1->pointsVisible());
}

TEST_F(ArchiveChartTest, ZoomClicksHalveTheRangesAndRightClicksStepBack)
{
    TArchiveChart *chart = ShowRamp();
    // These ranges put the point (20, 100) in the exact middle, so a zoom about it halves them to
    // 20 and 100.
    chart->SetAxes(0, 40, 0, 200);
    // Mapped after SetAxes, since the pixel of a value moves with the axes. The result is a whole
    // pixel, which is why the ranges below are compared with a tolerance.
    const QPoint middle = chart->mapFromScene(chart->Chart()->mapToPosition(QPointF(20, 100), chart->Series1));
    // setChecked does not send a click, so the handler is called by hand.
    page->tbtnZoomMode->setChecked(true);
    page->tbtnZoomModeClick();

    page->chartArchiveMouseDown(Qt::LeftButton, Qt::NoModifier, middle);
    // The level is the index of the latest zoom kept: 0 after one zoom, -1 with none.
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 0);
    EXPECT_NEAR(chart->BottomAxis->max() - chart->BottomAxis->min(), 20, 0.5);
    EXPECT_NEAR(chart->LeftAxis->max() - chart->LeftAxis->min(), 100, 2);
    const double firstMin = chart->BottomAxis->min();
    EXPECT_TRUE(page->mnuUndoLastZoom->isVisible());

    page->chartArchiveMouseDown(Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 1);
    EXPECT_NEAR(chart->BottomAxis->max() - chart->BottomAxis->min(), 10, 0.5);

    page->chartArchiveMouseDown(Qt::RightButton, Qt::NoModifier, middle);
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 0);
    EXPECT_NEAR(chart->BottomAxis->min(), firstMin, 1e-3);

    // Undoing the last zoom goes to the whole graph and not to the axes set at the start, 0 to 40.
    page->chartArchiveMouseDown(Qt::RightButton, Qt::NoModifier, middle);
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), -1);
    EXPECT_FALSE(page->mnuUndoLastZoom->isVisible());
    EXPECT_FALSE(page->tbtnFullGraph->isEnabled());
    EXPECT_NEAR(chart->BottomAxis->min(), 1, 1e-9);  // entire graph: Seq 1 to 21
    EXPECT_NEAR(chart->BottomAxis->max(), 21, 1e-9);
}

TEST_F(ArchiveChartTest, RightClickOpensTheMenuUnlessThePressPanned)
{
    Graph({"1", "2", "3", "4", "5"});
    page->resize(800, 500);
    page->show();
    QCoreApplication::processEvents();
    const QPoint at(300, 200);
    page->chartArchiveMouseDown(Qt::RightButton, Qt::NoModifier, at);
    page->chartArchiveMouseUp(Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(page->popArchGraph->isVisible());
    page->popArchGraph->hide();

    page->chartArchiveMouseDown(Qt::RightButton, Qt::NoModifier, at);
    // The release comes at the same pixel as the press, so the moved plot alone tells that the
    // button was used to pan.
    page->chartArchive->Chart()->scroll(-30, 10);  // the drag panned
    page->chartArchiveMouseUp(Qt::RightButton, Qt::NoModifier, at);
    EXPECT_FALSE(page->popArchGraph->isVisible());
}

TEST_F(ArchiveChartTest, AutoScaleFitsTheVisibleValuesWithAMargin)
{
    Graph({"10", "20", "30", "40", "50"});
    // Just x 2 to 4 is in view, so the fit takes 20 to 40 and leaves out 10 and 50; the margin is
    // 1.2 at either end.
    page->chartArchive->SetAxes(2, 4, -100, 100);
    page->tbtnAutoScaleClick();
    EXPECT_NEAR(page->chartArchive->LeftAxis->min(), 20 - 1.2, 1e-4);
    EXPECT_NEAR(page->chartArchive->LeftAxis->max(), 40 + 1.2, 1e-4);
    // Fitting counts as one zoom in the history.
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 0);
}

TEST_F(ArchiveChartTest, ManualScaleAndItsCancel)
{
    Graph({"1", "2", "3"});
    // Answers in place of the scale dialog: the limits go back through the references, and false
    // means cancel.
    page->AskScale = [](double &lo, double &hi) { lo = -5; hi = 50; return true; };
    page->mnuManualClick();
    EXPECT_EQ(page->chartArchive->LeftAxis->min(), -5);
    EXPECT_EQ(page->chartArchive->LeftAxis->max(), 50);
    page->AskScale = [](double &, double &) { return false; };
    page->mnuManualClick();
    EXPECT_EQ(page->chartArchive->LeftAxis->max(), 50);
}

TEST_F(ArchiveChartTest, ColoursAreWrittenToTheSettings)
{
    page->AskColor = [](const QColor &) { return std::optional(QColor(0x11, 0x22, 0x33)); };
    page->mnuSetDataTraceColorClick();
    EXPECT_EQ(page->chartArchive->Series1->color(), QColor(0x11, 0x22, 0x33));
    // The setting keeps red in the lowest byte, so 0x11, 0x22, 0x33 is stored as 0x332211.
    EXPECT_EQ(platform::RegistryIni("Veltranix").ReadInteger("ArchiveChart", "TraceColorData"), 0x332211);
    page->AskColor = [](const QColor &) { return std::optional<QColor>(); };
    page->mnuSetStatsTraceColorClick();
    EXPECT_FALSE(platform::RegistryIni("Veltranix").ValueExists("ArchiveChart", "TraceColorStats"));

    page->mnuResetDefaultsClick();
    platform::RegistryIni ini("Veltranix");
    // After a reset the defaults are written out and not removed; 255 has the low byte alone set,
    // which is red.
    EXPECT_EQ(ini.ReadString("ArchiveChart", "TraceColorData"), "255");
    EXPECT_EQ(ini.ReadString("ArchiveChart", "TraceColorStats"), "16711680");
    EXPECT_EQ(ini.ReadString("ArchiveChart", "BackgroundColor"), "536870912");
    EXPECT_EQ(page->chartArchive->Series1->color(), QColor(Qt::red));
}

TEST_F(ArchiveChartTest, PrintsTheChartIntoAPdfInTheTickedOrientation)
{
    Graph({"1", "3", "2", "5"});
    const QString path = Path("chart.pdf");
    page->ChoosePrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    page->mnuLandscape->setChecked(true);
    page->mnuPrintChartClick();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A landscape A4 or Letter page is wider than high.
    const QRegularExpressionMatch box = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])").match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
}

TEST_F(ArchiveChartTest, ThePrintoutCarriesTheStatisticsFoot)
{
    Graph({"1", "3", "2", "5"});
    QPicture picture;
    QPainter painter(&picture);
    page->PaintChartPage(painter, QRectF(0, 0, 800, 600));
    painter.end();
    // The picture records its texts as they are drawn.
    const QByteArray utf16(reinterpret_cast<const char *>(page->Foot.utf16()), page->Foot.size() * 2);
    EXPECT_TRUE(page->Foot.startsWith("Samples: 4"));
    // The foot is sought as one run of bytes, so it has to be drawn in a single call.
    EXPECT_TRUE(QByteArray(picture.data(), picture.size()).contains(utf16));
}

// A portrait page painted as the printer gets it: "Fit to Page" fills the page with the
// chart, "Keep Screen Proportion" keeps the screen's wide shape; the statistics line stands
// right under the chart either way.
TEST_F(ArchiveChartTest, FitToPageFillsThePageAndKeepScreenProportionKeepsTheShape)
{
    ShowRamp();
    // A screen shape of two to one, which the kept proportion must carry over to the upright page.
    page->resize(900, 450);
    QCoreApplication::processEvents();
    // Starts turned inside out, so the first row found sets both ends; with no row found the
    // height is negative and cannot pass for a tall trace.
    struct Extent {
        int top = INT_MAX, bottom = -1;
    };
    const auto paint = [&](QAction *sizing, const char *shot) {
        sizing->setChecked(true);
        QImage image(850, 1100, QImage::Format_RGB32);
        // A new QImage has undefined contents; leftover dark or red pixels would be counted below.
        image.fill(Qt::white);
        QPainter painter(&image);
        page->PaintChartPage(painter, QRectF(0, 0, image.width(), image.height()));
        painter.end();
        image.save(testsupport::ShotsFolder() + "/" + shot);
        return image;
    };
    // Rows holding the red data trace, and the lowest row with anything dark on it.
    const auto trace = [](const QImage &image) {
        Extent e;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                    e.top = std::min(e.top, y);
                    e.bottom = std::max(e.bottom, y);
                }
            }
        return e;
    };
    // Scans upwards and stops at the first dark row. Pure red and pure blue have a lightness near
    // 127, above the limit of 100, so the traces are not taken for text.
    const auto lowestText = [](const QImage &image) {
        for (int y = image.height() - 1; y >= 0; --y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 100)
                    return y;
        return -1;
    };
    // On 1100 rows the limits are: the fitted trace taller than 660 and its foot below row 1045;
    // the kept one shorter than 440 with its foot above row 550.
    const QImage fit = paint(page->mnuFitToPage, "archive_chart_print_fit.png");
    const QImage keep = paint(page->mnuKeepProportion, "archive_chart_print_keep.png");
    const Extent fitTrace = trace(fit), keepTrace = trace(keep);
    // The ramp climbs over most of the plot's height.
    EXPECT_GT(fitTrace.bottom - fitTrace.top, fit.height() * 6 / 10);
    EXPECT_LT(keepTrace.bottom - keepTrace.top, keep.height() * 4 / 10);
    // The statistics line: dark text below the chart, at the foot of the page when the
    // chart fills it, right under the wide chart otherwise.
    EXPECT_GT(lowestText(fit), fit.height() * 95 / 100);
    EXPECT_GT(lowestText(keep), keepTrace.bottom);
    EXPECT_LT(lowestText(keep), keep.height() / 2);
}

// The graph as the user sees it: a red mark at every value's place, the blue mean line across
// the plot at the mean, and the statistics under the chart.
TEST_F(ArchiveChartTest, TheGraphShowsEveryValueAndTheMeanWhereTheyBelong)
{
    std::vector<std::string> texts;
    // Steps of 37 modulo 23 scatter the values over 50 to 72, so neighbours differ; the remainders
    // sum to 432, and 50 + 432 / 40 is the mean of 60.8.
    for (int i = 0; i < 40; ++i)
        texts.push_back(std::to_string(50 + (i * 37) % 23));
    Graph(texts);
    page->resize(1000, 700);
    const testsupport::Picture shot(page.get(), QStringLiteral("archive_chart.png"));
    ASSERT_TRUE(shot.Saved());
    EXPECT_TRUE(shot.ShowsText(page->lblFoot, page->Foot));
    EXPECT_TRUE(page->Foot.startsWith("Samples: 40     Average: 60.80000"));

    TArchiveChart *chart = page->chartArchive;
    QWidget *plot = chart->viewport();
    const auto at = [&](QPointF value) { return chart->mapFromScene(chart->Chart()->mapToPosition(value, chart->Series1)); };
    // Whether the picture shows the colour within two pixels of a place (lines and marks are
    // drawn to the nearest pixel, smoothed).
    const auto near = [&](QPoint place, auto colour) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (colour(shot.ColourAt(plot, place + QPoint(dx, dy))))
                    return true;
        return false;
    };
    const auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
    const auto blue = [](const QColor &c) { return c.blue() > 200 && c.red() < 90 && c.green() < 90; };
    for (const QPointF &value : chart->Data())
        EXPECT_TRUE(near(at(value), red)) << "no mark at " << value.x() << ", " << value.y();
    const QRect area = chart->mapFromScene(chart->Chart()->mapToScene(chart->Chart()->plotArea())).boundingRect();
    const int meanRow = at(QPointF(1, 60.8)).y();
    int onTheLine = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        onTheLine += near(QPoint(x, meanRow), blue) ? 1 : 0;
    // A tenth of the columns may miss, since the red trace and marks meet the line in places.
    EXPECT_GT(onTheLine, area.width() * 9 / 10);
}

TEST_F(ArchiveChartTest, AGraphOfAFilteredColumnDescribesOnlyTheRowsShown)
{
    Graph({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    KAdvColumnGrid *grid = page->gridArchive;
    // The first graph took all ten rows; after the filter the shown rows count from 1 to 5, and
    // the selection uses those numbers.
    grid->SetFilter(TfraArchiveViewer::kFirstValueColumn, ">5");
    ASSERT_EQ(grid->ShownRowCount(), 5);
    grid->setCurrentIndex(grid->model()->index(0, TfraArchiveViewer::kFirstValueColumn));
    page->gridArchiveSelectionChanged(TfraArchiveViewer::kFirstValueColumn, 1, TfraArchiveViewer::kFirstValueColumn, 5);
    page->btnGraphSelColClick();
    // 6 to 10: mean 8, sample deviation sqrt(2.5).
    EXPECT_EQ(page->Foot, "Samples: 5     Average: 8.00000     Standard Deviation: 1.58114     %RSD: 19.76424%");
    EXPECT_EQ(page->chartArchive->Data().size(), 5);
    // Points keep the record's own sequence number, 6, and not the row's place in the filtered
    // table.
    EXPECT_EQ(page->chartArchive->Data().first(), QPointF(6, 6));
}

TEST_F(ArchiveChartTest, OneZoomModeClickRecordsOneZoom)
{
    TArchiveChart *chart = ShowRamp();
    // Real mouse events pass through the widgets' own connections, where one click could reach the
    // handlers twice; a double record would read as level 1 after the first click.
    QTest::mouseClick(page->tbtnZoomMode, Qt::LeftButton);
    ASSERT_TRUE(page->zoomMode);
    const QPoint middle = chart->mapFromScene(chart->Chart()->mapToPosition(QPointF(11, 50), chart->Series1));
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 0);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 1);
    QTest::mouseClick(chart->viewport(), Qt::RightButton, {}, middle);
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 0);
    // A hand that moves while clicking still makes one zoom.
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseMove(chart->viewport(), middle + QPoint(20, 15));
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, middle + QPoint(20, 15));
    EXPECT_EQ(page->ZoomInfo->GetZoomLevel(), 1);
}

TEST_F(ArchiveChartTest, HalfAMillionPointsDrawTwoPerPixelColumnWithEveryExtremeKept)
{
    TArchiveChart chart;
    chart.resize(900, 500);
    chart.show();
    QCoreApplication::processEvents();
    QList<QPointF> points;
    // A saw of 0 to 6 with two single-point spikes; taking every nth point would very likely skip
    // both.
    for (int i = 0; i < 500000; ++i)
        points.append(QPointF(i, i == 123457 ? 1000.0 : (i == 400001 ? -1000.0 : double(i % 7))));
    chart.SetData(points);
    chart.UndoZoom();
    const int width = static_cast<int>(chart.Chart()->plotArea().width());
    EXPECT_LE(chart.Series1->count(), 2 * width + 4);
    double low = 0, high = 0;
    for (const QPointF &p : chart.Series1->points()) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    EXPECT_EQ(high, 1000.0);
    EXPECT_EQ(low, -1000.0);
    // Indexes refer to the full data and not to the thinned series.
    EXPECT_EQ(chart.FirstVisibleIndex(), 0);
    EXPECT_EQ(chart.LastVisibleIndex(), 499999);

    // Zoomed in far enough, every point of the range is drawn.
    chart.SetAxes(1000, 1100, -10, 10);
    // 101 points lie from 1000 to 1100; with one neighbour on each side the line runs out to the
    // plot's edges.
    EXPECT_EQ(chart.Series1->count(), 103);
    EXPECT_EQ(chart.FirstVisibleIndex(), 1000);
    EXPECT_EQ(chart.LastVisibleIndex(), 1100);
}

} // namespace
