// The up-down steps from a number typed into its edit since its last step, whether or not
// it got the focus in between, and its click handler sees the edit showing the new
// position.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/Kupdown.h"

TEST(UpDownTypedSinceLastStep, StepsFromTheTypedNumberAndThenRunsItsClick)
{
    QLineEdit edit;
    TKUpDown arrows;
    arrows.setRange(-32768, 32767);
    arrows.setValue(-32768);
    arrows.AssociatedControlOffset = 32768;
    arrows.SetAssociatedControl(&edit);
    QStringList seen;
    arrows.OnClick = [&](QObject *, int) { seen << edit.text() + QLatin1Char('@') + QString::number(arrows.value()); };

    QTest::keyClick(&arrows, Qt::Key_Up);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    // Typed in the edit; the arrows are stepped again without a focus change.
    edit.setText(QStringLiteral("6000"));
    QTest::keyClick(&arrows, Qt::Key_Up);
    QTest::keyClick(&arrows, Qt::Key_Down);
    QTest::keyClick(&arrows, Qt::Key_Down);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1@-32767"), QStringLiteral("6001@-26767"),
                                 QStringLiteral("6000@-26768"), QStringLiteral("5999@-26769")}));

    // Text that is no number leaves the position as it was; a number beyond the range
    // steps from the range's end.
    edit.setText(QStringLiteral("abc"));
    QTest::keyClick(&arrows, Qt::Key_Up);
    EXPECT_EQ(edit.text(), QStringLiteral("6000"));
    edit.setText(QStringLiteral("70000"));
    QTest::keyClick(&arrows, Qt::Key_Down);
    EXPECT_EQ(edit.text(), QStringLiteral("65534"));
}
