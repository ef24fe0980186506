/*
 * Draws a data trace with its statistics lines on two value axes and turns mouse drags into zooms
 * and pans. The full data stays in data_, while Series1 receives just the points that the current
 * X range and plot width can show. Signals from the axes and the chart lead to Redraw and
 * PlaceMeanLabel, so a caller changes a range and the picture follows. Lookups by X are binary
 * searches, which is why SetData needs its points in ascending X order. The class puts no points
 * into the statistics lines itself; the automatic ranges take in whatever those lines hold when
 * called.
 */
#include "logs/archivechart.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPen>
#include <QRubberBand>
#include <algorithm>
#include <cmath>
#include <limits>

void CalcMeanStdDev(const std::vector<double> &values, int n, double &mean, double &stdDev)
{
    // A negative n counts as 0 and an n beyond the vector as its whole length, so the loop stays
    // inside values.
    n = std::clamp(n, 0, static_cast<int>(values.size()));
    long double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const long double x = values[static_cast<size_t>(i)];
        s1 += x;
        s2 += x * x;
    }
    mean = n > 0 ? static_cast<double>(s1 / n) : 0.0;
    if (n < 2) {
        stdDev = 0;
        return;
    }
    const long double ln = n;
    // For 2, 4, 6 the sums are s1 = 12 and s2 = 56, giving (3 * 56 - 144) / (3 * 2) = 4 and a
    // deviation of 2. The divisor is zero for n = 1, hence the early return above.
    const long double variance = (ln * s2 - s1 * s1) / (ln * (ln - 1));
    // Rounding can leave a tiny negative variance for equal values.
    stdDev = static_cast<double>(std::sqrt(std::max<long double>(variance, 0)));
}

namespace {
// The series has to be in the chart before its legend marker is looked up, because the legend
// makes markers only for series it knows. The chart owns the series once it is added.
QLineSeries *StatLine(QChart *chart, const QString &name, bool inLegend)
{
    auto *series = new QLineSeries(chart);
    series->setName(name);
    QPen pen(Qt::blue);
    pen.setStyle(Qt::DotLine);
    series->setPen(pen);
    chart->addSeries(series);
    if (!inLegend)
        chart->legend()->markers(series).value(0)->setVisible(false);
    return series;
}
} // namespace

TArchiveChart::TArchiveChart(QWidget *parent) : QChartView(parent)
{
    // The view made a chart of its own; replacing it would leave that one behind (setChart
    // does not delete the chart it replaces).
    QChart *c = chart();
    c->setTitle(QStringLiteral("Archive Chart"));
    c->legend()->setAlignment(Qt::AlignBottom);
    Series1 = new QLineSeries(c);
    Series1->setColor(Qt::red);
    Series1->setPointsVisible(true);
    c->addSeries(Series1);
    c->legend()->markers(Series1).value(0)->setVisible(false);
    Series2 = new QLineSeries(c);
    Series2->setName(QStringLiteral("Average"));
    Series2->setColor(Qt::blue);
    c->addSeries(Series2);
    // The mean's value is a label of its own: the line's point labels sit on its ends, at the
    // plot's edges, where the plot cuts them in half.
    meanLabel_ = new QGraphicsSimpleTextItem(c);
    meanLabel_->setFont(Series2->pointLabelsFont());
    meanLabel_->setBrush(Series2->pointLabelsColor());
    meanLabel_->setZValue(1000);  // above the traces
    meanLabel_->hide();
    Series3 = StatLine(c, QStringLiteral("Standard Deviation"), true);
    Series4 = StatLine(c, QStringLiteral("StdDev High"), false);
    Series5 = StatLine(c, QStringLiteral("%RSD"), true);
    BottomAxis = new QValueAxis(c);
    LeftAxis = new QValueAxis(c);
    c->addAxis(BottomAxis, Qt::AlignBottom);
    c->addAxis(LeftAxis, Qt::AlignLeft);
    // A series can be attached only to an axis of its own chart, so this loop comes after every
    // addSeries and addAxis above.
    for (QAbstractSeries *s : c->series()) {
        s->attachAxis(BottomAxis);
        s->attachAxis(LeftAxis);
    }
    setRubberBand(QChartView::RectangleRubberBand);
    // Only the X range and the plot size decide which points are drawn: the lowest and highest
    // point of a column stay the same at any Y range. The mean label depends on both axes and is
    // connected to both below.
    connect(BottomAxis, &QValueAxis::rangeChanged, this, [this] { Redraw(); });
    connect(c, &QChart::plotAreaChanged, this, [this] { Redraw(); });
    for (QValueAxis *axis : {BottomAxis, LeftAxis})
        connect(axis, &QValueAxis::rangeChanged, this, [this] { PlaceMeanLabel(); });
    connect(c, &QChart::plotAreaChanged, this, [this] { PlaceMeanLabel(); });
    connect(Series2, &QXYSeries::pointsReplaced, this, [this] { PlaceMeanLabel(); });
    connect(Series2, &QAbstractSeries::visibleChanged, this, [this] { PlaceMeanLabel(); });
    setAccessibleName(QStringLiteral("Archive Chart"));
}

