#pragma once
// Naming a widget for whoever looks for it: its object name (the control's name, what tests
// and the layout checks find it by) and its accessible name (what a screen reader says).
#include <QString>

namespace platform {

// Sets the widget's object name and its accessible name and returns the widget. A caption's
// "&&" (one '&' in a widget's text) is said as one '&'.
template <class W>
W *Named(W *widget, const char *name, const QString &accessible)
{
    widget->setObjectName(QString::fromLatin1(name));
    QString said = accessible;
    widget->setAccessibleName(said.replace(QStringLiteral("&&"), QStringLiteral("&")));
    return widget;
}

} // namespace platform
