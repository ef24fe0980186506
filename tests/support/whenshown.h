#pragma once
// Answers a modal dialog of type T the next time one is shown, as the user does: once the
// dialog's own event loop runs. A reply posted before the dialog opens would run too early,
// since the commands that lead up to it process events on their way. The offscreen platform
// does not make the dialog the active window, so keys for it go to its focus widget
// (dialog->focusWidget()), where the platform would deliver them. A dialog that closes or
// goes before the answer runs is not answered: the next one shown is.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace testsupport {

template <class T>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(T *)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    // True once the action ran.
    bool Done() const { return done_; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !armed_)
            if (T *dialog = qobject_cast<T *>(watched)) {
                armed_ = true;
                // Queued on this object, not on the dialog: Qt would drop a call with the
                // dialog, and no later dialog would be answered.
                QTimer::singleShot(0, this, [this, dialog = QPointer<T>(dialog)] {
                    if (!dialog || !dialog->isVisible()) {
                        armed_ = false;
                        return;
                    }
                    act_(dialog);
                    done_ = true;
                });
            }
        return false;
    }

private:
    std::function<void(T *)> act_;
    bool armed_ = false;
    bool done_ = false;
};

} // namespace testsupport
