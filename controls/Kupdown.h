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

    // The edit whose text shows the position; not owned.
    void SetAssociatedControl(QLineEdit *edit) { associated_ = edit; }
    QLineEdit *AssociatedControl() const { return associated_; }

    // Steps the position by one increment up (+1) or down (-1), when the check allows it.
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
    QPointer<QLineEdit> associated_;
};
