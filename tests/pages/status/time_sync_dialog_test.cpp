// The clock dialog: the token of the PC's time or of a date and time entered by hand.
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "pages/common/pagehelpers.h"
#include "pages/status/utimesyncdlg.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/timetoken.h"
#include "support/grab.h"

namespace {

// Fixes the PC's time at 14:05:09 on 7 March 2026, so a test can work out the token it expects.
// The clock is global: SetUp puts a ManualClock in place and TearDown hands SetClock a null
// pointer, so no test leaves its clock to the next.
class TimeSyncDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<platform::ManualClock>(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)));
        platform::SetClock(clock);
    }
    void TearDown() override { platform::SetClock(nullptr); }

    // Gets the expected token from the platform's conversion and not from the dialog, so the two
    // are worked out separately.
    static uint32_t TokenOf(const QDateTime &t) { return platform::DateTimeToTimeToken(platform::QDateTimeToDateTime(t)); }

    std::shared_ptr<platform::ManualClock> clock;
};

TEST_F(TimeSyncDialog, OkWithPcTimeTakesTheTimeOfTheClick)
{
    TTimeSyncDlg dialog;
    EXPECT_FALSE(dialog.dtDate->isEnabled());
    EXPECT_FALSE(dialog.dtTime->isEnabled());
    dialog.show();
    const uint32_t shown = TokenOf(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)));
    EXPECT_EQ(dialog.Token, shown);
    EXPECT_EQ(dialog.labToken->text(), QString::number(shown));
    EXPECT_EQ(dialog.dtDate->date(), QDate(2026, 3, 7));
    testsupport::GrabToPng(&dialog, testsupport::ShotsFolder() + QStringLiteral("/time_sync_dialog.png"));

    // The click comes 90 seconds after the show: 14:05:09 becomes 14:06:39. OK must read the clock
    // again, not reuse the token made for the label.
    clock->Advance(90 * 1000);
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Token, TokenOf(QDateTime(QDate(2026, 3, 7), QTime(14, 6, 39))));
    EXPECT_EQ(dialog.labToken->text(), QString::number(shown));  // the label keeps the older token
}

TEST_F(TimeSyncDialog, ManualTimeUsesOnlyTheTimeOfDayOfTheTimePicker)
{
    TTimeSyncDlg dialog;
    dialog.show();
    dialog.rbManualTime->setChecked(true);
    EXPECT_TRUE(dialog.dtDate->isEnabled());
    EXPECT_TRUE(dialog.dtTime->isEnabled());
    dialog.dtDate->setDate(QDate(2030, 1, 2));
    // The time picker also carries a date, here 5 May 2011. It must be dropped: the token joins
    // the date picker's 2 January 2030 with 23:59:58.
    dialog.dtTime->setDateTime(QDateTime(QDate(2011, 5, 5), QTime(23, 59, 58)));
    const uint32_t expected = TokenOf(QDateTime(QDate(2030, 1, 2), QTime(23, 59, 58)));
    EXPECT_EQ(dialog.Token, expected);
    EXPECT_EQ(dialog.labToken->text(), QString::number(expected));
    // An hour passes before OK. With a manual time the click must not read the clock, so the token
    // stays as entered.
    clock->Advance(3600 * 1000);
    dialog.btnOk->click();
    EXPECT_EQ(dialog.Token, expected);

    dialog.rbCurrentTime->setChecked(true);
    EXPECT_FALSE(dialog.dtDate->isEnabled());
}

TEST_F(TimeSyncDialog, LargeTokenShowsUnsigned)
{
    // Stands in for the page host and answers a token with the top bit set. 0x80000001 is
    // 2147483649 unsigned, while a label made through a signed int would read -2147483647.
    class HighTokens : public PageHost {
    public:
        void SetStreamDisplay(const QString &) override {}
        platform::TDateTime TimestampTokenToDate(uint32_t) override { return 0; }
        uint32_t DateToTimestampToken(platform::TDateTime) override { return 0x80000001u; }
    } host;
    // The host is a local object handed over by address, so it is set before the dialog asks for a
    // token and taken away again before it goes out of scope.
    pagehost::SetHost(&host);
    TTimeSyncDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.labToken->text(), QStringLiteral("2147483649"));
    pagehost::SetHost(nullptr);
}

TEST_F(TimeSyncDialog, OnlyTheAnalyzersYearsAreOfferedAndAPcTimeOutsideThemIsRefused)
{
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    // Ownership moves to SetDialogs on the next line, so this plain pointer is kept to read the
    // recorded texts. It is not used after SetDialogs(nullptr).
    platform::ScriptedDialogService *dialogs = scripted.get();
    platform::SetDialogs(std::move(scripted));
    TTimeSyncDlg dialog;
    EXPECT_EQ(dialog.dtDate->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(dialog.dtDate->maximumDate(), QDate(2063, 12, 31));

    // A PC clock beyond the analyzer's years.
    platform::SetClock(std::make_shared<platform::ManualClock>(QDateTime(QDate(2070, 6, 1), QTime(8, 0))));
    dialog.show();
    // The refusal has three parts: the result is not Accepted, exactly one message is given, and
    // the dialog stays open for another try.
    dialog.btnOk->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs->Texts(), QStringList{QStringLiteral("The analyzer's clock takes dates from the year 2000 to 2063.")});
    EXPECT_TRUE(dialog.isVisible());
    platform::SetDialogs(nullptr);
}

TEST_F(TimeSyncDialog, CancelAndTheCloseBoxEndWithoutOk)
{
    TTimeSyncDlg dialog;
    dialog.show();
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    TTimeSyncDlg closed;
    // exec() runs its own event loop and returns only when the dialog ends, so the close is queued
    // beforehand and runs once that loop has started.
    QTimer::singleShot(0, &closed, [&closed] { closed.close(); });
    EXPECT_EQ(closed.exec(), QDialog::Rejected);
}

} // namespace
