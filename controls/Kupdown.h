#pragma once
// An up-down (two arrow buttons) whose position, plus an offset, is shown in an associated
// edit. The position is a signed 16-bit value; with the offset 32768 the edit shows 0 to
// 65535.
#include <QAbstractSlider>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>

#include "controls/pendrix_export.h"

class PENDRIX_API TKUpDown : public QAbstractSlider {
    Q_OBJECT
public:
    explicit TKUpDown(QWidget *parent = nullptr);

    int32_t AssociatedControlOffset = 0;
    // The page's check before the position changes; returning false refuses the change.
    std::function<bool(QObject *sender, int16_t newPosition, int direction)> OnChanging;
    // The page's handler of a move: runs after the position has changed and the edit shows
    // it (direction +1 up, -1 down), for every way the user moves it (arrow click, the
    // Up/Down keys on the arrows or in the edit, a notch of the mouse wheel).
    std::function<void(QObject *sender, int direction)> OnClick;

    // The edit whose text shows the position; not owned. The Up and Down keys pressed in it
    // step the up-down, as they do on the arrows.
    void SetAssociatedControl(QLineEdit *edit);
    QLineEdit *AssociatedControl() const { return associated_; }

    // Steps the position by one increment up (+1) or down (-1), clamped to the range, when
    // the check allows it: the number typed into the edit since the last step is taken as
    // the position first (so the step starts from what the edit shows whether or not the
    // up-down got the focus), the page's check asked, the edit written and the page's click
    // handler run. Every move of the user's goes this way.
    void Step(int direction);

    // The number the edit shows: position + offset, or the number typed into the edit since
    // the last step (where the next step starts). Screen readers read this.
    qint64 ShownValue() const;

    QSize sizeHint() const override;

protected:
    // Asks the page's check; when allowed, writes position + offset into the edit.
    virtual bool DoCanChange(int16_t newPosition, int direction);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // Only Up and Down move the position, by one increment; Home, End, PageUp and PageDown
    // do not (on a calibration they would drive a live output to its end in one key).
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // One increment per notch of the wheel, whatever the modifiers.
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The step a key asks for: +1 for Up, -1 for Down, 0 for any other key or an Up/Down
    // held with Ctrl, Alt or Meta.
    static int KeyStep(const QKeyEvent *event);
    // The position of the edit's number (clamped to the range), unless the edit still shows
    // what the up-down last wrote or holds no number.
    std::optional<int> TypedPosition() const;

    QPointer<QLineEdit> associated_;
    QString written_;  // the text the up-down last wrote into the edit
    int wheelRest_ = 0;  // wheel rotation short of a whole notch (high-resolution wheels)
};
