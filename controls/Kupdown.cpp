#include "controls/Kupdown.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>

#include "platform/convert.h"

namespace {

// What a screen reader reads of the arrows: the number the edit shows (position + offset),
// with the range in the same terms. The value is not set from outside: the arrows move by
// one increment at a time, as the user moves them.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(TKUpDown *arrows) : QAccessibleWidget(arrows, QAccessible::Slider) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(Arrows()->ShownValue());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Arrows()->ShownValue(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override
    {
        return static_cast<qint64>(Arrows()->maximum()) + Arrows()->AssociatedControlOffset;
    }
    QVariant minimumValue() const override
    {
        return static_cast<qint64>(Arrows()->minimum()) + Arrows()->AssociatedControlOffset;
    }
    QVariant minimumStepSize() const override { return std::max(1, Arrows()->singleStep()); }

private:
    TKUpDown *Arrows() const { return static_cast<TKUpDown *>(widget()); }
};

QAccessibleInterface *UpDownAccessibleFactory(const QString &className, QObject *object)
{
    auto *arrows = qobject_cast<TKUpDown *>(object);
    return arrows && className == QLatin1String("TKUpDown") ? new UpDownAccessible(arrows) : nullptr;
}

} // namespace

TKUpDown::TKUpDown(QWidget *parent) : QAbstractSlider(parent)
{
    setOrientation(Qt::Vertical);
    setRange(0, 100);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    static const bool accessible = (QAccessible::installFactory(UpDownAccessibleFactory), true);
    (void)accessible;
}

void TKUpDown::SetAssociatedControl(QLineEdit *edit)
{
    if (associated_)
        associated_->removeEventFilter(this);
    associated_ = edit;
    if (edit)
        edit->installEventFilter(this);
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

std::optional<int> TKUpDown::TypedPosition() const
{
    if (!associated_ || associated_->text() == written_)
        return std::nullopt;
    bool ok = false;
    const qlonglong typed = associated_->text().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int>(std::clamp<qlonglong>(typed - AssociatedControlOffset, std::max(minimum(), -32768),
                                                   std::min(maximum(), 32767)));
}

qint64 TKUpDown::ShownValue() const
{
    return static_cast<qint64>(TypedPosition().value_or(value())) + AssociatedControlOffset;
}

void TKUpDown::Step(int direction)
{
    if (const std::optional<int> typed = TypedPosition())
        setValue(*typed);
    const int from = value();
    const int target = std::clamp(from + direction * std::max(1, singleStep()), std::max(minimum(), -32768),
                                  std::min(maximum(), 32767));
    if (target == from)
        return;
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

int TKUpDown::KeyStep(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    if (event->key() == Qt::Key_Up)
        return +1;
    if (event->key() == Qt::Key_Down)
        return -1;
    return 0;
}

bool TKUpDown::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down pressed in the edit step the arrows, as on the arrows themselves: the
    // way a keyboard-only user trims a value while reading it.
    // The event's type is asked first: the edit's pointer is read only for a key press, never
    // for the events the edit sends while it is being destroyed (it is no edit any more then).
    if (event->type() == QEvent::KeyPress && watched == associated_ && isEnabled()) {
        if (const int step = KeyStep(static_cast<QKeyEvent *>(event))) {
            Step(step);
            return true;
        }
    }
    return QAbstractSlider::eventFilter(watched, event);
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
    if (const int step = KeyStep(event)) {
        Step(step);
        return;
    }
    // Every other key is left to the widgets around (Ctrl+Tab to a tab control, Tab to the
    // focus chain); the slider's own keys (PageUp/PageDown, Home/End) move nothing.
    QWidget::keyPressEvent(event);
}

void TKUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Step(event->position().y() < height() / 2.0 ? +1 : -1);
}

void TKUpDown::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const QPoint angle = event->angleDelta();
    int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (event->inverted())
        delta = -delta;
    // A notch is 120; a high-resolution wheel sends parts of one, kept until a notch is whole.
    wheelRest_ += delta;
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        Step(+1);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        Step(-1);
    }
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
