/*
 * Turns each reported value text into a lamp's State, then gives the page's handler its turn.
 * Respond compares the whole text with TrueValue or asks the subclass's WatchedBit for one bit;
 * paintEvent steps in only for disabled lamps.
 */
#include "controls/Kimage.h"

#include <QPainter>
#include <QStyle>

#include "database/linkerror.h"

KStateImage::KStateImage(QWidget *parent) : QLabel(parent), TKDataControl(this, hRegister, {QPalette::Window}) {}

void KStateImage::Respond(const char *valueText)
{
    const char *value = valueText ? valueText : "";
    try {
        if (WatchBitNumber == bnNone) {
            State = QString::fromUtf8(value) == TrueValue ? 1 : 0;
        } else if (const std::optional<bool> bit = WatchedBit(value)) {
            // A bit out of range leaves State as it was, yet the handler below still runs.
            State = *bit ? 1 : 0;
        }
        bool doDefault = true;
        if (OnDBPointValueChanged)
            OnDBPointValueChanged(this, value, doDefault);
    } catch (const LinkError &) {
        throw;  // a failed transaction of the page's handler is the read's failure: it goes to the command
    } catch (const std::exception &e) {
        qWarning("Value of point %u not shown on \"%s\": %s", DbId, qPrintable(objectName()), e.what());
    }
}

void KStateImage::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    if (isEnabled() || picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemPixmap(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), picture);
}

std::optional<bool> TKImage::WatchedBit(const char *valueText) const
{
    if (WatchBitNumber > bnBit7)
        return std::nullopt;
    const auto code = static_cast<unsigned char>(valueText[0]);
    // Numbering starts at 1 for bit 0: with mask 5, a WatchBitNumber of 3 shifts by 2 and reads 1.
    // An empty text reads as 0, so off.
    return ((code >> (WatchBitNumber - 1)) & 1u) != 0;
}
