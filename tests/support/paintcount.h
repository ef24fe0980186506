#pragma once
// Counts the paint events a widget receives from the count's making on.
#include <QEvent>
#include <QObject>

namespace testsupport {

class PaintCount : public QObject {
public:
    explicit PaintCount(QObject *widget) { widget->installEventFilter(this); }
    int Paints() const { return paints_; }

    bool eventFilter(QObject *, QEvent *event) override
    {
        paints_ += event->type() == QEvent::Paint;
        return false;
    }

private:
    int paints_ = 0;
};

} // namespace testsupport
