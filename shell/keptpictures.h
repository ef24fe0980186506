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
// window (text on a transparent picture is blended otherwise).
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
    // draws from, the painter's font (a bar's text) and the device's pixel ratio.
    struct Look {
        bool control = false;  // a ControlElement, else a PrimitiveElement
        int element = 0;
        QSize size;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QPalette palette;
        qreal ratio = 1;
        QFont font;            // a bar's only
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
    // Whether a bar's busy animation may still run: the base style stops it only when it
    // draws the bar with a range again.
    bool LeavesBusy(const QStyleOptionProgressBar &bar) const;

    static constexpr size_t kKeptPictures = 256;
    mutable std::vector<Picture> pictures_;
    mutable std::vector<QPointer<QObject>> busy_;  // bars last drawn busy
};
