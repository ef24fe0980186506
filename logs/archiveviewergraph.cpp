// The archive page's chart: graphing a column, statistics, zoom and colours.
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <QLabel>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "controls/Kzoominfo.h"
#include "database/database.h"
#include "logs/archivechart.h"
#include "logs/archiveviewer.h"
#include "platform/settings.h"
#include "shell/advcolumngrid.h"
#include "shell/printtarget.h"

namespace {
// These colours are Windows values, with red in the lowest byte: 255 is full red, and 16711680
// (0xFF0000) is full blue.
constexpr int kDefaultDataColour = 255;
constexpr int kDefaultStatsColour = 16711680;
// The three colour bytes of this value (0x20000000) are all zero, so WinToColor would turn it into
// black. That is why mnuResetDefaultsClick puts back the saved brush and uses this number only for
// the stored setting.
constexpr int kDefaultBackground = 536870912;

// Five decimals with '.' as the decimal point, whatever the user's locale.
QString Fixed5(double value)
{
    return QString::number(value, 'f', 5);
}

// Takes red from the low byte, green from the second and blue from the third; the top byte is
// ignored. 16711680 gives (0, 0, 255).
QColor WinToColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
} // namespace

// Plots the current column over the selected row range against the sequence number, then derives
// the statistics from the same values. A row is left out unless both its value and its sequence
// number are numeric.
void TfraArchiveViewer::btnGraphSelColClick()
{
    const int column = gridArchive->currentIndex().column();
    std::vector<double> values;
    values.reserve(static_cast<size_t>(std::max(gridArchive->RowCount() - 1, 0)));
    chartArchive->Chart()->setTitle(QStringLiteral("Archive: ") + cbArchive->currentText() + QStringLiteral(" - Column: ")
                                    + gridArchive->Cells(column, 0));
    // Single points are marked only for small selections: rows 1 to 51 differ by 50 and get
    // markers, rows 1 to 52 do not.
    chartArchive->Series1->setPointsVisible(selBottom - selTop <= 50);
    // Type 0 stands for columns without a log point, such as those before the first value column.
    // Rosetta is read one place further on than the value index: grid column 3 gives j = 0 and
    // reads Rosetta[1].
    int type = 0;
    const int j = column - kFirstValueColumn;
    if (j >= 0 && j < archivefile::kMaxPoints && selectedLog >= 0 && selectedLog < archivefile::kLogCount)
        type = DataBase::Instance()->GetPointType(DataBase::Instance()->LogConfig()[static_cast<size_t>(selectedLog)].Rosetta[static_cast<size_t>(j + 1)]);
    QList<QPointF> points;
    points.reserve(std::max(selBottom - selTop + 1, 0));
    // The selected rows as the table shows them: rows the filter hides are not graphed.
    for (int shown = selTop; shown <= selBottom; ++shown) {
        // Selection rows are positions on the screen, while the cells are read by data row. Row 0
        // holds the column titles, so anything below 1 is no record.
        const int row = gridArchive->DataRow(shown);
        if (row < 1)
            continue;
        // The text is fetched only when the time stamp has no numeric key, and a row reading
        // "Invalid" is then dropped from the plot and the statistics.
        double key = 0;
        if (!gridArchive->CellKey(colTS, row, key) && gridArchive->Cells(colTS, row) == QLatin1String("Invalid"))
            continue;
        float value = 0;
        bool ok = false;
        // For type 3 only whole numbers count: a key of 12.5 is refused here, just as toInt
        // refuses the text "12.5" in the other branch.
        if (gridArchive->CellKey(column, row, key)) {
            // A number read from the cell's text without building the text.
            ok = type != 3 || key == std::floor(key);
            value = static_cast<float>(key);
        } else {
            const QString text = gridArchive->Cells(column, row).trimmed();
            if (type == 3)
                value = static_cast<float>(text.toInt(&ok));
            else
                value = static_cast<float>(text.toDouble(&ok));
        }
        double seq = 0;
        // A cell that holds no number has nothing to plot or to count.
        if (!ok || !(gridArchive->CellKey(colSeq, row, seq) || platform::TryStrToFloat(gridArchive->Cells(colSeq, row), seq)))
            continue;
        // Both lists grow together, so the sample count in the foot is the number of plotted
        // points.
        points.append(QPointF(seq, value));
        values.push_back(value);
    }
    // The table's row order need not follow the sequence number. Sorting makes the first and last
    // points the x limits for the statistics lines below; equal sequence numbers keep their table
    // order.
    std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    chartArchive->SetData(points);
    double mean = 0, sd = 0;
    const int n = static_cast<int>(values.size());
    CalcMeanStdDev(values, n, mean, sd);
    // A mean of 0 would divide by zero, so the result is then 0. With a mean of 50 and a deviation
    // of 2 it is 4 percent.
    const double rsd = mean != 0 ? sd / mean * 100 : 0;
    Foot = QStringLiteral("Samples: ") + QString::number(n) + QStringLiteral("     Average: ") + Fixed5(mean)
           + QStringLiteral("     Standard Deviation: ") + Fixed5(sd) + QStringLiteral("     %RSD: ") + Fixed5(rsd)
           + QLatin1Char('%');
    lblFoot->setText(Foot);
    // With no usable rows the statistics lines shrink to x = 0 instead of reading a missing point.
    const double x0 = points.isEmpty() ? 0 : points.first().x();
    const double x1 = points.isEmpty() ? 0 : points.last().x();
    // Each statistic is a level line drawn from just two points, at the first and last x.
    chartArchive->Series2->replace({QPointF(x0, mean), QPointF(x1, mean)});
    chartArchive->Series3->replace({QPointF(x0, mean - sd), QPointF(x1, mean - sd)});
    chartArchive->Series4->replace({QPointF(x0, mean + sd), QPointF(x1, mean + sd)});
    chartArchive->Series5->replace({QPointF(x0, rsd), QPointF(x1, rsd)});
    chartArchive->UndoZoom();
    pcViewer->setCurrentWidget(tsGraph);
    btnGraphSelCol->setEnabled(false);
    // Called directly because setCurrentWidget signals nothing when the graph page is already in
    // front.
    pcViewerChange();
}

