// The program's style keeps pictures of the line edit's panel and of the progress bar; what
// it shows must be what the base style draws, in every look and at every position, the
// first time and from a kept picture alike.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

#include "shell/keptpictures.h"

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
// widget, which is seldom at the window's corner.
template <typename Draw>
QImage Drawn(const QPalette &palette, const QFont &font, const QRect &widget, Draw draw)
{
    QImage image(140, 40, QImage::Format_RGB32);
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

} // namespace
