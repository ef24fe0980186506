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

// A caption as shown where its mnemonic does nothing (the status line, a tool tip): its '&'
// marks dropped and each "&&" shown as one '&' ("E&xit" is "Exit", "Save && Exit" is
// "Save & Exit").
inline QString WithoutMnemonics(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i == caption.size())
            break;
        shown += caption[i];
    }
    return shown;
}

} // namespace platform
