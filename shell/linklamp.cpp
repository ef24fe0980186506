/*
 * Show keeps a colour index and asks for a repaint only when it changes; paintEvent then copies
 * the picture that Picture draws at first need, and changeEvent drops the stored ones with the old
 * palette.
 */
#include "shell/linklamp.h"

#include <QEvent>
#include <algorithm>
#include <QPainter>

TLinkLamp::TLinkLamp(QWidget *parent) : QWidget(parent)
{
    // Qt then leaves the background unerased, so each picture must fill the whole 14 by 14 square,
    // the corners outside the disc too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(14, 14);
}

void TLinkLamp::Show(int index)
{
    const int colour = index >= 0 && index < kColours ? index : 0;
    if (colour == shown_)
        return;
    shown_ = colour;
    update();
}

const QPixmap &TLinkLamp::Picture(int colour)
{
    static const QColor colours[kColours] = {QColor(0x90, 0x90, 0x90), QColor(0x1b, 0x6e, 0x20),
                                             QColor(0x3c, 0xf0, 0x3c), QColor(0xe0, 0x20, 0x20),
                                             QColor(0xf0, 0xd0, 0x20)};
    const QPalette &window = palette();  // in the colour group of the window's state
    QPixmap &picture = pictures_[static_cast<size_t>(window.currentColorGroup())][static_cast<size_t>(colour)];
    const qreal ratio = devicePixelRatio();
    // A null picture was not drawn yet; another ratio means a screen of another scale. At 1.5 the
    // pixmap has 21 by 21 pixels, still drawn in 14 by 14 units.
    if (picture.isNull() || picture.devicePixelRatio() != ratio) {
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        QPainter painter(&picture);
        painter.fillRect(rect(), window.brush(backgroundRole()));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.setBrush(colours[colour]);
        painter.drawEllipse(1, 1, 12, 12);
    }
    return picture;
}

void TLinkLamp::paintEvent(QPaintEvent *)
{
    // Before the first Show the index is -1, painted as colour 0.
    QPainter(this).drawPixmap(0, 0, Picture(std::max(shown_, 0)));
}

void TLinkLamp::changeEvent(QEvent *event)
{
    // The pictures hold the background: a new palette draws them again.
    if (event->type() == QEvent::PaletteChange)
        pictures_ = {};
    QWidget::changeEvent(event);
}
