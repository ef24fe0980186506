#pragma once
// A tab control whose tabs wrap into as many rows as its width needs, so every tab shows its
// whole caption (a plain QTabWidget keeps one row and scrolls the tabs that do not fit out of
// sight). Only the tabs' placement is our own: the tabs are the tab bar's (texts, current
// tab, keyboard, signals) and are drawn by the platform style.
#include <QRect>
#include <QTabBar>
#include <QTabWidget>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// The tab bar: a tab keeps its natural width; a tab that does not fit on the row starts the
// next one. With more than one row each row is stretched to the full width, and the row that
// holds the current tab is placed next to the pages (the rows turn round), so the current
// tab stays joined to its page. QTabBar's own tabRect() and tabAt() keep the one-row layout
// the base class computes; RowTabRect() and RowTabAt() tell where a tab really is, and the
// accessible tabs (for screen readers and GUI automation) are placed by them.
class MultiRowTabBar : public QTabBar {
public:
    explicit MultiRowTabBar(QWidget *parent = nullptr);

    QRect RowTabRect(int index) const;  // empty for a hidden tab
    int RowTabAt(const QPoint &position) const;  // -1 where no tab is
    int RowCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Layout {
        std::vector<QRect> rects;  // by tab index
        std::vector<int> row;  // by tab index: the row's place, 0 next to the pages; -1 hidden
        int rows = 0;
        int rowHeight = 0;
    };
    // The tabs laid out on a bar of the given width.
    Layout Arrange(int width) const;
    // The width the bar will be given: its tab widget's when it has one.
    int AvailableWidth() const;
    int hover_ = -1;
};

// A QTabWidget with the multi-row tab bar. Ctrl+PgDn and Ctrl+PgUp go to the next and the
// previous page as Ctrl+Tab and Ctrl+Shift+Tab do.
class MultiRowTabWidget : public QTabWidget {
public:
    explicit MultiRowTabWidget(QWidget *parent = nullptr);
    MultiRowTabBar *RowBar() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
