// The program's style keeps pictures of the line edit's panel and of the progress bar; what
// it shows must be what the base style draws, in every look and at every position, the
// first time and from a kept picture alike, and a kept picture must not keep the base
// style's animation of a bar running.
#include <QAnimationDriver>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

#include "shell/keptpictures.h"
#include "support/paintcount.h"
#include "support/waits.h"

namespace {

// The largest difference of one colour channel between two images of one size.
int LargestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// Draws with a style on the window's background as a widget's paint does: clipped to the
// widget, which is seldom at the window's corner, on a screen of that pixel ratio.
template <typename Draw>
QImage Drawn(const QPalette &palette, const QFont &font, const QRect &widget, Draw draw, qreal ratio = 1)
{
    QImage image(QSize(140, 40) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(palette.color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(font);
    painter.translate(7, 5);
    painter.setClipRect(widget);
    draw(painter);
    return image;
}

class KeptPicturesTest : public ::testing::Test {
protected:
    std::unique_ptr<QStyle> fusion{QStyleFactory::create(QStringLiteral("fusion"))};
    KeptPicturesStyle kept{QStringLiteral("fusion")};
    QPalette palette = fusion->standardPalette();
    QFont font = QApplication::font();
};

TEST_F(KeptPicturesTest, LineEditPanelsAreTheBaseStylesInEveryLook)
{
    ASSERT_TRUE(kept.Keeps());
    QPalette coloured = palette;
    coloured.setColor(QPalette::Base, QColor(255, 255, 0));  // a schedule's colour on a result
    const struct {
        const char *name;
        QSize size;
        QStyle::State state;
        const QPalette *colours;
        int lineWidth;
    } cases[] = {
        {"enabled", {120, 22}, QStyle::State_Enabled | QStyle::State_Active, &palette, 1},
        {"focused", {120, 22}, QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus, &palette, 1},
        {"read only", {90, 24}, QStyle::State_Enabled | QStyle::State_Active | QStyle::State_ReadOnly, &palette, 1},
        {"disabled", {90, 24}, QStyle::State_None, &palette, 1},
        {"inactive window", {120, 22}, QStyle::State_Enabled, &palette, 1},
        {"coloured", {120, 22}, QStyle::State_Enabled | QStyle::State_Active, &coloured, 1},
        {"frameless", {120, 22}, QStyle::State_Enabled | QStyle::State_Active, &palette, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOptionFrame option;
        option.rect = QRect(QPoint(3, 2), c.size);
        option.state = c.state;
        option.palette = *c.colours;
        option.palette.setCurrentColorGroup(!(c.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                            : !(c.state & QStyle::State_Active) ? QPalette::Inactive
                                                                                 : QPalette::Active);
        option.lineWidth = c.lineWidth;
        const auto draw = [&](const QStyle &style) {
            return Drawn(*c.colours, font, option.rect,
                         [&](QPainter &p) { style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p); });
        };
        const QImage expected = draw(*fusion);
        const int before = kept.KeptCount();
        EXPECT_LE(LargestDifference(draw(kept), expected), 1);
        EXPECT_EQ(kept.KeptCount(), before + 1);
        EXPECT_LE(LargestDifference(draw(kept), expected), 1);  // from the kept picture
        EXPECT_EQ(kept.KeptCount(), before + 1);
    }
}

// The status line's bar, which fills its background.
QStyleOptionProgressBar BarAt(const QPalette &palette, int position, int maximum)
{
    QStyleOptionProgressBar option;
    option.rect = QRect(2, 4, 96, 18);
    option.state = QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Horizontal;
    option.palette = palette;
    option.minimum = 0;
    option.maximum = maximum;
    option.progress = position;
    option.textVisible = true;
    option.text = maximum > 0 ? QStringLiteral("%1%").arg(position * 100 / maximum) : QString();
    option.textAlignment = Qt::AlignCenter;
    return option;
}

TEST_F(KeptPicturesTest, ProgressBarsAreTheBaseStylesAtEveryPosition)
{
    QProgressBar bar;
    bar.setAutoFillBackground(true);
    for (const int maximum : {35, 100}) {
        for (int position = 0; position <= maximum; ++position) {
            SCOPED_TRACE(::testing::Message() << position << " of " << maximum);
            const QStyleOptionProgressBar option = BarAt(palette, position, maximum);
            const auto draw = [&](const QStyle &style) {
                return Drawn(palette, font, option.rect, [&](QPainter &p) {
                    p.fillRect(option.rect, palette.window());  // the widget's own background
                    style.drawControl(QStyle::CE_ProgressBar, &option, &p, &bar);
                });
            };
            const QImage expected = draw(*fusion);
            EXPECT_LE(LargestDifference(draw(kept), expected), 1);
            EXPECT_LE(LargestDifference(draw(kept), expected), 1);  // from the kept picture
        }
    }
    // One picture for each position, each drawn once.
    EXPECT_EQ(kept.KeptCount(), 36 + 101);
}

TEST_F(KeptPicturesTest, WhatAStyleMayAnimateOrBlendIsNeverKept)
{
    QProgressBar filled, unfilled;
    filled.setAutoFillBackground(true);
    const auto drawBar = [&](const QStyle &style, const QStyleOptionProgressBar &option, const QWidget *widget) {
        Drawn(palette, font, option.rect, [&](QPainter &p) { style.drawControl(QStyle::CE_ProgressBar, &option, &p, widget); });
    };
    // A bar without a range is the busy bar, which the style animates; a bar on its
    // parent's background would have its text blended on a transparent picture.
    drawBar(kept, BarAt(palette, 0, 0), &filled);
    drawBar(kept, BarAt(palette, 10, 35), &unfilled);
    drawBar(kept, BarAt(palette, 10, 35), nullptr);
    EXPECT_EQ(kept.KeptCount(), 0);

    // A base style other than Fusion may animate both elements: it draws them every time.
    KeptPicturesStyle windows(QStringLiteral("windows"));
    EXPECT_FALSE(windows.Keeps());
    QStyleOptionFrame frame;
    frame.rect = QRect(0, 0, 120, 22);
    frame.state = QStyle::State_Enabled;
    frame.palette = palette;
    frame.lineWidth = 1;
    Drawn(palette, font, frame.rect,
          [&](QPainter &p) { windows.drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, nullptr); });
    drawBar(windows, BarAt(palette, 10, 35), &filled);
    EXPECT_EQ(windows.KeptCount(), 0);
}

TEST_F(KeptPicturesTest, BarsAndPanelsAreTheBaseStylesOnEitherBackgroundAtEveryPixelRatio)
{
    // The status line's bar fills its background from Window; a bar in a list or a table
    // fills it from Base.
    QProgressBar onWindow, onBase;
    onWindow.setAutoFillBackground(true);
    onBase.setAutoFillBackground(true);
    onBase.setBackgroundRole(QPalette::Base);
    QStyleOptionFrame panel;
    panel.rect = QRect(3, 2, 120, 22);
    panel.state = QStyle::State_Enabled | QStyle::State_Active;
    panel.palette = palette;
    panel.lineWidth = 1;
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        // A widget's place at a fractional ratio falls between device pixels: nothing kept.
        const int keeps = ratio == std::floor(ratio) ? 1 : 0;
        for (const QProgressBar *bar : {&onWindow, &onBase}) {
            for (const int position : {0, 10, 35}) {
                SCOPED_TRACE(::testing::Message() << "ratio " << ratio << ", background role " << bar->backgroundRole()
                                                  << ", " << position << " of 35");
                const QStyleOptionProgressBar option = BarAt(palette, position, 35);
                const auto draw = [&](const QStyle &style) {
                    return Drawn(
                        palette, font, option.rect,
                        [&](QPainter &p) {
                            p.fillRect(option.rect, palette.brush(bar->backgroundRole()));
                            style.drawControl(QStyle::CE_ProgressBar, &option, &p, bar);
                        },
                        ratio);
                };
                const QImage expected = draw(*fusion);
                const int before = kept.KeptCount();
                EXPECT_LE(LargestDifference(draw(kept), expected), 1);
                EXPECT_LE(LargestDifference(draw(kept), expected), 1);  // from a kept picture, if any
                EXPECT_EQ(kept.KeptCount(), before + keeps);
            }
        }
        SCOPED_TRACE(::testing::Message() << "ratio " << ratio << ", line edit panel");
        const auto draw = [&](const QStyle &style) {
            return Drawn(
                palette, font, panel.rect,
                [&](QPainter &p) { style.drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p); }, ratio);
        };
        const QImage expected = draw(*fusion);
        const int before = kept.KeptCount();
        EXPECT_LE(LargestDifference(draw(kept), expected), 1);
        EXPECT_LE(LargestDifference(draw(kept), expected), 1);
        EXPECT_EQ(kept.KeptCount(), before + keeps);
    }
}

// Advances Qt's animations by hand, a frame of an injected clock at a time, in place of the
// timer that advances them with the real clock.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Paints of the widget while the animations run that many frames.
    int PaintsOver(QWidget &widget, int frames)
    {
        QCoreApplication::processEvents();
        const testsupport::PaintCount count(&widget);
        for (int frame = 0; frame < frames; ++frame) {
            now_ += 16;
            advance();
            QCoreApplication::processEvents();
        }
        return count.Paints();
    }

private:
    qint64 now_ = 0;
};

