/*
 * Wraps the tabs of a QTabBar into rows and replaces what the base class derives from its one-row
 * geometry: size hints, hover, painting, mouse presses and accessibility. Arrange is the one
 * source of tab rectangles; it computes them afresh from the tab sizes, the current tab and a
 * width, so there is no stored layout to invalidate. Size hints use the width the tab widget can
 * offer, while painting and hit tests use the bar's actual width. Selection itself stays with
 * QTabBar.
 */
#include "shell/multirowtabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <algorithm>
#include <climits>
#include <map>

namespace {

// The accessible tabs, with the rectangles the rows give them: QTabBar's own accessible tabs take
// theirs from the one-row layout, so screen readers and GUI automation would find a tab, and
// press it, where it is not.
class RowTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowTabAccessible(MultiRowTabBar *bar, int index) : bar_(bar), index_(index) {}
    int Index() const { return index_; }

    // The QPointer turns null when the bar is destroyed, and the index can pass the end once tabs
    // are removed. The object stands for a position in the bar, not for one particular tab.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString &) override {}
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        // The mnemonic mark is not part of the spoken name: "&File" is reported as "File".
        if (t == QAccessible::Name)
            return QString(bar_->tabText(index_)).remove(QLatin1Char('&'));
        if (t == QAccessible::Description)
            return bar_->tabToolTip(index_);
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Accessibility clients work in screen coordinates, so the corner is mapped and the size
        // kept.
        const QRect rect = bar_->RowTabRect(index_);
        return {bar_->mapToGlobal(rect.topLeft()), rect.size()};
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = state.focusable = true;
        state.selected = index_ == bar_->currentIndex();
        // Keyboard focus belongs to the bar as a whole; the current tab stands for it.
        state.focused = state.selected && bar_->hasFocus();
        state.disabled = !bar_->isTabEnabled(index_);
        state.invisible = state.offscreen = !bar_->isVisible() || !bar_->isTabVisible(index_);
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Clients reach doAction only through this cast; without it the tab could be read but not
        // pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (isValid() && action == pressAction())
            bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<MultiRowTabBar> bar_;
    int index_;
};

