// The per-run sample report of the analysis page: its settings file, its switches and
// counters, the trigger on the run counter, the saved file and the printed page.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "controls/Kcheckbox.h"
#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "page_fixture.h"
#include "pages/status/samplereport.h"
#include "pages/status/uww.h"
#include "platform/paths.h"
#include "support/grab.h"

namespace {

// Each call replaces the whole settings file, because WriteOnly truncates it. The file is closed
// when the function returns, so a read that follows sees the complete text. A failed open ends
// only this helper, and the calling test carries on.
void WriteSettings(const QByteArray &xml)
{
    QFile file(platform::DataFile(QStringLiteral("ReportConfig.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
}

// A file that cannot be opened reads as empty, so a missing report shows up as a failed comparison
// in the test. The open has no Text flag, which keeps the CR LF pairs as they are on every
// platform.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields are read in a fixed order. The first one that is missing or unreadable leaves itself
// and the later ones unset, while those before it keep their values.
TEST(ReportSettingsFile, ReadingStopsAtTheFirstBadAttribute)
{
    const QString path = platform::DataFile(QStringLiteral("ReportConfig.xml"));
    // This check has to come before the first WriteSettings, while the data folder has no settings
    // file yet.
    EXPECT_FALSE(ReadReportSettings(path));  // no file

    WriteSettings(R"(<Report RunLimit="3" SaveLimit="2" SampleID="S-7" RunType="1" LabID="Lab 4" ClientName="Acme" SampleName="Flare"/>)");
    std::optional<ReportSettings> s = ReadReportSettings(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->RunLimit, 3);
    EXPECT_EQ(s->SaveLimit, 2);
    EXPECT_EQ(s->SampleID, QStringLiteral("S-7"));
    EXPECT_EQ(s->SampleName, QStringLiteral("Flare"));

    // The root element may have any name. "two" is not a number, so SaveLimit stays unset, and so
    // does SampleID after it although its own text is good.
    WriteSettings(R"(<Any RunLimit="3" SaveLimit="two" SampleID="S-7"/>)");
    s = ReadReportSettings(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->RunLimit, 3);
    EXPECT_FALSE(s->SaveLimit);
    EXPECT_FALSE(s->SampleID);

    // A missing attribute stops the reading just as a bad one does: SampleID comes before RunType
    // and is kept, LabID comes after it and is lost.
    WriteSettings(R"(<Any RunLimit="1" SaveLimit="1" SampleID="S" LabID="L"/>)");  // RunType missing
    s = ReadReportSettings(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SampleID, QStringLiteral("S"));
    EXPECT_FALSE(s->RunType);
    EXPECT_FALSE(s->LabID);

    // Broken XML gives no settings at all, unlike a bad attribute, which still gives the part read
    // before it.
    WriteSettings(R"(<Report RunLimit="3" SaveLimit="2"><unclosed></Report>)");
    EXPECT_FALSE(ReadReportSettings(path));
    // The element is well formed, so it is the 102400 blanks in front of it that make the read
    // fail.
    WriteSettings(QByteArray(100 * 1024, ' ') + R"(<Report RunLimit="3" SaveLimit="2"/>)");
    EXPECT_FALSE(ReadReportSettings(path));
}

TEST(ReportText, LinesEndInCrLfAndTheAlarmLineOnlyWithAnAlarm)
{
    SampleReportContent c;
    c.LabID = QStringLiteral("Lab 4");
    c.SampleID = QStringLiteral("S-7");
    c.SampleName = QStringLiteral("Flare");
    c.ClientName = QStringLiteral("Acme");
    c.DateTime = QStringLiteral("March 7, 2026 2:05:09 PM");
    c.Stream = 2;
    c.Result = QStringLiteral("12.35");
    c.Units = QStringLiteral("PPM");
    const QString path = platform::DataFile(QStringLiteral("r.rpt"));
    ASSERT_TRUE(WriteSampleReport(path, c));
    EXPECT_EQ(ReadAll(path), QByteArray("Brenholt, Inc.\r\nVeltranix Sample Analyzer Report\r\n\r\nLab ID: Lab 4\r\n"
                                        "Sample ID: S-7\r\nSample Name: Flare\r\nClient Name: Acme\r\n"
                                        "Date/Time: March 7, 2026 2:05:09 PM\r\nStream 2 Result: 12.35 PPM\r\n"));

    // Stream 3 has no result line, but its place is kept as an empty line at index 8. The alarm
    // line therefore stays at index 9 and the report has ten lines; without an alarm it has nine.
    c.Stream = 3;
    c.AlarmName = ReportAlarmName(407, true);
    const QStringList lines = SampleReportLines(c);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(lines[9], QStringLiteral("THIS REPORT HAS BEEN GENERATED WITH FOLLOWING ALARMS: System Alarm"));
    // An alarm name needs both the id 407 and an active state; either one alone gives an empty
    // name, and with it no alarm line.
    EXPECT_EQ(ReportAlarmName(407, false), QString());
    EXPECT_EQ(ReportAlarmName(408, true), QString());

    // A file that cannot be written is reported as such and the old one stays.
    EXPECT_FALSE(WriteSampleReport(platform::DataFile(QStringLiteral("missing/dir/r.rpt")), c));
}

TEST(ReportPrint, DrawsHeaderFieldsResultAndAlarm)
{
    SampleReportContent c;
    c.LabID = QStringLiteral("Lab 4");
    c.DateTime = QStringLiteral("March 7, 2026 2:05:09 PM");
    c.Stream = 1;
    c.Result = QStringLiteral("12.35");
    c.Units = QStringLiteral("PPM");
    c.AlarmName = ReportAlarmName(407, true);
    // RGB32 has no transparency, so the pixels read back can be compared directly with qRgb
    // values.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // The callback is called for each new page and returns its number, so a count still at 1
    // afterwards means that everything fitted on the first page.
    int pages = 1;
    DrawSampleReport(painter, page.width(), page.height(), c, [&] { return ++pages; });
    painter.end();
    EXPECT_EQ(pages, 1);
    // Something is drawn in the header band and in the alarm band, nothing left of the margin.
    auto inked = [&](int top, int bottom, int left, int right) {
        // The bottom and right bounds are exclusive: left 0 and right 38 test columns 0 to 37.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(205, 260, 0, page.width()));
    EXPECT_TRUE(inked(300, 600, 40, 300));
    EXPECT_FALSE(inked(0, page.height(), 0, 38));
    page.save(testsupport::ShotsFolder() + QStringLiteral("/sample_report.png"));

    // A page too short for the header starts a second page.
    QImage small(850, 500, QImage::Format_RGB32);
    // This image is not filled with white first, since its pixels are never looked at; only the
    // number of page requests counts here.
    QPainter smallPainter(&small);
    pages = 1;
    DrawSampleReport(smallPainter, small.width(), small.height(), c, [&] { return ++pages; });
    EXPECT_EQ(pages, 2);
}

// A value longer than the line goes on over further lines inside the page's margins; the
// lines below it move down by as much.
TEST(ReportPrint, LongValuesWrapInsideThePageInsteadOfBeingCut)
{
    // Everything but the sample name is fixed, so any difference between two drawn pages comes
    // from the name alone. A null shot skips saving the picture.
    const auto draw = [](const QString &sampleName, const char *shot) {
        SampleReportContent c;
        c.LabID = QStringLiteral("Lab 4");
        c.SampleName = sampleName;
        c.ClientName = QStringLiteral("Brenholt Refining");
        c.DateTime = QStringLiteral("March 7, 2026 2:05:09 PM");
        c.Stream = 1;
        c.Result = QStringLiteral("12.35");
        c.Units = QStringLiteral("PPM");
        QImage page(850, 1100, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        DrawSampleReport(painter, page.width(), page.height(), c, [] { return 2; });
        // The painter has to release the image before it is saved and handed back to the caller.
        painter.end();
        if (shot)
            page.save(testsupport::ShotsFolder() + QLatin1Char('/') + QLatin1String(shot));
        return page;
    };
    // The lowest inked row above the footer, and whether anything is inked at the page's
    // right margin.
    const auto lowest = [](const QImage &page) {
        // The search goes upwards from row 840 of 1100, so that the footer is not taken for the
        // end of the text. A blank area gives -1.
        for (int y = page.height() - 260; y >= 0; --y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    return y;
        return -1;
    };
    const auto inkAtRightEdge = [](const QImage &page) {
        // These are columns 812 to 849, as wide a strip as the left margin checked in the test
        // above.
        for (int y = 0; y < page.height(); ++y)
            for (int x = page.width() - 38; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    const QImage shortName = draw(QStringLiteral("North header"), nullptr);
    const QImage longName = draw(QStringLiteral("Refinery feed north header, sample point 7B after the hydrotreater, "
                                                "taken for the monthly sulphur balance of unit 4 and its flare line "
                                                "WithAWordFarTooLongForOneLineOfThisPageWhichMustBeBrokenSomewhereInside"
                                                "ItselfToBeShownWhole"),
                                 "sample_report_long_name.png");
    EXPECT_FALSE(inkAtRightEdge(longName));
    QFont body;
    body.setPointSize(10);
    // The metrics are taken for the image itself, because the height of a 10 point font in pixels
    // depends on the resolution of the device it is drawn on.
    const int lineHeight = QFontMetrics(body, &longName).height();
    // The long name must take at least two more lines than the short one: with a line height of
    // 16, the lowest ink would have to move down by 32 rows or more.
    EXPECT_GE(lowest(longName) - lowest(shortName), 2 * lineHeight);
}

// Adds the analysis page to the live set-up and collects its printed reports in a list instead of
// sending them to a printer.
class SampleReport : public LivePageTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because Register hands the page the database that it opens.
        LivePageTest::SetUp();
        page = std::make_unique<TfraWW>();
        Register(page.get());
        page->PrintReport = [this](const SampleReportContent &c) { printed.push_back(c); };
    }
    void TearDown() override
    {
        // The page goes before the base closes the database and removes the host that the page was
        // registered with.
        page.reset();
        LivePageTest::TearDown();
    }
    // Gives the value straight to the run counter control, without going through the analyzer and
    // Poll.
    void Count(const char *value) { page->RunCounter->Respond(value); }

    std::unique_ptr<TfraWW> page;
    std::vector<SampleReportContent> printed;
};

TEST_F(SampleReport, SwitchesAreHiddenAndTheTriggerNeverPasses)
{
    EXPECT_TRUE(page->chkGenReport->isHidden());
    EXPECT_TRUE(page->chkSaveReport->isHidden());
    EXPECT_TRUE(page->edtPrintCount->isHidden());
    EXPECT_EQ(page->edtPrintCount->text(), QStringLiteral("0"));

    WriteSettings(R"(<Report RunLimit="2" SaveLimit="0" SampleID="S" RunType="63" LabID="L" ClientName="C" SampleName="N"/>)");
    // Switching the box on is what loads the settings, so the file must be written before this
    // line.
    page->chkGenReport->setChecked(true);
    EXPECT_TRUE(page->PrintArmed);
    EXPECT_FALSE(page->edtPrintCount->isHidden());
    EXPECT_EQ(page->edtPrintCount->text(), QStringLiteral("2"));
    EXPECT_EQ(page->RunType, QStringLiteral("63"));
    // Three advances would be enough to use up the limit of 2, yet nothing prints: this test does
    // not set CurrentRunTypes to match the RunType in the file, as the later tests do.
    for (const char *count : {"1", "2", "3", "4"})
        Count(count);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(page->RunCounter->text(), QStringLiteral("4"));
}

TEST_F(SampleReport, PrintsUntilTheLimitThenSwitchesItselfOff)
{
    WriteSettings(R"(<Report RunLimit="3" SaveLimit="0" SampleID="S-7" RunType="1" LabID="Lab 4" ClientName="Acme" SampleName="Flare"/>)");
    page->CurrentRunTypes = QStringLiteral("1");
    page->chkGenReport->setChecked(true);
    page->CurrentStream = 1;
    // Stream 1 takes its result from element 0, so the index is the stream number less one.
    page->edtLastNormal[0]->setText(QStringLiteral("3.21"));

    Count("10");  // the first notification only records the counter
    EXPECT_TRUE(printed.empty());
    QStringList shown;
    // With a limit of 3, the first 11 prints and leaves 2, the repeated 11 changes nothing, 12
    // leaves 1, and 13 leaves 0 and switches the box off.
    for (const char *count : {"11", "11", "12", "13"}) {
        Count(count);
        shown << page->edtPrintCount->text();
    }
    EXPECT_EQ(printed.size(), 3u);  // the repeated 11 made no report
    EXPECT_EQ(shown, (QStringList{"2", "2", "1", "0"}));
    EXPECT_TRUE(page->edtPrintCount->isHidden());
    EXPECT_FALSE(page->chkGenReport->isChecked());
    EXPECT_FALSE(page->PrintArmed);
    EXPECT_EQ(printed[0].SampleID, QStringLiteral("S-7"));
    EXPECT_EQ(printed[0].Result, QStringLiteral("3.21"));
    EXPECT_EQ(printed[0].Units, QStringLiteral("PPM"));
    Count("14");
    EXPECT_EQ(printed.size(), 3u);
}

TEST_F(SampleReport, SavesNumberedFilesUnderTheChosenStem)
{
    page->CurrentRunTypes = QStringLiteral("1");
    WriteSettings(R"(<Report RunLimit="0" SaveLimit="2" SampleID="S" RunType="1" LabID="L" ClientName="C" SampleName="N"/>)");
    // Cancelled dialog: the initial stem in the data folder.
    dialogs->PushCancel();
    // Checking the box opens the file dialog within this call, so its answer has to be queued
    // beforehand.
    page->chkSaveReport->setChecked(true);
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].file.Title, QStringLiteral("Save Veltranix Report"));
    EXPECT_EQ(dialogs->Records()[0].file.Filter, QStringLiteral("RPT File (*.rpt)|*.RPT"));
    EXPECT_FALSE(page->edtSaveCount->isHidden());
    page->CurrentStream = 3;
    // The 1 is only recorded; the 2 is the first advance and writes the file numbered 0.
    Count("1");
    Count("2");
    EXPECT_TRUE(QFile::exists(platform::DataFile(QStringLiteral("Report0.rpt"))));
    // Stream 3 has no result line and no alarm: the file ends with an empty line 9.
    EXPECT_TRUE(ReadAll(platform::DataFile(QStringLiteral("Report0.rpt"))).endsWith("Date/Time: \r\n\r\n"));

    // The chosen path is kept as it is and numbered.
    const QString chosen = QDir(platform::AppDataFolder()).filePath(QStringLiteral("run.rpt"));
    dialogs->PushFile(chosen);
    // One of the two saves is still open, so the box is still on and must be cleared first;
    // setting it again asks for a path and restarts the numbering at 0.
    page->chkSaveReport->setChecked(false);
    page->chkSaveReport->setChecked(true);
    page->SystemAlarm->Respond("True");
    // The counter value 2 is still remembered, so 3 is already an advance and writes number 0.
    // Then 4 writes number 1, which reaches the limit of 2 and switches the box off.
    Count("3");
    Count("4");
    EXPECT_TRUE(ReadAll(chosen + QStringLiteral("0.rpt")).endsWith("FOLLOWING ALARMS: System Alarm\r\n"));
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral("1.rpt")));
    EXPECT_FALSE(page->chkSaveReport->isChecked());
    EXPECT_TRUE(page->edtSaveCount->isHidden());
    // The print box was never switched on: nothing printed although its limit is 0.
    EXPECT_TRUE(printed.empty());
}

TEST_F(SampleReport, ReportThatCannotBeWrittenIsReported)
{
    page->CurrentRunTypes = QStringLiteral("1");
    WriteSettings(R"(<Report RunLimit="0" SaveLimit="3" SampleID="S" RunType="1" LabID="L" ClientName="C" SampleName="N"/>)");
    dialogs->PushFile(platform::DataFile(QStringLiteral("no/such/folder/run")));
    page->chkSaveReport->setChecked(true);
    Count("1");
    Count("2");
    // The first record is the file dialog and the second is the message about the failed save.
    ASSERT_EQ(dialogs->Records().size(), 2u);
    EXPECT_TRUE(dialogs->Records()[1].text.startsWith(QStringLiteral("Unable to save the report file")));
    // A failed save still counts towards the limit of 3.
    EXPECT_EQ(page->SavedCount, 1);
}

} // namespace
