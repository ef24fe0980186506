// The alarm and I/O status pages on the real point database over the simulated analyzer:
// their scan lists and how the lamps, names and readings follow the analyzer.
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <set>

#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Kradiobutton.h"
#include "controls/Klabel.h"
#include "page_fixture.h"
#include "pages/status/fmalarm.h"
#include "pages/status/iostatus.h"
#include "pages/status/uww.h"
#include "support/grab.h"

namespace {

// Fixture that puts one alarm page on the live point database. The page is built after the base
// set-up and destroyed before the base tear-down, so it never outlives what the base provides.
class AlarmPage : public LivePageTest {
protected:
    void SetUp() override
    {
        LivePageTest::SetUp();
        page = std::make_unique<TfrmAlarm>();
        page->resize(1100, 700);
        Register(page.get());
    }
    void TearDown() override
    {
        page.reset();
        LivePageTest::TearDown();
    }
    std::unique_ptr<TfrmAlarm> page;
};

TEST_F(AlarmPage, ActivationListsEveryLampOnExpressPageEleven)
{
    page->ActivatePage();
    const std::vector<TDbId> ids = Primary();
    EXPECT_EQ(ids.size(), 71u);
    // A set drops repeats, so an equal size proves that no point is listed twice.
    EXPECT_EQ(std::set<TDbId>(ids.begin(), ids.end()).size(), 71u);
    // The scan order is part of what is checked, not just the membership: 504 stands between 350
    // and 352, and 1415 between 355 and 356, so a sorted list would fail.
    EXPECT_EQ(std::vector<TDbId>(ids.begin() + 13, ids.begin() + 24),
              (std::vector<TDbId>{349, 350, 504, 352, 353, 355, 1415, 356, 1416, 358, 359}));
    EXPECT_EQ(db->GetExpressScan().GetPage(), 11);
    // On this page the poll reads the same points in the same order as the page's own list, unlike
    // the I/O page, where the poll is shorter.
    EXPECT_EQ(Active(), ids);
    // Every lamp's point is read with the page.
    EXPECT_EQ(page->Lamps.size(), 69u);
    for (TKImage *lamp : page->Lamps)
        EXPECT_TRUE(std::count(ids.begin(), ids.end(), lamp->DbId)) << lamp->objectName().toStdString();
}

TEST_F(AlarmPage, LampsAndStreamPanelsFollowTheAnalyzer)
{
    // Point 20 holds the streams less one: "1" gives "2-STREAMS" and two panels, the later "3"
    // gives four.
    Set(20, "1");
    Set(407, "True");
    Set(347, "True");
    Set(1416, "True");   // stream 1, Reference 2 high alarm
    Set(1124, "True");   // stream 4, Zero high alarm
    Set(1471, "True");
    page->ActivatePage();
    Poll();

    EXPECT_EQ(TImageList::Shown(page->SystemAlarm), lamp::SysRed);
    for (const char *red : {"SensorTemp", "imS1R2A", "imS4ZA", "imDIOLL1"})
        EXPECT_EQ(TImageList::Shown(page->Lamp(QString::fromLatin1(red))), lamp::Red) << red;
    // Several of these sit beside a lamp that is red above, such as imS1R2D beside imS1R2A, so a
    // value that reached the wrong lamp would show here.
    for (const char *green : {"SensorTempLow", "imS1R2D", "imS4ZD", "imDIOHL1", "imgLock2", "DCPowerAlarm"})
        EXPECT_EQ(TImageList::Shown(page->Lamp(QString::fromLatin1(green))), lamp::Green) << green;
    EXPECT_EQ(host.streamDisplay, QStringLiteral("2-STREAMS"));
    EXPECT_EQ(page->lblStream4->text(), QStringLiteral("Stream 4"));
    std::vector<bool> shown;
    // The page itself is not shown yet, so isVisible() would be false for every panel. isHidden()
    // tells only whether the panel was hidden explicitly.
    for (QGroupBox *panel : page->StreamPan)
        shown.push_back(!panel->isHidden());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));

    Set(347, "False");
    Set(20, "3");
    Poll();
    EXPECT_EQ(TImageList::Shown(page->Lamp(QStringLiteral("SensorTemp"))), lamp::Green);
    for (QGroupBox *panel : page->StreamPan)
        EXPECT_FALSE(panel->isHidden());
    page->show();
    testsupport::GrabToPng(page.get(), testsupport::ShotsFolder() + QStringLiteral("/alarm_page.png"));

    // A count out of range leaves panels and display as they were.
    Set(20, "9");
    Poll();
    for (QGroupBox *panel : page->StreamPan)
        EXPECT_FALSE(panel->isHidden());
    // The text still comes from the last count in range, 3, which reads as four streams.
    EXPECT_EQ(host.streamDisplay, QStringLiteral("4-STREAMS"));
}