void TfraArchiveViewer::tbtnZoomModeClick()
{
    zoomMode = tbtnZoomMode->isChecked();
    chartArchive->SetZoomCursor(zoomMode);
    // In zoom mode a left press is the click zoom: it never also starts a dragged rectangle,
    // so one click records one zoom.
    chartArchive->SetDragZoomEnabled(!zoomMode);
}

// With Shift held or zoom mode on, and points in view, the left button zooms in and the right one
// steps back. That branch returns before rightPressPlain_ is set, so the release opens no menu.
void TfraArchiveViewer::chartArchiveMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at)
{
    QValueAxis *bottom = chartArchive->BottomAxis;
    QValueAxis *left = chartArchive->LeftAxis;
    if (chartArchive->FirstVisibleIndex() >= 0 && ((shift & Qt::ShiftModifier) || zoomMode)) {
        if (button == Qt::LeftButton) {
            const int visible = chartArchive->LastVisibleIndex() - chartArchive->FirstVisibleIndex() + 1;
            // Stops zooming in once three or fewer points are left in view.
            if (visible <= 3)
                return;
            const QPointF v = chartArchive->ValueAt(at);
            const float xv = static_cast<float>(v.x()), yv = static_cast<float>(v.y());
            // A click outside the axis ranges, such as on a title or label, does not zoom.
            if (bottom->min() <= xv && xv <= bottom->max() && left->min() <= yv && yv <= left->max()) {
                const float spanX = static_cast<float>(bottom->max() - bottom->min());
                const float spanY = static_cast<float>(left->max() - left->min());
                // A quarter of the span on each side of the click halves both ranges: on an axis
                // from 0 to 100, a click at 40 shows 15 to 65.
                chartArchive->ZoomTo(xv - spanX / 4, xv + spanX / 4, yv - spanY / 4, yv + spanY / 4);
            }
        } else if (button == Qt::RightButton) {
            mnuUndoLastZoomClick();
        }
        return;
    }
    if (button == Qt::RightButton) {
        // The axis minima are kept so that the release can tell a plain click from a press during
        // which the view moved.
        savedBottomMin = bottom->min();
        savedLeftMin = left->min();
        rightPressPlain_ = true;
    }
}

void TfraArchiveViewer::chartArchiveMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at)
{
    // The flag is cleared on every release, before any return, so one press cannot open the menu
    // at a later release.
    const bool plain = rightPressPlain_;
    rightPressPlain_ = false;
    if ((shift & Qt::ShiftModifier) && zoomMode)
        return;
    // Exact comparison works here because an axis that has not moved still returns the very value
    // that was saved.
    if (button == Qt::RightButton && plain && chartArchive->BottomAxis->min() == savedBottomMin
        && chartArchive->LeftAxis->min() == savedLeftMin)
        popArchGraph->popup(chartArchive->mapToGlobal(at));
}