class RowTabBarAccessible : public QAccessibleWidget {
public:
    explicit RowTabBarAccessible(MultiRowTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~RowTabBarAccessible() override
    {
        // Registration handed the tabs to Qt's accessibility registry, so they are removed there
        // by id and not deleted directly.
        for (const auto &[index, id] : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return Bar()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        // Tabs are made on first request and remembered by index, so a client gets the same
        // interface each time. This fills the map inside a const method, which is why the map is
        // mutable.
        if (const auto known = tabs_.find(index); known != tabs_.end())
            return QAccessible::accessibleInterface(known->second);
        auto *tab = new RowTabAccessible(Bar(), index);
        tabs_[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The parent check turns away a tab of another bar, whose index would mean nothing here.
        const auto *tab = dynamic_cast<const RowTabAccessible *>(child);
        return tab && tab->parent() == this ? tab->Index() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // A point beside the tabs gives -1, which child answers with null.
        return child(Bar()->RowTabAt(Bar()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface *focusChild() const override { return Bar()->hasFocus() ? child(Bar()->currentIndex()) : nullptr; }

private:
    MultiRowTabBar *Bar() const { return static_cast<MultiRowTabBar *>(widget()); }
    mutable std::map<int, QAccessible::Id> tabs_;
};

QAccessibleInterface *RowTabsAccessible(const QString &, QObject *object)
{
    // Qt offers the factory objects of other classes too, and null leaves them to the other
    // factories. The bar class has no Q_OBJECT, so its meta-object reports QTabBar and only
    // dynamic_cast can tell it apart.
    auto *bar = dynamic_cast<MultiRowTabBar *>(object);
    return bar ? new RowTabBarAccessible(bar) : nullptr;
}

} // namespace

MultiRowTabBar::MultiRowTabBar(QWidget *parent) : QTabBar(parent)
{
    // Every tab is shown whole: nothing to scroll, no caption cut short.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    // Makes Qt send the hover events that event() handles, even while no mouse button is down.
    setAttribute(Qt::WA_Hover);
    // A static initialiser runs once, so the factory is installed with the first bar and not again
    // for later ones.
    static const bool accessible = (QAccessible::installFactory(RowTabsAccessible), true);
    (void)accessible;
}

int MultiRowTabBar::AvailableWidth() const
{
    // Inside a tab widget the bar's own width results from its size hint, so measuring by it would
    // be circular. The tab widget's width is taken instead, less the corner widgets that are
    // shown.
    int width = this->width();
    if (const auto *tabs = qobject_cast<const QTabWidget *>(parentWidget())) {
        width = tabs->width();
        for (const Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner})
            if (const QWidget *widget = tabs->cornerWidget(corner); widget && widget->isVisibleTo(tabs))
                width -= widget->sizeHint().width();
    }
    // A width that is not yet known, or that the corner widgets use up, counts as unlimited: the
    // tabs form one row instead of one row each.
    return width > 0 ? width : INT_MAX;
}

MultiRowTabBar::Layout MultiRowTabBar::Arrange(int width) const
{
    // Works in two passes: the first splits the visible tabs into rows by their natural widths,
    // the second places the rows and stretches them. Hidden tabs keep the null rectangle and the
    // row -1 set here, which the callers rely on to skip them.
    Layout layout;
    const int tabs = count();
    layout.rects.assign(static_cast<size_t>(tabs), QRect());
    layout.row.assign(static_cast<size_t>(tabs), -1);
    // Rows of tab indexes: a tab that would run past the right edge starts a new row.
    std::vector<std::vector<int>> rows;
    std::vector<QSize> sizes(static_cast<size_t>(tabs));
    int used = 0;
    for (int i = 0; i < tabs; ++i) {
        if (!isTabVisible(i))
            continue;
        const QSize size = tabSizeHint(i);
        sizes[static_cast<size_t>(i)] = size;
        // All rows get the height of the tallest visible tab.
        layout.rowHeight = std::max(layout.rowHeight, size.height());
        // At width 300, tabs of 120, 100 and 90 need 310, so the third opens a second row. Every
        // row takes at least one tab; one wider than the bar stands alone and runs past the edge.
        if (rows.empty() || (used > 0 && used + size.width() > width)) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += size.width();
    }
    layout.rows = static_cast<int>(rows.size());
    if (rows.empty())
        return layout;
    // Row 0 also serves when no visible tab is current.
    int currentRow = 0;
    for (int r = 0; r < layout.rows; ++r)
        if (std::find(rows[r].begin(), rows[r].end(), currentIndex()) != rows[r].end())
            currentRow = r;
    const bool south = shape() == RoundedSouth || shape() == TriangularSouth;
    for (int r = 0; r < layout.rows; ++r) {
        const std::vector<int> &row = rows[static_cast<size_t>(r)];
        // The row's place counted from the pages: the current tab's row comes first, the
        // others follow in turn.
        const int place = (r - currentRow + layout.rows) % layout.rows;
        // Place 0 touches the pages: the top row for tabs below them, else the bottom row. With
        // three rows and the current tab in row 1, rows 0, 1 and 2 get places 2, 0 and 1; above
        // the pages they then lie at 0, 2 and 1 row heights.
        const int y = (south ? place : layout.rows - 1 - place) * layout.rowHeight;
        int natural = 0;
        for (int i : row)
            natural += sizes[static_cast<size_t>(i)].width();
        // Several rows share the full width; one row keeps the tabs' own widths.
        const int spare = layout.rows > 1 ? std::max(0, width - natural) : 0;
        const int n = static_cast<int>(row.size());
        int x = 0;
        for (int k = 0; k < n; ++k) {
            const int i = row[static_cast<size_t>(k)];
            // The remainder goes to the first tabs one pixel each, so the row ends exactly at the
            // full width: 7 spare pixels over 3 tabs add 3, 2 and 2.
            const int w = sizes[static_cast<size_t>(i)].width() + spare / n + (k < spare % n ? 1 : 0);
            layout.rects[static_cast<size_t>(i)] = QRect(x, y, w, layout.rowHeight);
            layout.row[static_cast<size_t>(i)] = place;
            x += w;
        }
    }
    return layout;
}

QRect MultiRowTabBar::RowTabRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return Arrange(width()).rects[static_cast<size_t>(index)];
}

int MultiRowTabBar::RowTabAt(const QPoint &position) const
{
    const Layout layout = Arrange(width());
    // Hidden tabs have null rectangles, which contain no point, so they are never hit.
    for (int i = 0; i < count(); ++i)
        if (layout.rects[static_cast<size_t>(i)].contains(position))
            return i;
    return -1;
}

int MultiRowTabBar::RowCount() const { return Arrange(width()).rows; }

QSize MultiRowTabBar::sizeHint() const
{
    const int available = AvailableWidth();
    const Layout layout = Arrange(available);
    // The sum runs over the tabs of all rows, and so is a usable width only when there is one row.
    int natural = 0;
    for (const QRect &rect : layout.rects)
        natural += rect.width();
    return {layout.rows > 1 ? available : natural, layout.rows * layout.rowHeight};
}

QSize MultiRowTabBar::minimumSizeHint() const
{
    // The bar may shrink to its widest tab, since the others can wrap below it. The height is that
    // of the rows at the available width.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i))
            widest = std::max(widest, tabSizeHint(i).width());
    return {widest, sizeHint().height()};
}

bool MultiRowTabBar::event(QEvent *event)
{
    // The hovered tab is found in the rows; QTabBar's own tracking knows one row only.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        const int hover = event->type() == QEvent::HoverLeave
                              ? -1
                              : RowTabAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        // Repaints only when the pointer reaches another tab or leaves them, not on every move.
        if (hover != hover_) {
            hover_ = hover;
            update();
        }
        return true;
    }
    default:
        return QTabBar::event(event);
    }
}

void MultiRowTabBar::paintEvent(QPaintEvent *)
{
    const Layout layout = Arrange(width());
    // The rows farthest from the pages first and the current tab last: a style may draw a
    // tab over its neighbours' edges.
    std::vector<int> order;
    for (int i = 0; i < count(); ++i)
        if (layout.row[static_cast<size_t>(i)] >= 0)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // The current tab sorts after every other; the rest go from the highest place down. The
        // sort is stable, so tabs of one row keep their order.
        const bool aCurrent = a == currentIndex(), bCurrent = b == currentIndex();
        if (aCurrent != bCurrent)
            return bCurrent;
        return layout.row[static_cast<size_t>(a)] > layout.row[static_cast<size_t>(b)];
    });
    const auto sameRow = [&](int a, int b) {
        // An index off either end counts as another row, which makes the outermost tabs the ends
        // of their rows.
        return b >= 0 && b < count() && layout.row[static_cast<size_t>(b)] == layout.row[static_cast<size_t>(a)];
    };
    QStylePainter painter(this);
    for (const int i : order) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // The base class filled the option for its single row, so the rectangle, the row and the
        // hover flag are replaced by those of this layout. A disabled tab is not highlighted.
        option.rect = layout.rects[static_cast<size_t>(i)];
        option.text = tabText(i);
        option.row = layout.row[static_cast<size_t>(i)];
        option.state.setFlag(QStyle::State_MouseOver, i == hover_ && isTabEnabled(i));
        // Where the tab stands in its row, and whether its neighbour there is the current one.
        int before = i - 1, after = i + 1;
        // Hidden tabs are passed over, so the neighbour is the nearest one on screen.
        while (before >= 0 && !isTabVisible(before))
            --before;
        while (after < count() && !isTabVisible(after))
            ++after;
        const bool first = !sameRow(i, before), last = !sameRow(i, after);
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first        ? QStyleOptionTab::Beginning
                          : last         ? QStyleOptionTab::End
                                         : QStyleOptionTab::Middle;
        option.selectedPosition = !first && before == currentIndex()  ? QStyleOptionTab::PreviousIsSelected
                                  : !last && after == currentIndex() ? QStyleOptionTab::NextIsSelected
                                                                     : QStyleOptionTab::NotAdjacent;
        // A style may mirror a bottom tab about the bar's first row (Fusion does), so each tab
        // is drawn in a first row moved down to its place.
        const int y = option.rect.top();
        option.rect.moveTop(0);
        painter.save();
        painter.translate(0, y);
        painter.drawControl(QStyle::CE_TabBarTab, option);
        painter.restore();
    }
}