// Fixture for the I/O status page, with the same build and destroy order as the alarm fixture,
// plus a fixed number locale for the tests' duration.
class IOStatusPage : public LivePageTest {
protected:
    void SetUp() override
    {
        // The default locale is process-wide. Setting it before the page exists keeps expected
        // texts such as "4.100" independent of the machine's settings; TearDown puts the C locale
        // in place afterwards.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        LivePageTest::SetUp();
        page = std::make_unique<TfrmIOStatus>();
        page->resize(1100, 560);
        Register(page.get());
    }
    void TearDown() override
    {
        page.reset();
        LivePageTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }
    std::unique_ptr<TfrmIOStatus> page;
};

TEST_F(IOStatusPage, ActivationListsNamesOnceAndStatesForThePoll)
{
    page->ActivatePage();
    const std::vector<TDbId> primary = Primary();
    EXPECT_EQ(primary.size(), 73u);
    EXPECT_EQ(std::set<TDbId>(primary.begin(), primary.end()).size(), 73u);
    EXPECT_EQ(db->GetExpressScan().GetPage(), 15);
    const std::vector<TDbId> polled = Active();
    // Only 37 of the 73 points are polled; texts that rarely change are left to the read at tab
    // show.
    EXPECT_EQ(polled.size(), 37u);
    EXPECT_EQ(std::vector<TDbId>(polled.begin(), polled.begin() + 6), (std::vector<TDbId>{392, 407, 1544, 1545, 1546, 1547}));
    EXPECT_EQ(std::vector<TDbId>(polled.end() - 2, polled.end()), (std::vector<TDbId>{1476, 1475}));
    // Names are read with the page; the live readings, analog outputs among them, poll.
    for (TDbId id : {247, 957, 1197, 255, 1504, 1552})
        EXPECT_FALSE(std::count(polled.begin(), polled.end(), id)) << id;
    for (TDbId id : {486, 487, 1149, 1150, 1151, 1152})
        EXPECT_EQ(std::count(polled.begin(), polled.end(), id), 1) << id;
}

