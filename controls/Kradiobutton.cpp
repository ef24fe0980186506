/*
 * Ties a radio button's checked state to one value of a point. ShowValue and Restore go through
 * SetChecked, and a button that becomes checked runs UserActed and emits Click, whether the user
 * or code caused it.
 */
#include "controls/Kradiobutton.h"

#include <QKeyEvent>

TKRadioButton::TKRadioButton(QWidget *parent)
    : QRadioButton(parent), TKPostingControl(this, hAll & ~hEdit, {QPalette::Window})
{
    connect(this, &QRadioButton::toggled, this, [this](bool checked) {
        if (!checked)
            return;
        try {
            UserActed();
            emit Click();
        } catch (const std::exception &e) {
            qWarning("Click on \"%s\" not handled: %s", qPrintable(objectName()), e.what());
        }
    });
}

void TKRadioButton::SetChecked(bool checked)
{
    if (checked || !isChecked() || !autoExclusive()) {
        setChecked(checked);
        return;
    }
    // Qt keeps the checked button of an exclusive set checked, so exclusivity is lifted just for
    // the uncheck.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void TKRadioButton::keyPressEvent(QKeyEvent *event)
{
    HelpKey(this, event, HelpContextTERVO);
    QRadioButton::keyPressEvent(event);
}

void TKRadioButton::ShowValue(const char *valueText) { SetChecked(QString::fromUtf8(valueText) == TrueValue); }

std::optional<std::string> TKRadioButton::ValueToPut() const
{
    // An unchecked button offers no value, so it cannot overwrite the checked one's.
    if (!isChecked())
        return std::nullopt;
    return TrueValue.toStdString();
}

QStringList TKRadioButton::ChangeLine() const
{
    return {FieldName, OnOffText(remembered_), OnOffText(isChecked()), QStringLiteral("?")};
}