void MultiRowTabBar::mousePressEvent(QMouseEvent *event)
{
    // The base handler is not called, as it would look the tab up in the one-row layout. The
    // signal goes out for any button, with -1 beside the tabs, as QTabBar does.
    const int index = RowTabAt(event->position().toPoint());
    emit tabBarClicked(index);
    if (event->button() != Qt::LeftButton || index < 0 || !isTabEnabled(index)) {
        // An ignored press travels on to the parent widget.
        event->ignore();
        return;
    }
    // Choosing a tab of another row turns the rows, so it may move away from under the pointer.
    setCurrentIndex(index);
}

void MultiRowTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit tabBarDoubleClicked(RowTabAt(event->position().toPoint()));
    // Qt sends the second of two quick presses as a double click instead of a press; without this
    // call it would select nothing.
    mousePressEvent(event);
}

// QTabWidget needs its bar set before the first page is added, hence in the constructor.
MultiRowTabWidget::MultiRowTabWidget(QWidget *parent) : QTabWidget(parent) { setTabBar(new MultiRowTabBar(this)); }

// The cast holds because setTabBar is protected: the bar stays the constructor's unless a subclass
// replaces it.
MultiRowTabBar *MultiRowTabWidget::RowBar() const { return static_cast<MultiRowTabBar *>(tabBar()); }

void MultiRowTabWidget::keyPressEvent(QKeyEvent *event)
{
    const bool pageKey = event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp;
    if (!pageKey || !(event->modifiers() & Qt::ControlModifier)) {
        QTabWidget::keyPressEvent(event);
        return;
    }
    // QTabWidget steps over disabled and hidden tabs on Ctrl+Tab; the page keys take the same way.
    const Qt::KeyboardModifiers modifiers =
        Qt::ControlModifier | (event->key() == Qt::Key_PageUp ? Qt::ShiftModifier : Qt::NoModifier);
    // Page Up becomes Ctrl+Shift+Tab and Page Down Ctrl+Tab. Calling the base handler directly
    // avoids sending a second event through the application.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, modifiers);
    QTabWidget::keyPressEvent(&tab);
    // The outcome is copied back, so a key the base left unhandled still reaches the parent.
    event->setAccepted(tab.isAccepted());
}
