#pragma once
// Grabs a widget (shown offscreen, laid out) to a PNG file for a visual check.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

class QWidget;

namespace testsupport {

// Saves the widget's picture to path; returns false when nothing could be written.
bool GrabToPng(QWidget *widget, const QString &path);
// Folder for pictures a test leaves behind: $KORRIN_SHOTS or the build's "shots" folder.
QString ShotsFolder();
// Counts distinct colours in the picture; a blank widget has one or two.
int DistinctColours(const QString &pngPath);

// A window as the user sees it: grabbed once, saved in the shots folder for a person to look
// at, and asked what shows at its widgets' places.
class Picture {
public:
    // Grabs the window as it stands (shown, at its present size).
    Picture(QWidget *window, const QString &fileName);
    // The program's screen: every shown window at its place, stacked as a window manager
    // stacks them (a window that stays on top, or belongs to one that does, over the others;
    // a window over the window it belongs to), so that a window covered by another is seen
    // covered. Places are counted from the top left of all the windows.
    static Picture Screen(const QString &fileName);
    bool Saved() const { return saved_; }
    const QImage &Image() const { return image_; }
    // The widget's rectangle in the picture.
    QRect Place(const QWidget *widget) const;
    // The colour at a point of the widget, in its own coordinates (its centre by default).
    QColor ColourAt(const QWidget *widget, QPoint at) const;
    QColor ColourAt(const QWidget *widget) const;
    // How many pixels of the widget's place show exactly this colour (a text's ink shows it
    // inside its strokes).
    int Pixels(const QWidget *widget, const QColor &colour) const;
    // Holds when the widget is in sight whole and the picture shows it as it draws itself:
    // nothing covers or cuts it, so what it holds (its text, its check mark) is what the
    // user reads there.
    ::testing::AssertionResult ShowsWhole(QWidget *widget) const;
    // Holds when the widget (an edit, a label, a button, a combo box) holds the text and the
    // picture shows it whole.
    ::testing::AssertionResult ShowsText(QWidget *widget, const QString &text) const;

private:
    Picture() = default;
    QWidget *window_ = nullptr;  // null for the screen
    QPoint origin_;              // the screen's top left
    QImage image_;
    bool saved_ = false;
};

} // namespace testsupport

// Colours in test messages read "#rrggbb".
inline void PrintTo(const QColor &colour, std::ostream *os) { *os << colour.name().toStdString(); }
