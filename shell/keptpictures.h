#pragma once
// The program's style: the desktop's style, except that it keeps what it drew of the two
// elements that a polling window repaints again and again with the same few looks, and
// copies a kept picture when the same one is asked for again:
// - the progress bar (the status line's bar steps with every request of the link, some 35
//   a poll, and QProgressBar paints each step at once), and
// - the line edit's panel (a changed value repaints its whole edit, panel and all).
// Fusion draws both as shaded, antialiased rounded rectangles: they were most of what the
// program did while it polled. It keeps pictures only for a base style that draws these
// elements from the style option alone (Fusion); any other style may animate them (a
// focus that fades in, a bar that slides), so it draws them itself every time. A bar
// without a range (the busy bar, which the style animates) is drawn every time too, and so
// is a bar that does not fill its background: its percentage would not be drawn as on the
// window (text on a transparent picture is blended otherwise). Pictures are kept at a whole
// device pixel ratio only: at a fractional one a widget's place falls between device pixels,
// where a copied picture lands a pixel away from what the style draws there.
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionProgressBar>
#include <vector>

class KeptPicturesStyle : public QProxyStyle {
public:
    // On the application's own style (the desktop's, or the one named with -style).
    KeptPicturesStyle();
    // On the style of that name.
    explicit KeptPicturesStyle(const QString &baseName);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

    // Whether the base style's pictures are kept, and how many are.
    bool Keeps() const;
    int KeptCount() const { return static_cast<int>(pictures_.size()); }

private:
    // What a picture shows: the element and every field of its option that the base style
    // draws from, the painter's font (a bar's text), the background a bar's widget fills and
    // the device's pixel ratio.
    struct Look {
        bool control = false;  // a ControlElement, else a PrimitiveElement
        int element = 0;
        QSize size;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QPalette palette;
        qreal ratio = 1;
        QFont font;            // a bar's only
        int background = -1;   // a bar's only: the palette role its widget fills
        QStyleOptionProgressBar bar;
        int lineWidth = 0, midLineWidth = 0, features = 0, frameShape = 0;
        bool operator==(const Look &other) const;
    };
    struct Picture {
        size_t hash;  // of the look's numbers, to pass over other pictures quickly
        Look look;
        QPixmap pixmap;
    };
    static size_t Hash(const Look &look);

    // Draws the element from a kept picture, keeping it first when it is new.
    template <typename Draw>
    void DrawKept(Look look, const QStyleOption &option, QPainter *painter, const QWidget *widget, Draw draw) const;
    // Whether the base style may be animating the bar: from a draw without a range (busy)
    // until it draws the bar with a range and a value above its minimum, the only draw that
    // stops the animation. Every draw in between goes to the base style.
    bool MayAnimate(const QStyleOptionProgressBar &bar) const;
    // Whether what is drawn on the painter can come from a kept picture: no scaling or
    // rotation, and whole device pixels.
    static bool Keepable(const QPainter *painter);

    static constexpr size_t kKeptPictures = 256;
    mutable std::vector<Picture> pictures_;
    mutable std::vector<QPointer<QObject>> busy_;  // bars the base style may be animating
};