// Records the current axis ranges, bottom axis first, for mnuUndoLastZoomClick to return to, and
// enables the commands that make sense only in a zoomed view. mnuShowEntireGraphClick switches
// them off again.
void TfraArchiveViewer::chartArchiveZoom()
{
    ZoomInfo->AddZoom(static_cast<float>(chartArchive->BottomAxis->min()), static_cast<float>(chartArchive->BottomAxis->max()),
                      static_cast<float>(chartArchive->LeftAxis->min()), static_cast<float>(chartArchive->LeftAxis->max()));
    mnuUndoLastZoom->setVisible(true);
    mnuShowEntireGraph->setVisible(true);
    mnuAutoScale->setVisible(true);
    tbtnFullGraph->setEnabled(true);
    tbtnAutoScale->setEnabled(true);
}

void TfraArchiveViewer::mnuUndoLastZoomClick()
{
    // With no recorded step left, undoing shows the entire graph, which also hides the undo
    // commands.
    if (ZoomInfo->GetZoomLevel() <= 0) {
        mnuShowEntireGraphClick();
        return;
    }
    const TZoomEntry entry = ZoomInfo->GetPreviousZoom();
    chartArchive->SetAxes(entry.a, entry.b, entry.c, entry.d);
}

void TfraArchiveViewer::mnuShowEntireGraphClick()
{
    mnuUndoLastZoom->setVisible(false);
    mnuShowEntireGraph->setVisible(false);
    mnuAutoScale->setVisible(false);
    tbtnFullGraph->setEnabled(false);
    tbtnAutoScale->setEnabled(false);
    chartArchive->UndoZoom();
    ZoomInfo->ClearZoomInfo();
}

void TfraArchiveViewer::tbtnFullGraphClick() { mnuShowEntireGraphClick(); }

// Fits the left axis to the points in view and leaves the bottom axis as it is. It needs at least
// two visible points.
void TfraArchiveViewer::tbtnAutoScaleClick()
{
    const int first = chartArchive->FirstVisibleIndex();
    const int last = chartArchive->LastVisibleIndex();
    if (first == -1 || last == -1 || last == first)
        return;
    const int d = last - first;
    // Long ranges are sampled to keep this quick: a span of 5000 uses step 8 and looks at 626
    // points. The limits are therefore those of the sampled points.
    const int step = d >= 10000 ? 12 : d >= 4000 ? 8 : d >= 1500 ? 4 : d >= 500 ? 2 : 1;
    const QList<QPointF> &points = chartArchive->Data();
    double max = points[first].y(), min = max;
    for (int i = first; i <= last; i += step) {
        max = std::max(max, points[i].y());
        min = std::min(min, points[i].y());
    }
    // Leaves 6 percent of the range free above and below: values from 10 to 20 give an axis from
    // 9.4 to 20.6.
    const double margin = (max - min) * 0.06;
    chartArchive->ZoomTo(chartArchive->BottomAxis->min(), chartArchive->BottomAxis->max(), min - margin, max + margin);
}

void TfraArchiveViewer::mnuScaletoDataClick() { chartArchive->AutoLeftAxis(); }

void TfraArchiveViewer::mnuManualClick()
{
    double minY = 0, maxY = 0;
    if (!AskScale || !AskScale(minY, maxY))
        return;
    chartArchive->SetLeftAxis(minY, maxY);
    // Auto scale becomes available even without a zoom, as a way back from the range typed in.
    tbtnAutoScale->setEnabled(true);
}

void TfraArchiveViewer::mnuPrintChartClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer constructed above is the system's default one.
    if (!(ChoosePrinter ? ChoosePrinter(printer) : PdfWhenNoPrinter(printer) != PrintTarget::Cancelled))
        return;
    // The orientation must be set before painting begins, and the page width and height read below
    // depend on it.
    printer.setPageOrientation(mnuLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The chart could not be printed: the printer cannot be opened.");
    PaintChartPage(painter, QRectF(QPointF(0, 0), QSizeF(printer.width() - 1, printer.height() - 1)));
    painter.end();
}

