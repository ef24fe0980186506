/*
 * Takes pictures of widgets and answers what a user would see in them. A Picture grabs its image
 * once, from one window or, through Screen(), from the shown windows painted together, and its
 * questions are answered from that image. Place() translates a widget's position into image
 * coordinates, and the colour, pixel and visibility checks build on it. ShowsText() compares the
 * held string first and then relies on ShowsWhole(), which draws the widget afresh and compares
 * the result with the picture. Positions and that fresh drawing are read live, so a widget moved
 * or changed after the grab no longer matches.
 */
#include "grab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace testsupport {

// Fits the widget to its contents before the grab, so its size may change, unlike with Picture.
// Events are processed after the resize to let the new layout take effect. A null widget gives
// false.
bool GrabToPng(QWidget *widget, const QString &path)
{
    if (!widget)
        return false;
    if (!widget->isVisible())
        widget->show();
    widget->adjustSize();
    QApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    // Saving does not create folders, so the path is made first; if that fails, the save fails and
    // the function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !pixmap.isNull() && pixmap.save(path, "PNG");
}

QString ShotsFolder()
{
    const QByteArray env = qgetenv("KORRIN_SHOTS");
    // A variable that is set but empty counts as unset and gives the build's folder.
    const QString dir = env.isEmpty() ? QStringLiteral(KORRIN_SHOTS_DIR) : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    return dir;
}

// A file that cannot be read loads as an image of size 0 by 0, so the result is 0.
int DistinctColours(const QString &pngPath)
{
    const QImage image(pngPath);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

Picture::Picture(QWidget *window, const QString &fileName) : window_(window)
{
    if (!window->isVisible())
        window->show();
    QApplication::processEvents();
    // RGB32 makes each pixel opaque, so pixel values can be compared directly with QColor::rgb(),
    // whose alpha is full as well.
    image_ = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saved_ = !image_.isNull() && image_.save(ShotsFolder() + QLatin1Char('/') + fileName, "PNG");
}

Picture Picture::Screen(const QString &fileName)
{
    QApplication::processEvents();
    // The window a window belongs to, and whether it is kept over the others.
    const auto owner = [](const QWidget *w) { return w->parentWidget() ? w->parentWidget()->window() : nullptr; };
    // Goes up the chain of owners, so a plain dialog belonging to a window that stays on top is
    // put in the upper layer too.
    const auto layer = [&owner](const QWidget *w) {
        for (; w; w = owner(w))
            if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                return 1;
        return 0;
    };
    // Counts the owners above a window: 0 for a main window, 1 for its dialog, 2 for a message box
    // over that dialog.
    const auto depth = [&owner](const QWidget *w) {
        int n = 0;
        for (w = owner(w); w; w = owner(w))
            ++n;
        return n;
    };
    QList<QWidget *> windows;
    // Starts empty and grows to the rectangle around the windows taken. With no window shown it
    // stays empty, the image is null and Saved() is false.
    QRect all;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)) {
            windows << w;
            all = all.united(w->geometry());
        }
    // Sorted from bottom to top for painting. The layer is compared before the depth, so (0, 2) is
    // painted before (1, 0); windows with equal pairs keep their order in the list.
    std::stable_sort(windows.begin(), windows.end(), [&](QWidget *a, QWidget *b) {
        return std::pair(layer(a), depth(a)) < std::pair(layer(b), depth(b));
    });
    Picture picture;
    picture.origin_ = all.topLeft();
    picture.image_ = QImage(all.size(), QImage::Format_RGB32);
    picture.image_.fill(Qt::darkGray);
    QPainter painter(&picture.image_);
    // Later windows paint over earlier ones, which is how covering gets into the picture. With
    // windows at (100, 50) and (300, 20) the common corner is (100, 20), so the first is painted
    // at (0, 30) and the second at (200, 0).
    for (QWidget *w : windows)
        painter.drawPixmap(w->geometry().topLeft() - all.topLeft(), w->grab());
    // The painter must let go of the image before it is saved and the picture handed back.
    painter.end();
    picture.saved_ = !picture.image_.isNull() && picture.image_.save(ShotsFolder() + QLatin1Char('/') + fileName, "PNG");
    return picture;
}

QRect Picture::Place(const QWidget *widget) const
{
    // A screen picture has no window of its own, so places come from global positions less the
    // common corner. For a window picture the widget must be the window itself or lie inside it,
    // as mapTo() requires an ancestor.
    if (!window_)
        return QRect(widget->mapToGlobal(QPoint(0, 0)) - origin_, widget->size());
    return QRect(widget == window_ ? QPoint(0, 0) : widget->mapTo(window_, QPoint(0, 0)), widget->size());
}

QColor Picture::ColourAt(const QWidget *widget, QPoint at) const
{
    return image_.pixelColor(Place(widget).topLeft() + at);
}

QColor Picture::ColourAt(const QWidget *widget) const
{
    return ColourAt(widget, widget->rect().center());
}

int Picture::Pixels(const QWidget *widget, const QColor &colour) const
{
    // Clipped to the image, because reading a pixel outside it is invalid. A widget wholly outside
    // leaves an empty rectangle, the loops do not run and the count is 0.
    const QRect place = Place(widget).intersected(image_.rect());
    const QRgb wanted = colour.rgb();
    int count = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            count += image_.pixel(x, y) == wanted ? 1 : 0;
    return count;
}

::testing::AssertionResult Picture::ShowsWhole(QWidget *widget) const
{
    const std::string name = widget->objectName().toStdString();
    const QRect place = Place(widget);
    if (!widget->isVisible())
        return ::testing::AssertionFailure() << name << " is hidden";
    // Cut by a parent: outside a scroll area's viewport, a group box or the window.
    const QWidget *outermost = window_ ? window_ : widget->window();
    // Climbs up to and including the outermost window, and stops before that window's own parent:
    // a dialog may well lie outside the window it belongs to without being cut.
    for (const QWidget *parent = widget->parentWidget(); parent && parent != outermost->parentWidget();
         parent = parent->parentWidget())
        if (!Place(parent).contains(place))
            return ::testing::AssertionFailure() << name << " is cut by " << parent->objectName().toStdString();
    // The widget drawn alone has the window colour behind it where the picture has its
    // parent's: the rounded corners are left out, and elsewhere a background a few levels
    // apart is let pass, while a different text or mark is far from what it stands on.
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The skipped corners are squares of 3 by 3 pixels. The tolerance applies to each colour
    // channel alone: 240 against 226 passes, 240 against 220 fails.
    constexpr int kCorner = 3, kTolerance = 16;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            if ((x < kCorner || x >= own.width() - kCorner) && (y < kCorner || y >= own.height() - kCorner))
                continue;
            // The picture is read without clipping here; the check against the parents has to come
            // first, as it makes sure that the place lies inside the window.
            const QRgb a = own.pixel(x, y), b = image_.pixel(place.topLeft() + QPoint(x, y));
            if (std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
                std::abs(qBlue(a) - qBlue(b)) > kTolerance)
                return ::testing::AssertionFailure() << name << " is covered or drawn otherwise at " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Picture::ShowsText(QWidget *widget, const QString &text) const
{
    // Stays empty for a widget of another kind, so a non-empty text is reported as not held.
    QString held;
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        held = edit->text();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        held = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        held = button->text();
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        held = combo->currentText();
    // The match is exact. A button's text includes the "&" of its shortcut, so the expected text
    // needs it too.
    if (held != text)
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " holds \"" << held.toStdString()
                                             << "\", not \"" << text.toStdString() << '"';
    return ShowsWhole(widget);
}

} // namespace testsupport
