/*
 * Translates between a check box and a point's value text: ShowValue sets the check from a
 * reported value, and ValueToPut forms the text to write. WatchBitNumber counts from 1, so number
 * 1 is bit 0 of the mask.
 */
#include "controls/Kcheckbox.h"

#include <QKeyEvent>

KBitCheckBox::KBitCheckBox(QWidget *parent, int maskBits)
    : QCheckBox(parent), TKPostingControl(this, hAll & ~hEdit, {QPalette::Window}), maskBits_(maskBits)
{
    connect(this, &QCheckBox::toggled, this, [this] {
        // Exceptions stop here because Qt does not support throwing out of a slot.
        try {
            UserActed();
            emit Click();
        } catch (const std::exception &e) {
            qWarning("Click on \"%s\" not handled: %s", qPrintable(objectName()), e.what());
        }
    });
}

void KBitCheckBox::keyPressEvent(QKeyEvent *event)
{
    HelpKey(this, event, HelpContextTERVO);
    QCheckBox::keyPressEvent(event);
}

void KBitCheckBox::ShowValue(const char *valueText)
{
    if (WatchBitNumber == bnNone) {
        setChecked(QString::fromUtf8(valueText) == TrueValue);
        return;
    }
    if (WatchBitNumber > maskBits_)
        return;
    // The mask as an unsigned number of maskBits bits.
    const uint32_t mask = static_cast<uint32_t>(static_cast<unsigned long long>(LeadingInteger(valueText)));
    // With mask 5 and WatchBitNumber 3, 5 >> 2 is 1, so the box is checked.
    setChecked((mask >> (WatchBitNumber - 1)) & 1u);
}

std::optional<std::string> KBitCheckBox::ValueToPut() const
{
    if (WatchBitNumber == bnNone)
        return isChecked() ? TrueValue.toStdString() : std::string("False");
    if (WatchBitNumber > maskBits_)
        return std::nullopt;
    const uint32_t all = maskBits_ == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    const uint32_t bit = 1u << (WatchBitNumber - 1);
    // For WatchBitNumber 3 of 16 bits, checked gives "4" and unchecked gives 65535 - 4, "65531".
    return std::to_string(isChecked() ? bit : all & ~bit);
}

QStringList KBitCheckBox::ChangeLine() const
{
    return {FieldName, OnOffText(remembered_), OnOffText(isChecked()), QStringLiteral("?")};
}