// Takes the mean from the first point of Series2, so the label assumes a level line. It runs on
// every signal that can move or hide that line, and must cope with an empty series and a plot
// without an area.
void TArchiveChart::PlaceMeanLabel()
{
    const QRectF plot = chart()->plotArea();
    const double mean = Series2->count() > 0 ? Series2->at(0).y() : 0;
    if (Series2->count() == 0 || !Series2->isVisible() || plot.isEmpty() || mean < LeftAxis->min()
        || mean > LeftAxis->max()) {
        meanLabel_->hide();
        return;
    }
    meanLabel_->setText(QString::number(mean));  // '.' as decimal point in every region
    // Only the Y position is used; the X value just completes the point. The label is a child of
    // the chart, so chart positions can be given to setPos directly.
    const double lineY = chart()->mapToPosition(QPointF(BottomAxis->min(), mean), Series2).y();
    const QRectF text = meanLabel_->boundingRect();
    // Above the line, or below it when the line runs along the plot's top.
    double top = lineY - text.height();
    // With the plot's top at 10, the line at 15 and a text 14 high, the label would start at 1, so
    // it goes below the line, to 16. The min below keeps it from running past the plot's bottom.
    if (top < plot.top())
        top = lineY + 1;
    meanLabel_->setPos(plot.left() + 4, std::min(top, plot.bottom() - text.height()));
    meanLabel_->show();
}

TArchiveChart::Range TArchiveChart::Current() const
{
    return {BottomAxis->min(), BottomAxis->max(), LeftAxis->min(), LeftAxis->max()};
}

void TArchiveChart::SetAxes(double xMin, double xMax, double yMin, double yMax)
{
    BottomAxis->setRange(xMin, xMax);
    LeftAxis->setRange(yMin, yMax);
}

void TArchiveChart::SetLeftAxis(double yMin, double yMax) { LeftAxis->setRange(yMin, yMax); }

// The corners may come in any order. OnZoom runs even if the ranges end up unchanged, unlike after
// a mouse drag, where only a real change is reported.
void TArchiveChart::ZoomTo(double xMin, double xMax, double yMin, double yMax)
{
    SetAxes(std::min(xMin, xMax), std::max(xMin, xMax), std::min(yMin, yMax), std::max(yMin, yMax));
    if (OnZoom)
        OnZoom();
}

// Keeps the Y extremes for AutoLeftAxis, so an automatic range needs no second pass over the data.
// The axis ranges stay as they are.
void TArchiveChart::SetData(QList<QPointF> points)
{
    data_ = std::move(points);
    dataMinY_ = std::numeric_limits<double>::max();
    dataMaxY_ = -dataMinY_;
    for (const QPointF &p : data_) {
        dataMinY_ = std::min(dataMinY_, p.y());
        dataMaxY_ = std::max(dataMaxY_, p.y());
    }
    drawn_ = Drawn{};
    // Width -1 matches no drawn state, so the next Redraw replaces the trace even if the range,
    // the size and the number of points are unchanged.
    drawn_.width = -1;
    Redraw();
}

void TArchiveChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    Redraw();
}

// Fills Series1 from data_ for the current X range and plot width. drawn_ remembers what the
// series holds: width 0 means every point, -1 nothing valid yet, and a positive width a selection
// made for that range and width.
void TArchiveChart::Redraw()
{
    // Replacing points can raise signals that are connected to this method, so a nested call
    // returns at once. Done resets the flag on every way out.
    if (redrawing_)
        return;
    redrawing_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{redrawing_};
    // A chart not laid out yet draws as if it were a wide screen.
    const int width = std::max(1, chart()->plotArea().width() >= 1 ? static_cast<int>(chart()->plotArea().width()) : 1200);
    const Drawn now{BottomAxis->min(), BottomAxis->max(), width};
    const qsizetype n = data_.size();
    // At 1200 pixels, up to 4800 points are drawn whole, and then a change of range needs no new
    // selection.
    if (n <= 4 * static_cast<qsizetype>(width)) {
        // Few enough points to draw every one.
        if (drawn_.width != 0 || Series1->count() != n) {
            Series1->replace(data_);
            drawn_ = Drawn{};
        }
        return;
    }
    if (now == drawn_)
        return;
    drawn_ = now;
    const auto less = [](const QPointF &p, double x) { return p.x() < x; };
    qsizetype lo = std::lower_bound(data_.begin(), data_.end(), now.x0, less) - data_.begin();
    // The search starts from the next double above x1, so a point lying exactly on x1 still counts
    // as inside.
    qsizetype hi = std::lower_bound(data_.begin(), data_.end(), std::nextafter(now.x1, now.x1 + 1), less) - data_.begin();
    // One point beyond each end, so the trace runs to the edges of the plot.
    lo = std::max<qsizetype>(0, lo - 1);
    hi = std::min<qsizetype>(n, hi + 1);
    QList<QPointF> shown;
    if (hi - lo <= 4 * static_cast<qsizetype>(width)) {
        shown = data_.mid(lo, hi - lo);
    } else {
        shown.reserve(2 * width + 4);
        const double span = now.x1 > now.x0 ? now.x1 - now.x0 : 1;
        // With a range of 0 to 100 and 1000 pixels, x = 12.34 falls in column 123. floor puts the
        // extra point left of the range in a negative column, so it does not merge with column 0.
        const auto columnOf = [&](double x) { return std::floor((x - now.x0) / span * width); };
        qsizetype i = lo;
        while (i < hi) {
            // The points of one pixel column: their lowest and highest, in X order.
            const double column = columnOf(data_[i].x());
            qsizetype low = i, high = i;
            qsizetype j = i + 1;
            for (; j < hi && columnOf(data_[j].x()) == column; ++j) {
                if (data_[j].y() < data_[low].y())
                    low = j;
                if (data_[j].y() > data_[high].y())
                    high = j;
            }
            if (low == high) {
                shown.append(data_[low]);
            } else {
                // The two extremes are added by index, not by height, so the trace keeps its
                // ascending X order.
                shown.append(data_[std::min(low, high)]);
                shown.append(data_[std::max(low, high)]);
            }
            i = j;
        }
    }
    Series1->replace(shown);
}

namespace {
// Only widens lo and hi, so calls can be chained over several series. An empty series changes
// nothing, and a hidden one counts like a visible one.
void Extent(const QLineSeries *series, double &lo, double &hi, bool x)
{
    for (const QPointF &p : series->points()) {
        lo = std::min(lo, x ? p.x() : p.y());
        hi = std::max(hi, x ? p.x() : p.y());
    }
}
// Crossed limits mean that no point was seen and become 0 to 1. A single value gets room on both
// sides, so 5 becomes 4 to 6; an axis needs a range with some length.
void Widen(double &lo, double &hi)
{
    if (lo > hi) {
        lo = 0;
        hi = 1;
    } else if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
}
} // namespace

