#pragma once
// The chart of the archive page: one data trace, its mean line, the band of one standard
// deviation around the mean and the %RSD line, on two value axes whose ranges the page
// zooms and pans. A left-button drag zooms to the dragged rectangle and a right-button drag
// pans; every zoom is reported through OnZoom, while ranges set through SetAxes report
// nothing.
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPointF>
#include <QValueAxis>
#include <functional>
#include <vector>

// Mean and sample standard deviation (divisor n - 1) of n values, summed in one pass in
// extended precision. Fewer than two values give a deviation of 0 (and no value a mean of 0).
void CalcMeanStdDev(const std::vector<double> &values, int n, double &mean, double &stdDev);

class TArchiveChart : public QChartView {
    Q_OBJECT
public:
    explicit TArchiveChart(QWidget *parent = nullptr);

    QChart *Chart() const { return chart(); }
    QLineSeries *Series1;  // data
    QLineSeries *Series2;  // "Average"
    QLineSeries *Series3;  // "Standard Deviation" (mean - sd)
    QLineSeries *Series4;  // "StdDev High" (mean + sd)
    QLineSeries *Series5;  // "%RSD"
    QValueAxis *BottomAxis;
    QValueAxis *LeftAxis;
    // The mean's value, written just above the mean line inside the plot's left edge, so
    // that it shows whole at any zoom and size; hidden while the line is out of sight.
    const QGraphicsSimpleTextItem *MeanLabel() const { return meanLabel_; }

    // The data trace: every point, in ascending X order. The trace draws what the plot's
    // pixel columns can show (the lowest and highest point of each column when there are
    // more points than columns), drawn again whenever the X range or the size changes.
    void SetData(QList<QPointF> points);
    const QList<QPointF> &Data() const { return data_; }

    // Mouse events in chart coordinates; the press and release handlers run before the
    // chart's own dragging.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseUp;
    std::function<void()> OnZoom;

    // Sets both axis ranges without a zoom report.
    void SetAxes(double xMin, double xMax, double yMin, double yMax);
    void SetLeftAxis(double yMin, double yMax);
    // Zooms to the value rectangle and reports the zoom.
    void ZoomTo(double xMin, double xMax, double yMin, double yMax);
    // Automatic axes: the ranges that show every point of every series.
    void UndoZoom();
    // Only the left axis automatic again.
    void AutoLeftAxis();
    // The values under a chart position, through the data series.
    QPointF ValueAt(QPoint position) const;
    // Indexes (into Data) of the first and last data point inside the bottom axis range; -1
    // when none.
    int FirstVisibleIndex() const;
    int LastVisibleIndex() const;
    // The drawing zone chosen by the zoom mode: its cursor replaces the normal one.
    void SetZoomCursor(bool zoom);
    bool DragZoomEnabled() const { return dragZoom_; }
    void SetDragZoomEnabled(bool enabled) { dragZoom_ = enabled; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Range {
        double x0, x1, y0, y1;
        bool operator==(const Range &) const = default;
    };
    Range Current() const;
    void Redraw();
    void PlaceMeanLabel();
    QGraphicsSimpleTextItem *meanLabel_;
    QList<QPointF> data_;
    double dataMinY_ = 0, dataMaxY_ = 0;
    bool redrawing_ = false;
    struct Drawn {
        double x0 = 0, x1 = 0;
        int width = 0;
        bool operator==(const Drawn &) const = default;
    } drawn_;
    bool panning_ = false;
    bool rubber_ = false;
    QPoint pressAt_;
    bool dragZoom_ = true;
    QPoint panFrom_;
};
