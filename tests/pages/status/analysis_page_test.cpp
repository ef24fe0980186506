// The analysis page on the real point database over the simulated analyzer: its scan list,
// the decimal-places setting, and how each reported value shows.
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <algorithm>
#include <set>

#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Klabel.h"
#include "page_fixture.h"
#include "pages/status/uww.h"
#include "platform/convert.h"
#include "platform/paths.h"
#include "support/grab.h"

namespace {

// Builds a fresh page on the live database for each test and feeds it along two paths. Set gives a
// point a value that Poll brings to the activated page, so the whole way from analyzer to widget
// is covered. Report hands a text straight to one control, with no poll, so a single translation
// can be tried with odd input. The tests then compare what the widgets show. ActivatePage comes
// first wherever a test depends on the scan list, the decimal format or the schedule colours.
class AnalysisPage : public LivePageTest {
protected:
    // The locale is set before the page exists because the date and AM/PM texts expected below are
    // US English. The base set-up runs before the page is built.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        LivePageTest::SetUp();
        page = std::make_unique<TfraWW>();
        page->resize(1000, 640);
        Register(page.get());
    }
    // Undoes SetUp in reverse: the page goes before the base tears down what it was built on, and
    // the C locale returns so later tests in this process do not inherit US formats.
    void TearDown() override
    {
        page.reset();
        LivePageTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }
    static void WriteDecimalPlaces(const QByteArray &content)
    {
        // WriteOnly truncates, so a shorter setting leaves no tail of the previous one. The file
        // is closed when the function returns, before the page reads it.
        QFile file(platform::DataFile(QStringLiteral("dispPlace.cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A value as the database reports it to a control.
    static void Report(TKDataControl *control, const char *value) { control->Respond(value); }

    std::unique_ptr<TfraWW> page;
};

TEST_F(AnalysisPage, ActivationListsTheDisplayedPointsOnExpressPageZero)
{
    page->ActivatePage();
    const std::vector<TDbId> ids = Primary();
    EXPECT_EQ(ids.size(), 105u);
    // The set drops duplicates, so an equal size proves that no point is listed twice. The first
    // and last six ids then pin the order.
    EXPECT_EQ(std::set<TDbId>(ids.begin(), ids.end()).size(), 105u);
    EXPECT_EQ(std::vector<TDbId>(ids.begin(), ids.begin() + 6), (std::vector<TDbId>{45, 611, 68, 91, 1269, 114}));
    EXPECT_EQ(std::vector<TDbId>(ids.end() - 6, ids.end()), (std::vector<TDbId>{392, 20, 407, 1556, 1609, 1431}));
    EXPECT_EQ(db->GetExpressScan().GetPage(), 0);
    EXPECT_EQ(Active(), ids);  // no secondary list: the poll reads the whole list
    EXPECT_FALSE(db->GetExpressScan().GetWaitFlag());
    EXPECT_FALSE(page->Initialising);
}

TEST_F(AnalysisPage, DecimalPlacesSettingChoosesTheResultFormat)
{
    // Before the first activation: the general format.
    Report(page->edtLastNormal[0], "12.34567");
    EXPECT_EQ(page->edtLastNormal[0]->text(), QStringLiteral("12.34567"));

    // One value, 12.34567, goes through every format: three places round to 12.346, four to
    // 12.3457, two to 12.35. The digit 7, an empty file, a text that is no number and a missing
    // file all end in two places.
    const struct {
        std::optional<QByteArray> file;
        const char *format;
        const char *shown;
    } cases[] = {
        {QByteArray("3"), "0.000", "12.346"}, {QByteArray("0"), "0", "12"},     {QByteArray("4"), "0.0000", "12.3457"},
        {QByteArray("7"), "0.00", "12.35"},   {QByteArray(""), "0.00", "12.35"}, {QByteArray("x1"), "0.00", "12.35"},
        {std::nullopt, "0.00", "12.35"},
    };
    for (const auto &c : cases) {
        // Removing the file first lets the nullopt case run without one, instead of with the
        // content of the case before it.
        QFile::remove(platform::DataFile(QStringLiteral("dispPlace.cfg")));
        if (c.file)
            WriteDecimalPlaces(*c.file);
        page->ActivatePage();
        EXPECT_EQ(page->ResultFormat, QString::fromLatin1(c.format)) << c.file.value_or("(none)").constData();
        // The new format applies from the next notification.
        Report(page->edtLastGain[2], "12.34567");
        EXPECT_EQ(page->edtLastGain[2]->text(), QString::fromLatin1(c.shown));
    }
    // The last case left the format at 0.00, so a text that is no number shows as zero with two
    // places.
    Report(page->edtLastZero[1], "not a number");
    EXPECT_EQ(page->edtLastZero[1]->text(), QStringLiteral("0.00"));
}

TEST_F(AnalysisPage, PolledValuesShowTranslated)
{
    // The host turns the date into the token stored at point 388, so the text expected below has
    // to survive the conversion both ways.
    const platform::TDateTime when = platform::EncodeDateTime(2026, 3, 7, 14, 5, 9);
    const uint32_t token = host.DateToTimestampToken(when);
    Set(388, std::to_string(token));
    Set(0, "KX-1");
    Set(402, "2");
    Set(394, "10");
    Set(393, "4");
    Set(1431, "5");
    // Stream counts and stream numbers are stored from zero: 1 at point 20 shows as 2-STREAMS, and
    // 1 at point 392 makes CurrentStream 2.
    Set(20, "1");
    Set(392, "1");
    Set(407, "True");
    Set(1295, "Ref gas B");
    Set(391, "3");
    Set(454, "1.5");
    Set(408, "PPB");
    Set(29, "117");
    page->ActivatePage();
    Poll();

    EXPECT_EQ(page->ledUnitDateTime->text(), QStringLiteral("March 7, 2026 2:05:09 PM"));
    EXPECT_EQ(page->edtSiteId->text(), QStringLiteral("KX-1"));
    EXPECT_EQ(page->ledCurrAnaState->text(), QStringLiteral("Purging"));
    EXPECT_EQ(page->ledCurrAnaRunNumber->text(), QStringLiteral("5"));
    EXPECT_EQ(page->SequencerState->text(), QStringLiteral("Manual Sequencer 3 On"));
    EXPECT_EQ(host.streamDisplay, QStringLiteral("2-STREAMS"));
    EXPECT_EQ(page->CurrentStream, 2);
    EXPECT_EQ(page->labStream[1]->text(), QStringLiteral("Stream 2 Active"));
    // Run type 3 (Reference 2) of stream 2 shows the name the user gave that run.
    EXPECT_EQ(page->ledCurrAnaStream->text(), QStringLiteral("Ref gas B"));
    EXPECT_EQ(page->edtLastNormal[1]->text(), QStringLiteral("1.50"));
    EXPECT_EQ(page->glAnalysisUnit[1]->text(), QStringLiteral("PPB"));
    EXPECT_EQ(page->RunCounter->text(), QStringLiteral("117"));
    EXPECT_EQ(TImageList::Shown(page->KImage1), lamp::SysRed);
    EXPECT_EQ(TImageList::Shown(page->SystemAlarm), lamp::SysRed);
    // Every panel shows whatever the stream count.
    for (QFrame *panel : page->LastResultPan)
        EXPECT_FALSE(panel->isHidden());

    // Point 407 alone changes between the two polls, which ties the lamp's turn from red to green
    // to that point.
    Set(407, "False");
    Poll();
    EXPECT_EQ(TImageList::Shown(page->KImage1), lamp::SysGreen);

    Set(407, "True");
    Set(392, "0");
    Poll();
    page->show();
    testsupport::GrabToPng(page.get(), testsupport::ShotsFolder() + QStringLiteral("/analysis_page.png"));
}

TEST_F(AnalysisPage, RunTypeReadsTheCurrentStreamFirst)
{
    // Both streams get a name for the same run type, so the text shows which stream was used: 392
    // holds 1, which is stream 2, and its name is at point 1295.
    Set(1295, "Ref gas B");
    Set(1269, "Stream one ref2");
    Set(392, "1");
    page->ActivatePage();
    Poll();  // the run names come with the page's points
    Report(page->ledCurrAnaStream, "3");
    EXPECT_EQ(page->CurrentStream, 2);
    EXPECT_EQ(page->ledCurrAnaStream->text(), QStringLiteral("Ref gas B"));
    // A code outside the table leaves the name.
    Report(page->ledCurrAnaStream, "6");
    EXPECT_EQ(page->ledCurrAnaStream->text(), QStringLiteral("Ref gas B"));

    // A failed read of the current stream reaches whoever caused the notification.
    server.SetStandingFault(sim::Fault::ErrorReply());
    // Report polls nothing, so the exception must come from the page's own read of the stream
    // during the notification.
    EXPECT_THROW(Report(page->ledCurrAnaStream, "3"), LinkError);
}

TEST_F(AnalysisPage, RunTypeBeforeAnyStreamShowsNothingNew)
{
    // Stream codes count from zero and the page has four stream labels, so 7 selects none:
    // CurrentStream stays 0 and the marker text set next must survive the report.
    Set(392, "7");
    page->ledCurrAnaStream->setText(QStringLiteral("before"));
    Report(page->ledCurrAnaStream, "0");
    EXPECT_EQ(page->CurrentStream, 0);
    EXPECT_EQ(page->ledCurrAnaStream->text(), QStringLiteral("before"));
}

TEST_F(AnalysisPage, CodesOutsideTheirTablesLeaveOrShowTheRawValue)
{
    // 13 is still translated and 14 is not, which pins the end of the state table. This control
    // falls back to the raw code; the sequencer below keeps its last text.
    Report(page->ledCurrAnaState, "13");
    EXPECT_EQ(page->ledCurrAnaState->text(), QStringLiteral("Coloured Card Cal."));
    Report(page->ledCurrAnaState, "14");
    EXPECT_EQ(page->ledCurrAnaState->text(), QStringLiteral("14"));

    Report(page->SequencerState, "1");
    Report(page->SequencerState, "11");
    EXPECT_EQ(page->SequencerState->text(), QStringLiteral("Automatic Sequencer On"));

    Report(page->streamNo, "2");
    EXPECT_EQ(page->labStream[2]->text(), QStringLiteral("Stream 3 Active"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->labStream[i]->isHidden(), i != 2) << i;
    // Valid codes run from 0 to 3, so 4 is the first one past the end. It, an empty text and a
    // non-number leave stream 3 selected and its label visible.
    for (const char *ignored : {"4", "", "x"}) {
        Report(page->streamNo, ignored);
        EXPECT_EQ(page->CurrentStream, 3);
        EXPECT_FALSE(page->labStream[2]->isHidden());
    }

    Report(page->lblStream, "3");
    Report(page->lblStream, "4");
    Report(page->lblStream, "");
    EXPECT_EQ(host.streamDisplay, QStringLiteral("4-STREAMS"));
}

TEST_F(AnalysisPage, RunNumberCountsFromOneUpToTheTotal)
{
    // The shown number is the value plus one, capped at the total: 4 gives 5, while 10 and 12 of
    // 10 both give 10. An empty or zero total sets no cap, so 10 gives 11 and 0 gives 1.
    const struct {
        const char *total, *value, *shown;
    } cases[] = {{"10", "4", "5"}, {"10", "10", "10"}, {"10", "12", "10"}, {"", "10", "11"}, {"0", "0", "1"}};
    for (const auto &c : cases) {
        page->edCurrAnaTotalRuns->setText(QString::fromLatin1(c.total));
        Report(page->ledCurrAnaRunNumber, c.value);
        EXPECT_EQ(page->ledCurrAnaRunNumber->text(), QString::fromLatin1(c.shown)) << c.total << " " << c.value;
    }
}

TEST_F(AnalysisPage, SchedulesColourTheirResultEditsOnceActivated)
{
    TKEdit *ref1 = page->edtLastRef[0];
    // The edit's own colour is kept before any report, since code 0 has to restore exactly that
    // colour.
    const QColor face = ref1->Color();
    TKEdit *refSchedule = page->schedule[0][2];
    ASSERT_EQ(refSchedule->DbId, 1393);
    Report(refSchedule, "1");
    EXPECT_EQ(ref1->Color(), face);  // ignored before the first activation

    page->ActivatePage();
    Report(refSchedule, "1");
    EXPECT_EQ(ref1->Color(), QColor(255, 255, 0));
    // Code 5 is sent while the edit is yellow: an unknown code keeps the current colour, where 0
    // would have restored the face.
    Report(refSchedule, "5");
    EXPECT_EQ(ref1->Color(), QColor(255, 255, 0));
    Report(refSchedule, "2");
    EXPECT_EQ(ref1->Color(), QColor(0, 255, 255));
    Report(refSchedule, "0");
    EXPECT_EQ(ref1->Color(), face);
    // Stream 4's calibration schedule colours stream 4's calibration edit only.
    Report(page->schedule[3][5], "1");
    EXPECT_EQ(page->edtLastCal[3]->Color(), QColor(255, 255, 0));
    EXPECT_EQ(page->edtLastCal[2]->Color(), face);
}

} // namespace
