#pragma once
// The column grid's title row: a small arrow on the right of every column title that has
// filter entries; a click on the arrow opens the drop-down, a click elsewhere acts as usual.
// A title's size from its contents leaves room for the arrow on both sides of the centred
// title, so that a column of that width shows its title whole beside the arrow.
#include <QHeaderView>

class KAdvColumnGrid;

class KGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit KGridHeader(KAdvColumnGrid *grid);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect ArrowRect(const QRect &section) const;
    KAdvColumnGrid *grid_;
};