TEST_F(IOStatusPage, LampsNamesAndReadingsFollowTheAnalyzer)
{
    // The relays and solenoids share one packed value: 257 is 256 + 1, so bit 0 lights RState[0]
    // and bit 8 lights imgS[0], while the loops below expect the rest grey.
    Set(380, "257");  // relay 1 and solenoid 1
    Set(410, "True");
    Set(1136, "True");
    Set(1128, "True");
    // This point works in the opposite sense to the lamp: "True" gives "DC Power Disconnected" and
    // a grey lamp, and the "False" set further down gives "DC Power Connected".
    Set(1476, "True");
    Set(1475, "False");
    Set(486, "4.1");
    Set(1547, "-12.34567");
    Set(247, "Purge valve");
    Set(1555, "kPa");
    Set(407, "False");
    page->ActivatePage();
    Poll(false);  // the one read at tab show

    EXPECT_EQ(TImageList::Shown(page->RState[0]), lamp::Red);
    EXPECT_EQ(TImageList::Shown(page->imgS[0]), lamp::Red);
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(TImageList::Shown(page->RState[k]), lamp::Grey) << k;
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(TImageList::Shown(page->imgS[k]), lamp::Grey) << k;
    EXPECT_EQ(TImageList::Shown(page->Lat[0]), lamp::Red);
    EXPECT_EQ(TImageList::Shown(page->Lat[1]), lamp::Grey);
    EXPECT_EQ(TImageList::Shown(page->Lat[15]), lamp::Red);
    EXPECT_EQ(TImageList::Shown(page->DState[7]), lamp::Red);
    EXPECT_EQ(TImageList::Shown(page->DCPowerStatus), lamp::Grey);
    EXPECT_EQ(page->labDCPower->text(), QStringLiteral("DC Power Disconnected"));
    EXPECT_EQ(TImageList::Shown(page->ACPowerStatus), lamp::Red);
    EXPECT_EQ(page->labACPower->text(), QStringLiteral("AC Power Connected"));
    EXPECT_EQ(TImageList::Shown(page->KImage1), lamp::SysGreen);
    EXPECT_EQ(page->edtAODesc[0]->text(), QStringLiteral("4.100"));
    // Readings are rounded to three decimals, not cut: -12.34567 becomes -12.346, and 4.1 is
    // padded to 4.100.
    EXPECT_EQ(page->edAIR[3]->text(), QStringLiteral("-12.346"));
    EXPECT_EQ(page->lblRelay[0]->text(), QStringLiteral("Purge valve"));
    EXPECT_EQ(page->AIUnit[3]->text(), QStringLiteral("kPa"));
    page->show();
    testsupport::GrabToPng(page.get(), testsupport::ShotsFolder() + QStringLiteral("/io_status_page.png"));

    // The poll reads the states and the analog-output readings, not the names.
    Set(486, "9.5");
    Set(247, "Renamed");
    // 2 has only bit 1 set, so the first relay's lamp must go out as the second one lights.
    Set(380, "2");
    Set(1476, "False");
    Poll();
    EXPECT_EQ(page->edtAODesc[0]->text(), QStringLiteral("9.500"));
    EXPECT_EQ(page->lblRelay[0]->text(), QStringLiteral("Purge valve"));
    EXPECT_EQ(TImageList::Shown(page->RState[0]), lamp::Grey);
    EXPECT_EQ(TImageList::Shown(page->RState[1]), lamp::Red);
    EXPECT_EQ(page->labDCPower->text(), QStringLiteral("DC Power Connected"));

    // The text goes straight to the control, without the analyzer. Text that is no number shows as
    // zero in the usual three decimals.
    page->edAIR[0]->Respond("not a number");
    EXPECT_EQ(page->edAIR[0]->text(), QStringLiteral("0.000"));
}

} // namespace

namespace {

// The pages show values only: a save of everything below them sends nothing, even after a
// hidden control of theirs changed state.
TEST_F(IOStatusPage, SaveOfEveryStatusPageWritesNothing)
{
    // These two pages are locals, so they are gone before TearDown runs, just as the fixture's own
    // page is reset before the base tear-down.
    TfraWW analysis;
    TfrmAlarm alarms;
    Register(&analysis);
    Register(&alarms);
    Set(1609, "True");
    Set(20, "2");
    Set(380, "3");
    analysis.ActivatePage();
    Poll();
    page->ActivatePage();
    Poll(false);
    analysis.MSOff->setChecked(true);
    // Everything recorded so far belongs to loading the pages. Clearing it here leaves only the
    // traffic caused by the save below.
    server.ClearRequests();

    for (QWidget *w : std::initializer_list<QWidget *>{&analysis, &alarms, page.get()})
        for (uint32_t msg : {platform::KM_EDIT, platform::KM_BEFOREPOST, platform::KM_PUT}) {
            // A new message for each broadcast keeps a Result left by one page from showing up in
            // the check of the next.
            platform::TMessage message{msg, 0, 0, 0};
            platform::Broadcast(w, message);
            EXPECT_EQ(message.Result, 0) << w->objectName().toStdString();
        }
    EXPECT_EQ(db->WriteChanges(), 0);
    // A zero from WriteChanges does not prove that nothing was sent, since a successful write
    // returns zero too, so the recorded requests are searched as well. The size test must come
    // first, because a block may be shorter than two bytes.
    for (const sim::RecordedRequest &r : server.Requests())
        EXPECT_FALSE(r.block.size() >= 2 && (r.block[1] == 0x04 || r.block[1] == 0x06)) << "a point was written";
}

} // namespace
