/*
 * Keeps a caption label in step with its edit. The label is a sibling, not a child, so Qt does not
 * carry parent, visibility, enabling or position over to it; event and moveEvent copy them once
 * the base class has run.
 */
#include "controls/Klabelededit.h"

#include <QEvent>
#include <QLayout>
#include <QMoveEvent>

TKLabeledEdit::TKLabeledEdit(QWidget *parent) : TKEdit(parent), label_(new QLabel(parent))
{
    label_->setObjectName(QStringLiteral("SubLabel"));
    label_->setBuddy(this);
    PlaceLabel();
}

TKLabeledEdit::~TKLabeledEdit()
{
    // The QPointer is null if the shared parent has already deleted the label.
    if (label_ && label_->parent() == parent())
        label_->deleteLater();
}

bool TKLabeledEdit::event(QEvent *event)
{
    const bool handled = TKEdit::event(event);
    if (!label_)
        return handled;
    switch (event->type()) {
    case QEvent::ParentChange:
        label_->setParent(parentWidget());
        // setParent hides a widget, so visibility has to be set again.
        label_->setVisible(isVisible());
        PlaceLabel();
        break;
    case QEvent::Show:
        label_->show();
        break;
    case QEvent::Hide:
        label_->hide();
        break;
    case QEvent::EnabledChange:
        label_->setEnabled(isEnabled());
        break;
    default:
        break;
    }
    return handled;
}

void TKLabeledEdit::moveEvent(QMoveEvent *event)
{
    TKEdit::moveEvent(event);
    PlaceLabel();
}

namespace {

// Whether the layout or one of the layouts nested in it holds the widget.
bool Holds(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    if (layout->indexOf(widget) >= 0)
        return true;
    // indexOf sees direct items only, hence the recursion; an item that is no layout passes null
    // and yields false.
    for (int i = 0; i < layout->count(); ++i)
        if (Holds(layout->itemAt(i)->layout(), widget))
            return true;
    return false;
}

} // namespace

void TKLabeledEdit::PlaceLabel()
{
    if (!label_)
        return;
    QWidget *p = label_->parentWidget();
    if (p && Holds(p->layout(), label_))
        return;
    label_->adjustSize();
    // An edit at y 50 with a label 16 high puts the label at y 31.
    label_->move(x(), y() - label_->height() - 3);
}

QStringList TKLabeledEdit::ChangeLine() const
{
    return {label_ ? label_->text() : QString(), RememberedValue(), text(), QStringLiteral("?")};
}