// Borrows the on-screen chart for the printout: its geometry is changed for one rendering and then
// put back.
void TfraArchiveViewer::PaintChartPage(QPainter &painter, QRectF page)
{
    // The statistics foot goes under the chart, as the screen shows it, in the screen's
    // type size on the page.
    const QFont footFont(lblFoot->font(), painter.device());
    const QFontMetricsF metrics(footFont, painter.device());
    // The foot takes a strip two text lines high, or none when there are no statistics.
    const double footHeight = Foot.isEmpty() ? 0 : metrics.height() * 2;
    QRectF area(page.topLeft(), QSizeF(page.width(), page.height() - footHeight));
    // The chart is laid out again at the shape it takes on the page: the page's own shape
    // to fit the page, the screen's to keep its proportion (as wide as the page allows).
    // It keeps the screen's width in pixels, so texts and lines keep their size relative
    // to the plot, and is scaled onto the page.
    QChart *chart = chartArchive->Chart();
    const QRectF onScreen = chart->geometry();
    // A chart never shown has no size of its own yet: it is laid out as a window would show it.
    const QSizeF screen = onScreen.width() >= 100 && onScreen.height() >= 100 ? onScreen.size() : QSizeF(800, 500);
    // Keeps the screen width and takes the height from the page's shape: 800 wide on a 1000 by
    // 1500 area becomes 800 by 1200. The lower bound of 1 avoids dividing by zero.
    QSizeF layout(screen.width(), screen.width() * area.height() / std::max(1.0, area.width()));
    if (mnuKeepProportion->isChecked()) {
        layout = screen;
        // An 800 by 500 chart on a 1000 by 1500 area prints as 1000 by 625. The area keeps its top
        // left corner, and the foot follows directly below its new bottom.
        area.setSize(screen.scaled(area.size(), Qt::KeepAspectRatio));
    }
    chart->setGeometry(QRectF(onScreen.topLeft(), layout));
    // Source and target already have the same shape, so ignoring the aspect ratio distorts
    // nothing.
    chartArchive->scene()->render(&painter, area, QRectF(onScreen.topLeft(), layout), Qt::IgnoreAspectRatio);
    // Without this the chart in the window would keep the page's shape.
    chart->setGeometry(onScreen);
    if (!Foot.isEmpty()) {
        painter.setFont(footFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(page.left(), area.bottom(), page.width(), footHeight), Qt::AlignCenter, Foot);
    }
}

void TfraArchiveViewer::mnuCopytoClipboardClick()
{
    QGuiApplication::clipboard()->setPixmap(tsGraph->grab());
}

// Stores one colour and throws when the settings cannot be written. Callers recolour the chart
// first, so the new colour stays on screen even if storing it fails.
void TfraArchiveViewer::WriteColour(const char *name, int value)
{
    platform::RegistryIni ini(QStringLiteral("Veltranix"));
    ini.WriteInteger(QStringLiteral("ArchiveChart"), QString::fromLatin1(name), value);
    if (!ini.Flush())
        throw std::runtime_error("The chart colours could not be stored in the settings.\n\n" + ini.ErrorString().toStdString());
}

void TfraArchiveViewer::mnuSetDataTraceColorClick()
{
    const auto colour = AskColor ? AskColor(chartArchive->Series1->color()) : std::nullopt;
    if (!colour)
        return;
    chartArchive->Series1->setColor(*colour);
    WriteColour("TraceColorData", ColorToWin(*colour));
}

// The pens of the last three series are copied and only recoloured, which keeps their width and
// line style.
void TfraArchiveViewer::SetStatsColour(const QColor &colour)
{
    chartArchive->Series2->setColor(colour);
    for (QLineSeries *s : {chartArchive->Series3, chartArchive->Series4, chartArchive->Series5}) {
        QPen pen = s->pen();
        pen.setColor(colour);
        s->setPen(pen);
    }
}

void TfraArchiveViewer::mnuSetStatsTraceColorClick()
{
    const auto colour = AskColor ? AskColor(chartArchive->Series2->color()) : std::nullopt;
    if (!colour)
        return;
    SetStatsColour(*colour);
    WriteColour("TraceColorStats", ColorToWin(*colour));
}

void TfraArchiveViewer::mnuSetBackgroundColorClick()
{
    const auto colour = AskColor ? AskColor(chartArchive->Chart()->backgroundBrush().color()) : std::nullopt;
    if (!colour)
        return;
    chartArchive->Chart()->setBackgroundBrush(*colour);
    WriteColour("BackgroundColor", ColorToWin(*colour));
}

// Changes the whole chart before storing anything, so a failed write still leaves every default
// colour on screen.
void TfraArchiveViewer::mnuResetDefaultsClick()
{
    chartArchive->Series1->setColor(WinToColor(kDefaultDataColour));
    SetStatsColour(WinToColor(kDefaultStatsColour));
    chartArchive->Chart()->setBackgroundBrush(defaultBackground_);
    WriteColour("TraceColorData", kDefaultDataColour);
    WriteColour("TraceColorStats", kDefaultStatsColour);
    WriteColour("BackgroundColor", kDefaultBackground);
}
