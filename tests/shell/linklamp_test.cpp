// A link lamp paints from pictures of its colour on the panel's background; an active and an
// inactive window may have different backgrounds, and the lamp shows its window's.
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "shell/linklamp.h"
#include "support/waits.h"

namespace {

TEST(LinkLampTest, ALampShowsTheBackgroundOfItsWindowsState)
{
    const QColor active(200, 220, 240), inactive(170, 170, 170);
    QWidget window, other;
    QPalette colours = window.palette();
    colours.setColor(QPalette::Active, QPalette::Window, active);
    colours.setColor(QPalette::Inactive, QPalette::Window, inactive);
    window.setPalette(colours);
    auto *lamp = new TLinkLamp(&window);
    lamp->move(5, 5);
    lamp->Show(1);
    window.resize(60, 30);
    window.show();
    other.show();
    const auto corner = [&] { return lamp->grab().toImage().pixelColor(0, 0); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kHangLimitMs));
        EXPECT_EQ(corner(), active);
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, testsupport::kHangLimitMs));
        EXPECT_EQ(corner(), inactive);
    }
}

} // namespace
