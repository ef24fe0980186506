#include "controls/Kupdown.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "platform/convert.h"

TKUpDown::TKUpDown(QWidget *parent) : QAbstractSlider(parent)
{
    setOrientation(Qt::Vertical);
    setRange(0, 100);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every other way the user moves the position (PageUp/PageDown, Home/End, the mouse
    // wheel) is an action of the base class: the base class moves nothing itself, and the
    // move it asked for takes the path of an arrow click.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const int requested = sliderPosition();
        const int delta = requested - value();
        setSliderPosition(value());
        if (action == SliderToMinimum || action == SliderToMaximum)
            Move([requested](int) { return requested; });
        else if (delta != 0)
            Move([delta](int from) { return from + delta; });
    });
}

QSize TKUpDown::sizeHint() const { return {17, 24}; }

bool TKUpDown::DoCanChange(int16_t newPosition, int direction)
{
    const bool allowed = !OnChanging || OnChanging(this, newPosition, direction);
    if (allowed && associated_) {
        written_ = QString::number(static_cast<int64_t>(newPosition) + AssociatedControlOffset);
        associated_->setText(written_);
    }
    return allowed;
}

void TKUpDown::TakeTypedPosition()
{
    if (!associated_ || associated_->text() == written_)
        return;
    bool ok = false;
    const qlonglong typed = associated_->text().trimmed().toLongLong(&ok);
    if (!ok)
        return;
    const qlonglong position = std::clamp<qlonglong>(typed - AssociatedControlOffset, std::max(minimum(), -32768),
                                                     std::min(maximum(), 32767));
    setValue(static_cast<int>(position));
}

void TKUpDown::Step(int direction)
{
    Move([this, direction](int from) { return from + direction * std::max(1, singleStep()); });
}

void TKUpDown::Move(const std::function<int(int from)> &to)
{
    TakeTypedPosition();
    const int from = value();
    const int target = std::clamp(to(from), std::max(minimum(), -32768), std::min(maximum(), 32767));
    if (target == from)
        return;
    const int direction = target > from ? +1 : -1;
    try {
        if (!DoCanChange(static_cast<int16_t>(target), direction))
            return;
        setValue(target);
        if (OnClick)
            OnClick(this, direction);
    } catch (const std::exception &e) {
        qWarning("Up-down \"%s\" not moved: %s", qPrintable(objectName()), e.what());
    }
}

void TKUpDown::focusInEvent(QFocusEvent *event)
{
    if (associated_) {
        int n = 0;
        try {
            n = platform::StrToInt(associated_->text()) - AssociatedControlOffset;
        } catch (const platform::EConvertError &) {
            n = 0;
        }
        setValue(static_cast<int16_t>(n));
    }
    QAbstractSlider::focusInEvent(event);
}

void TKUpDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        Step(+1);
    else if (event->key() == Qt::Key_Down)
        Step(-1);
    else
        QAbstractSlider::keyPressEvent(event);
}

void TKUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Step(event->position().y() < height() / 2.0 ? +1 : -1);
}

void TKUpDown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    const QStyle::PrimitiveElement arrows[2] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown};
    for (int i = 0; i < 2; ++i) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = halves[i];
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        option.rect = halves[i].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrows[i], &option, &painter, this);
    }
}
