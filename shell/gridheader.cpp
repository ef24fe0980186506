/*
 * Draws a drop-down arrow over the titles of columns that have filter entries and turns a press on
 * it into the grid's filter menu. ArrowRect is the one source of the arrow's place: sizing,
 * painting and hit testing all use it, so what is drawn and what can be clicked stay together. The
 * header holds no filter state and asks the grid for entries and conditions each time.
 */
#include "shell/gridheader.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "shell/advcolumngrid.h"

KGridHeader::KGridHeader(KAdvColumnGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

QRect KGridHeader::ArrowRect(const QRect &section) const
{
    // In a section 100 wide and 24 high at the origin the size is 12, and the arrow covers x 84 to
    // 95 and y 5 to 16. Lower sections shrink it.
    const int size = std::min(12, section.height() - 4);
    return QRect(section.right() - size - 3, section.center().y() - size / 2, size, size);
}

QSize KGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // With a 12-pixel arrow this adds 2 * (12 + 3) = 30 pixels. A header not yet laid out may have
    // height 0, so the height of the contents stands in for it.
    if (logicalIndex >= 0 && logicalIndex < grid_->ColCount() && !grid_->Column(logicalIndex).FilterItems.empty())
        size.rwidth() += 2 * (ArrowRect(QRect(0, 0, size.width(), height() > 0 ? height() : size.height())).width() + 3);
    return size;
}

void KGridHeader::paintEvent(QPaintEvent *event)
{
    // The base paints the titles first; arrows drawn before it would be covered.
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int column = 0; column < grid_->ColCount(); ++column) {
        if (grid_->Column(column).FilterItems.empty() || isSectionHidden(column))
            continue;
        const QRect arrow = ArrowRect(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
        // A column with a condition in force shows its arrow in blue.
        const QString condition = grid_->Filter(column);
        const bool filtered = !condition.isEmpty() && condition != QLatin1String("*");
        painter.setBrush(filtered ? QColor(0, 0, 255) : palette().color(QPalette::ButtonText));
        QPainterPath path;
        path.moveTo(arrow.left(), arrow.top() + arrow.height() / 3.0);
        path.lineTo(arrow.right(), arrow.top() + arrow.height() / 3.0);
        // QRect's integer centre lies half a pixel left of the middle for an even width. For the
        // arrow at x 84 to 95 the centre is 89, and adding 0.5 puts the tip at 89.5, midway
        // between the corners.
        path.lineTo(arrow.center().x() + 0.5, arrow.bottom() - arrow.height() / 4.0);
        path.closeSubpath();
        painter.drawPath(path);
    }
}

void KGridHeader::mousePressEvent(QMouseEvent *event)
{
    const int column = logicalIndexAt(event->position().toPoint());
    if (column >= 0 && column < grid_->ColCount() && !grid_->Column(column).FilterItems.empty()) {
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        if (ArrowRect(section).contains(event->position().toPoint())) {
            // The press does not reach the base class, so opening the menu does not also count as
            // a click on the title.
            event->accept();
            grid_->ShowFilterDropDown(column);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}
