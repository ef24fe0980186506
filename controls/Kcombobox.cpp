/*
 * Carries a point's value as the index of the chosen item: reported text is parsed into an index,
 * and the index becomes decimal text again for the write. Leaving the control and the edit
 * broadcast both run the base class's entry check, which asks Refusal for a reason.
 */
#include "controls/Kcombobox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <climits>

TKComboBox::TKComboBox(QWidget *parent)
    : QComboBox(parent), TKPostingControl(this, hAll, {QPalette::Base, QPalette::Button})
{
    // The click handler: the user chose an item. Connected first, so it runs before the
    // page's own handlers of the same signal.
    connect(this, &QComboBox::activated, this, [this] {
        try {
            UserActed();
        } catch (const std::exception &e) {
            qWarning("Choice on \"%s\" not handled: %s", qPrintable(objectName()), e.what());
        }
    });
}

void TKComboBox::keyPressEvent(QKeyEvent *event)
{
    HelpKey(this, event, HelpContextTERVO);
    QComboBox::keyPressEvent(event);
}

void TKComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // DoEdits returns true for an error, ValidateOnExit true for a passed check.
    if (ValidateOnExit(event, [this] { return DoEdits(); }))
        emit exited();
}

bool TKComboBox::DoEdits() { return CheckEntry(); }

QString TKComboBox::Refusal() const
{
    // An empty list passes even when Required is set, since it offers nothing to choose.
    return Required && count() > 0 && currentIndex() < 0 ? QStringLiteral("This field is required.") : QString();
}

void TKComboBox::Edit(TKMMOVEVAL &message)
{
    if (DoEdits())
        message.Result = 1;
}

void TKComboBox::ShowValue(const char *valueText)
{
    // Text without digits parses as 0 and selects the first item; "-3" clears the choice.
    const long long index = LeadingInteger(valueText);
    setCurrentIndex(index < 0 || index > INT_MAX ? -1 : static_cast<int>(index));
}

void TKComboBox::ShowNotAvailable()
{
    SetColor(clOlive);
    if (isEditable())
        setEditText(QStringLiteral("not available"));
    else
        setPlaceholderText(QStringLiteral("not available"));
    setCurrentIndex(-1);
}

std::optional<std::string> TKComboBox::ValueToPut() const
{
    // Nothing chosen writes nothing: "-1" would be stored as 255 or 65535 by an unsigned point.
    if (currentIndex() < 0)
        return std::nullopt;
    return std::to_string(currentIndex());
}

QStringList TKComboBox::ChangeLine() const
{
    // The remembered index may no longer fit the list; a blank then stands for the old value.
    const QString before = remembered_ >= 0 && remembered_ < count() ? itemText(remembered_) : QStringLiteral(" ");
    return {FieldName, before, currentText(), QStringLiteral("?")};
}