void TArchiveChart::UndoZoom()
{
    double x0 = std::numeric_limits<double>::max(), x1 = -x0;
    if (!data_.isEmpty()) {
        // Ascending order makes the first and last points the X extremes.
        x0 = data_.first().x();
        x1 = data_.last().x();
    }
    for (QLineSeries *s : {Series2, Series3, Series4, Series5})
        Extent(s, x0, x1, true);
    Widen(x0, x1);
    BottomAxis->setRange(x0, x1);
    AutoLeftAxis();
}

void TArchiveChart::AutoLeftAxis()
{
    double y0 = dataMinY_, y1 = dataMaxY_;
    // The stored extremes are 0 and 0 before the first SetData, which would pull 0 into the range,
    // so without data the search starts from crossed limits.
    if (data_.isEmpty()) {
        y0 = std::numeric_limits<double>::max();
        y1 = -y0;
    }
    for (QLineSeries *s : {Series2, Series3, Series4, Series5})
        Extent(s, y0, y1, false);
    Widen(y0, y1);
    LeftAxis->setRange(y0, y1);
}

QPointF TArchiveChart::ValueAt(QPoint position) const
{
    return chart()->mapToValue(mapToScene(position), Series1);
}

int TArchiveChart::FirstVisibleIndex() const
{
    const double x0 = BottomAxis->min(), x1 = BottomAxis->max();
    const auto at = std::lower_bound(data_.begin(), data_.end(), x0, [](const QPointF &p, double x) { return p.x() < x; });
    // The point found may lie beyond the range: with data at 1, 5 and 9 and a range of 6 to 8 the
    // search finds 9, and the result is -1.
    return at != data_.end() && at->x() <= x1 ? static_cast<int>(at - data_.begin()) : -1;
}

int TArchiveChart::LastVisibleIndex() const
{
    const double x0 = BottomAxis->min(), x1 = BottomAxis->max();
    const auto after = std::upper_bound(data_.begin(), data_.end(), x1, [](double x, const QPointF &p) { return x < p.x(); });
    if (after == data_.begin())
        return -1;
    const auto last = after - 1;
    return last->x() >= x0 ? static_cast<int>(last - data_.begin()) : -1;
}

void TArchiveChart::SetZoomCursor(bool zoom)
{
    viewport()->setCursor(zoom ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TArchiveChart::mousePressEvent(QMouseEvent *event)
{
    // The handler runs first and may switch drag zooming on or off; dragZoom_ is read only
    // afterwards and so applies to this very press.
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), event->pos());
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        panFrom_ = event->pos();
        event->accept();
        return;
    }
    pressAt_ = event->pos();
    rubber_ = dragZoom_ && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier);
    // Other presses are kept from the base class, so no rubber band starts for them.
    if (rubber_)
        QChartView::mousePressEvent(event);
}

void TArchiveChart::mouseMoveEvent(QMouseEvent *event)
{
    if (panning_) {
        const QPoint delta = event->pos() - panFrom_;
        // The start moves along with the pointer, so each event scrolls by the distance since the
        // last one. The signs make the trace follow the pointer: 10 pixels to the right scroll the
        // visible range 10 pixels to the left.
        panFrom_ = event->pos();
        chart()->scroll(-delta.x(), delta.y());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TArchiveChart::mouseReleaseEvent(QMouseEvent *event)
{
    // A right-button release is kept from the base class, which would zoom the chart out on it.
    if (event->button() == Qt::RightButton) {
        panning_ = false;
        event->accept();
    } else if (rubber_ && event->button() == Qt::LeftButton) {
        rubber_ = false;
        // A move of 2 right and 1 down adds up to 3 and is a click; 2 and 2 make 4 and zoom.
        if ((event->pos() - pressAt_).manhattanLength() < 4) {
            // A click is no rectangle: nothing to zoom to.
            if (auto *band = findChild<QRubberBand *>())
                band->hide();
            event->accept();
        } else {
            // The base class zooms without telling, so the ranges before and after are compared to
            // find out whether there is a zoom to report.
            const Range before = Current();
            QChartView::mouseReleaseEvent(event);
            if (!(Current() == before) && OnZoom)
                OnZoom();
        }
    }
    // Runs after the zoom has been made, so the handler sees the new ranges.
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers(), event->pos());
}