// The base style animates a busy bar until it draws the bar with a range and a value above
// its minimum. The status line's bar goes from busy to a range with its value at 0, then
// steps through values whose pictures are kept: those steps must still reach the base style.
TEST_F(KeptPicturesTest, ABarThatWasBusyStopsRepaintingOnceItHasARangeAndAValue)
{
    SteppedAnimations animations;
    QProgressBar bar;
    bar.setStyle(&kept);
    bar.setAutoFillBackground(true);
    bar.setFixedSize(96, 18);
    bar.setRange(0, 35);
    bar.setValue(0);
    bar.show();
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar, testsupport::kHangLimitMs));
    for (const int value : {1, 2, 3, 0}) {  // a poll's steps, kept
        bar.setValue(value);
        QCoreApplication::processEvents();
    }
    ASSERT_GT(kept.KeptCount(), 0);

    bar.setRange(0, 0);
    EXPECT_GT(animations.PaintsOver(bar, 30), 10);  // busy: the base style animates it

    bar.setRange(0, 35);
    bar.setValue(0);
    QCoreApplication::processEvents();
    for (const int value : {1, 2, 3}) {
        bar.setValue(value);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(animations.PaintsOver(bar, 30), 0);
    EXPECT_EQ(bar.value(), 3);
}

} // namespace
