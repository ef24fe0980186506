/*
 * Speeds up repeated painting by drawing certain elements once into a pixmap and copying it
 * afterwards. The two draw overrides decide whether an element qualifies, describe it in a Look
 * and give DrawKept a function that draws it through the base style; whatever does not qualify
 * goes straight to the base style. The pictures and the list of busy bars are mutable, since Qt's
 * draw methods are const. A Look must cover all that affects the result, or a wrong picture would
 * be copied.
 */
#include "shell/keptpictures.h"

#include <QPaintDevice>
#include <QHashFunctions>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

KeptPicturesStyle::KeptPicturesStyle() = default;

KeptPicturesStyle::KeptPicturesStyle(const QString &baseName) : QProxyStyle(baseName) {}

bool KeptPicturesStyle::Keeps() const
{
    return baseStyle()->inherits("QFusionStyle");
}

// Position is left out, so equal elements in different places share a picture. QPalette's ==
// ignores the current colour group, which is therefore compared on its own. Equal cache keys spare
// the full palette comparison, but palettes with different keys can still be equal.
bool KeptPicturesStyle::Look::operator==(const Look &other) const
{
    const QStyleOptionProgressBar &o = other.bar;
    return control == other.control && element == other.element && size == other.size && state == other.state &&
           direction == other.direction && ratio == other.ratio &&
           lineWidth == other.lineWidth && midLineWidth == other.midLineWidth && features == other.features &&
           frameShape == other.frameShape && bar.progress == o.progress && bar.minimum == o.minimum &&
           bar.maximum == o.maximum && bar.text == o.text && bar.textAlignment == o.textAlignment &&
           bar.textVisible == o.textVisible && bar.invertedAppearance == o.invertedAppearance &&
           bar.bottomToTop == o.bottomToTop && font == other.font && background == other.background &&
           palette.currentColorGroup() == other.palette.currentColorGroup() &&
           (palette.cacheKey() == other.palette.cacheKey() || palette == other.palette);
}

// Uses only some of the fields that == compares. Equal looks must give equal hashes, so a field
// may be added here only if == compares it too; a collision costs no more than one full
// comparison.
size_t KeptPicturesStyle::Hash(const Look &look)
{
    return qHashMulti(0, look.control, look.element, look.size.width(), look.size.height(), int(look.state),
                      look.bar.progress, look.bar.maximum, look.lineWidth);
}

template <typename Draw>
void KeptPicturesStyle::DrawKept(Look look, const QStyleOption &option, QPainter *painter, const QWidget *widget,
                                 Draw draw) const
{
    look.size = option.rect.size();
    look.state = option.state;
    look.direction = option.direction;
    look.palette = option.palette;
    look.ratio = painter->device()->devicePixelRatio();
    const size_t hash = Hash(look);
    auto kept = std::find_if(pictures_.begin(), pictures_.end(),
                             [&](const Picture &p) { return p.hash == hash && p.look == look; });
    if (kept == pictures_.end()) {
        // At 256 pictures the whole store is emptied, and the next one becomes the first again.
        // This bounds the memory without tracking which pictures are in use.
        if (pictures_.size() >= kKeptPictures)
            pictures_.clear();
        // A bar is drawn on the background its widget fills, as on the window itself (text on
        // a transparent picture would be blended otherwise); a panel on a transparent one.
        const bool bar = look.control;
        // A 100 by 20 element at ratio 2 gets 200 by 40 pixels; setting the ratio on the pixmap
        // lets the drawing go on in 100 by 20 units.
        QPixmap pixmap(look.size * look.ratio);
        pixmap.setDevicePixelRatio(look.ratio);
        if (!bar)
            pixmap.fill(Qt::transparent);
        QPainter picture(&pixmap);
        if (bar)
            picture.fillRect(QRect(QPoint(), look.size), option.palette.brush(QPalette::ColorRole(look.background)));
        // A painter on a new pixmap starts with default settings, so those of the real painter are
        // carried over.
        picture.setFont(painter->font());
        picture.setPen(painter->pen());
        picture.setLayoutDirection(option.direction);
        draw(&picture, widget);
        // The painter must let go of the pixmap before the pixmap is moved into the store.
        picture.end();
        kept = pictures_.insert(pictures_.end(), Picture{hash, std::move(look), std::move(pixmap)});
    }
    painter->drawPixmap(option.rect.topLeft(), kept->pixmap);
}

void KeptPicturesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (element != PE_PanelLineEdit || !frame || !Keeps() || !Keepable(painter)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    Look look;
    look.element = element;
    look.lineWidth = frame->lineWidth;
    look.midLineWidth = frame->midLineWidth;
    look.features = int(frame->features);
    look.frameShape = int(frame->frameShape);
    DrawKept(std::move(look), *option, painter, widget, [&](QPainter *picture, const QWidget *w) {
        // The option is const and placed in the widget, while the picture starts at its own
        // corner, so a copy is moved to 0, 0. The qualified call below reaches the base style
        // instead of this override again.
        QStyleOptionFrame at = *frame;
        at.rect.moveTo(0, 0);
        QProxyStyle::drawPrimitive(element, &at, picture, w);
    });
}

// Changes busy_ as well as answering. A bar drawn with range 0 to 0 is listed; drawn at 0 of 0 to
// 100 it stays listed; at 5 it is taken off, yet that draw still returns true so that the base
// style gets to stop its animation. Only the next draw can use a picture.
bool KeptPicturesStyle::MayAnimate(const QStyleOptionProgressBar &bar) const
{
    const auto was = std::find(busy_.begin(), busy_.end(), bar.styleObject);
    if (bar.minimum == bar.maximum) {
        if (was == busy_.end() && bar.styleObject) {
            // Bars destroyed while busy leave null pointers behind, which are cleared out when a
            // new bar is added.
            busy_.erase(std::remove(busy_.begin(), busy_.end(), nullptr), busy_.end());
            busy_.emplace_back(bar.styleObject);
        }
        return true;
    }
    if (was == busy_.end())
        return false;
    // The base style stops the animation only on a draw of a value above the minimum.
    if (bar.progress > bar.minimum)
        busy_.erase(was);
    return true;
}

bool KeptPicturesStyle::Keepable(const QPainter *painter)
{
    const qreal ratio = painter->device()->devicePixelRatio();
    // Ratios 1 and 2 equal their floor and pass; 1.5 does not. A plain shift of the painter is
    // allowed, as it moves the picture without changing it.
    return painter->transform().type() <= QTransform::TxTranslate && ratio == std::floor(ratio);
}

void KeptPicturesStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    // Only a bar that fills its background: its text is drawn on that background.
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
    // MayAnimate comes before Keepable so that a busy bar is recorded even when its draw could not
    // be kept anyway.
    if (element != CE_ProgressBar || !bar || !widget || !widget->autoFillBackground() || !Keeps() || MayAnimate(*bar) ||
        !Keepable(painter)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    Look look;
    look.control = true;
    look.element = element;
    look.font = painter->font();
    // The copy also takes in the bar's rect, which does no harm since == compares only the fields
    // it names.
    look.bar = *bar;
    look.background = widget->backgroundRole();
    DrawKept(std::move(look), *option, painter, widget, [&](QPainter *picture, const QWidget *w) {
        QStyleOptionProgressBar at = *bar;
        at.rect.moveTo(0, 0);
        QProxyStyle::drawControl(element, &at, picture, w);
    });
}
