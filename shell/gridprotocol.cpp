// The column grid as a data-aware control: its colour, the save veto, error and warning
// reports, and the messages it answers.
#include <QPalette>
#include <exception>

#include "platform/dialogs.h"
#include "shell/advcolumngrid.h"

QColor KAdvColumnGrid::Color() const { return palette().color(QPalette::Base); }

// Only the Base role is replaced, in a copy of the palette, so the other colours stay. Color reads
// the same role back, which the alarm check in the reports relies on.
void KAdvColumnGrid::SetColor(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void KAdvColumnGrid::FireBeforePostEvent(bool &canPost)
{
    // Saving is allowed unless the handler objects, whatever the caller passed in.
    canPost = true;
    if (BeforePost)
        BeforePost(this, canPost);
}

void KAdvColumnGrid::DoBeforePost(platform::TMessage &message)
{
    bool canPost = true;
    FireBeforePostEvent(canPost);
    // A Result of 1 vetoes the save; without a veto Result is left as it came.
    if (!canPost)
        message.Result = 1;
}

void KAdvColumnGrid::Dispatch(platform::TMessage &message)
{
    try {
        if (message.Msg == platform::KM_BEFOREPOST)
            DoBeforePost(message);
    } catch (const std::exception &e) {
        // A failed handler must never let a save look successful.
        qWarning("KM_BEFOREPOST failed on grid \"%s\": %s", qPrintable(objectName()), e.what());
        message.Result = 1;
    } catch (...) {
        qWarning("KM_BEFOREPOST failed on grid \"%s\"", qPrintable(objectName()));
        message.Result = 1;
    }
}

QWidget *KAdvColumnGrid::FindMe() { return ShowParentForm(this); }

bool KAdvColumnGrid::CanTakeFocus() const
{
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

void KAdvColumnGrid::ReportError(const QString &text)
{
    Beep();
    // A second error while the alarm colour still shows must not save that colour as the normal
    // one.
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    const bool inStatusBars = ShowControlError(this, FindMe(), text);
    // A disabled or hidden grid cannot take the focus, so the user is told by a box which item is
    // meant.
    if (CanTakeFocus()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString note = QStringLiteral("* Note:  Error applies to an item that is currently disabled.\n\nItem name:  ") +
                         objectName() + QStringLiteral("\nItem type:  ") +
                         QString::fromLatin1(metaObject()->className());
    // A null form has no status bars: the note always comes in a box below the grid.
    ShowControlError(this, nullptr, inStatusBars ? text + QStringLiteral("\n\n") + note : note);
}

bool KAdvColumnGrid::ReportWarning(const QString &text)
{
    Beep();
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    FindMe();
    const bool yes = platform::Dialogs().MessageDlg(text + QStringLiteral("\n\nContinue?"), platform::MsgDlgType::Warning,
                                                    platform::mbYesNo, 0) == platform::mrYes;
    // After a No the alarm colour stays, and savedColour_ still holds the colour to return to. The
    // focus goes to the grid after either answer.
    if (yes)
        SetColor(savedColour_);
    setFocus(Qt::OtherFocusReason);
    return yes;
}
