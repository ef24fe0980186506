#pragma once
// An up-down (two arrow buttons) whose position, plus an offset, is shown in an associated
// edit. The position is a signed 16-bit value; with the offset 32768 the edit shows 0 to
// 65535.
#include <QAbstractSlider>
#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "controls/pendrix_export.h"

class PENDRIX_API TKUpDown : public QAbstractSlider {
    Q_OBJECT
public:
    explicit TKUpDown(QWidget *parent = nullptr);

    int32_t AssociatedControlOffset = 0;
    // The page's check before the position changes; returning false refuses the change.
    std::function<bool(QObject *sender, int16_t newPosition, int direction)> OnChanging;
    // The page's handler of a move: runs after the position has changed and the edit shows
    // it (direction +1 up, -1 down), for every way the user moves it (arrow click, arrow
    // keys, PageUp/PageDown, Home/End, the mouse wheel).
    std::function<void(QObject *sender, int direction)> OnClick;

    // The edit whose text shows the position; not owned.
    void SetAssociatedControl(QLineEdit *edit) { associated_ = edit; }
    QLineEdit *AssociatedControl() const { return associated_; }

    // Steps the position by one increment up (+1) or down (-1), when the check allows it.
    // A number typed into the edit since the last step is taken as the position first, so
    // the step starts from what the edit shows whether or not the up-down got the focus.
    void Step(int direction);

    QSize sizeHint() const override;

protected:
    // Asks the page's check; when allowed, writes position + offset into the edit.
    virtual bool DoCanChange(int16_t newPosition, int direction);
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Moves to the position to() gives from the current one, clamped to the range: the
    // number typed in the edit taken first, the page's check asked, the edit written and the
    // page's click handler run. Every move of the user's goes this way.
    void Move(const std::function<int(int from)> &to);
    // Takes the position from the edit's number, unless the edit still shows what the
    // up-down last wrote or holds no number.
    void TakeTypedPosition();

    QPointer<QLineEdit> associated_;
    QString written_;  // the text the up-down last wrote into the edit
};
