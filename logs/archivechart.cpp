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
    const long double variance = (ln * s2 - s1 * s1) / (ln * (ln - 1));
    // Rounding can leave a tiny negative variance for equal values.
    stdDev = static_cast<double>(std::sqrt(std::max<long double>(variance, 0)));
}

namespace {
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
    auto *c = new QChart;
    setChart(c);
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
    Series2->setPointLabelsVisible(true);
    Series2->setPointLabelsFormat(QStringLiteral("@yPoint"));
    c->addSeries(Series2);
    Series3 = StatLine(c, QStringLiteral("Standard Deviation"), true);
    Series4 = StatLine(c, QStringLiteral("StdDev High"), false);
    Series5 = StatLine(c, QStringLiteral("%RSD"), true);
    BottomAxis = new QValueAxis(c);
    LeftAxis = new QValueAxis(c);
    c->addAxis(BottomAxis, Qt::AlignBottom);
    c->addAxis(LeftAxis, Qt::AlignLeft);
    for (QAbstractSeries *s : c->series()) {
        s->attachAxis(BottomAxis);
        s->attachAxis(LeftAxis);
    }
    setRubberBand(QChartView::RectangleRubberBand);
    setAccessibleName(QStringLiteral("Archive Chart"));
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

void TArchiveChart::ZoomTo(double xMin, double xMax, double yMin, double yMax)
{
    SetAxes(std::min(xMin, xMax), std::max(xMin, xMax), std::min(yMin, yMax), std::max(yMin, yMax));
    if (OnZoom)
        OnZoom();
}

namespace {
void Extent(const QLineSeries *series, double &lo, double &hi, bool x)
{
    for (const QPointF &p : series->points()) {
        lo = std::min(lo, x ? p.x() : p.y());
        hi = std::max(hi, x ? p.x() : p.y());
    }
}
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
    for (QLineSeries *s : {Series1, Series2, Series3, Series4, Series5})
        Extent(s, x0, x1, true);
    Widen(x0, x1);
    BottomAxis->setRange(x0, x1);
    AutoLeftAxis();
}

void TArchiveChart::AutoLeftAxis()
{
    double y0 = std::numeric_limits<double>::max(), y1 = -y0;
    for (QLineSeries *s : {Series1, Series2, Series3, Series4, Series5})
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
    const QList<QPointF> points = Series1->points();
    for (int i = 0; i < points.size(); ++i)
        if (points[i].x() >= BottomAxis->min() && points[i].x() <= BottomAxis->max())
            return i;
    return -1;
}

int TArchiveChart::LastVisibleIndex() const
{
    const QList<QPointF> points = Series1->points();
    for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i)
        if (points[i].x() >= BottomAxis->min() && points[i].x() <= BottomAxis->max())
            return i;
    return -1;
}

void TArchiveChart::SetZoomCursor(bool zoom)
{
    viewport()->setCursor(zoom ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TArchiveChart::mousePressEvent(QMouseEvent *event)
{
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
    if (rubber_)
        QChartView::mousePressEvent(event);
}

void TArchiveChart::mouseMoveEvent(QMouseEvent *event)
{
    if (panning_) {
        const QPoint delta = event->pos() - panFrom_;
        panFrom_ = event->pos();
        chart()->scroll(-delta.x(), delta.y());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TArchiveChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        panning_ = false;
        event->accept();
    } else if (rubber_ && event->button() == Qt::LeftButton) {
        rubber_ = false;
        if ((event->pos() - pressAt_).manhattanLength() < 4) {
            // A click is no rectangle: nothing to zoom to.
            if (auto *band = findChild<QRubberBand *>())
                band->hide();
            event->accept();
        } else {
            const Range before = Current();
            QChartView::mouseReleaseEvent(event);
            if (!(Current() == before) && OnZoom)
                OnZoom();
        }
    }
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers(), event->pos());
}
