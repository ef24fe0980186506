/*
 * Paints round lamp pictures once per list and puts them on labels by index. The constructor fills
 * icons_ in the order of the lamp index constants, so the two must change together. Show records
 * the index on the label itself, where Shown reads it back; the list keeps no record of its
 * labels.
 */
#include "pages/common/lampicons.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVariant>

QPixmap LampPicture(int size, const QColor &colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel to leave room for the outline: size 16 gives a 14 x 14 circle.
    const QRectF r(1, 1, size - 2, size - 2);
    QRadialGradient glow(r.center() - QPointF(size / 6.0, size / 6.0), size / 1.6);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour.darker(120));
    painter.setBrush(glow);
    painter.setPen(QPen(colour.darker(200), 1));
    painter.drawEllipse(r);
    return pixmap;
}

TImageList::TImageList(Kind kind)
{
    if (kind == Alarms) {
        for (const QColor &c : {QColor(0, 200, 0), QColor(255, 255, 0), QColor(230, 0, 0), QColor(150, 150, 150),
                                QColor(128, 128, 0)})
            icons_.push_back(LampPicture(16, c));
    } else {
        for (const QColor &c : {QColor(192, 192, 192), QColor(255, 255, 0), QColor(230, 0, 0), QColor(0, 200, 0)})
            icons_.push_back(LampPicture(32, c));
    }
}

void TImageList::Show(QLabel *lamp, int index) const
{
    if (!lamp || index < 0 || index >= Count())
        return;
    // A lamp that already shows the picture is left alone: setting it again would repaint it
    // (and what lies under it) on every poll.
    const QPixmap &icon = icons_[static_cast<size_t>(index)];
    // The index alone is not enough: both kinds of list have an index 1, so the picture's cache
    // key must match too.
    if (Shown(lamp) == index && lamp->pixmap().cacheKey() == icon.cacheKey())
        return;
    lamp->setPixmap(icon);
    lamp->setProperty("imageIndex", index);
}

int TImageList::Shown(const QLabel *lamp)
{
    const QVariant v = lamp ? lamp->property("imageIndex") : QVariant();
    return v.isValid() ? v.toInt() : -1;
}
