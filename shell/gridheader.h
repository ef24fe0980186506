#pragma once
// The column grid's title row: a small arrow on the right of every column title that has
// filter entries; a click on the arrow opens the drop-down, a click elsewhere acts as usual.
#include <QHeaderView>

class KAdvColumnGrid;

class KGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit KGridHeader(KAdvColumnGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect ArrowRect(const QRect &section) const;
    KAdvColumnGrid *grid_;
};
