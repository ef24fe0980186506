// The Analog Input page in the real main window, logged on to the simulated analyzer: its
// scan lists and poll, the calibration mode, captures and the scaling written with them,
// refusals that write nothing, a link lost in the middle of a calibration, and the live
// displays, driven with the mouse and the keyboard.
#include <QGroupBox>
#include <QScrollArea>
#include <QToolButton>

#include "commands/activeobjectengine.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "pages/config/analoginputs.h"
#include "pages/config/configpages.h"
#include "platform/convert.h"
#include "support/grab.h"
#include "support/mainwindow_fixture.h"

namespace {

// The settings of input i lie nine ids apart, from 1496 + 9 x i: raw zero, raw span, scaled zero,
// scaled span, and at + 6 and + 7 the scaling factor and offset. The live values lie one id apart,
// such as the raw reading at 1536 + i. Input 2 thus has its raw zero at 1514 and its raw reading
// at 1538.
class AnalogInputPage : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        InstallConfigPages();
        Build();
        page = dynamic_cast<TfrAnalogInputs *>(FrameRegistry::Instance()->Frame(page::AnalogInput));
        // A fatal failure in SetUp skips the test body, which uses page without checking it.
        ASSERT_TRUE(page);
    }
    // Logs on and shows the tab; the frame of input i in calibration mode.
    TTfraAICalibration *Calibrating(int i)
    {
        Logon();
        ClickTab(page::AnalogInput);
        TTfraAICalibration *frame = page->Frames[static_cast<size_t>(i)];
        Click(frame->btnCalibrateAI1);
        // Proves that the click entered the mode; the same button also leaves it.
        EXPECT_TRUE(frame->btnCaptureZero->isEnabled());
        return frame;
    }
    // The poll's read of the page's live values.
    void Poll()
    {
        // Runs the read directly instead of waiting for the timer, and Activate carries it out, so
        // the page shows the new values on return.
        MyActiveObjectEngine::Instance().RunCommand("ExpressRead2");
        Activate();
    }
    // The analyzer's raw reading of input i, brought to the page by the poll.
    void Reading(int i, uint32_t raw)
    {
        SetValue(static_cast<TDbId>(1536 + i), raw);
        Poll();
    }
    // Empty while no dialog has been shown, so a check on the text fails instead of reading from
    // an empty list.
    QString LastMessage() const { return dialogs->Records().empty() ? QString() : dialogs->Records().back().text; }

    TfrAnalogInputs *page = nullptr;
};

TEST_F(AnalogInputPage, ScanListsAndTheFastPollReadOnlyTheLiveValues)
{
    Logon();
    ClickTab(page::AnalogInput);
    const ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    EXPECT_EQ(scan.GetPage(), TfrAnalogInputs::kScanPage);
    EXPECT_EQ(scan.ActiveCount(), 16);  // the poll takes the secondary list
    EXPECT_FALSE(scan.GetWaitFlag());
    // The primary list is compared in order: 24 ids from 1443 on, twelve for each input, the
    // factor and offset of each input, and 20 at the end, which makes 24 + 48 + 8 + 1 = 81.
    std::vector<int> primary;
    for (int k = 0; k < scan.PrimaryCount(); ++k)
        primary.push_back(scan.PrimaryAt(k));
    std::vector<int> expected;
    for (int id = 1443; id <= 1466; ++id)
        expected.push_back(id);
    for (int i = 0; i < 4; ++i)
        for (int id : {1504 + 9 * i, 1501 + 9 * i, 1500 + 9 * i, 1544 + i, 1496 + 9 * i, 1497 + 9 * i, 1498 + 9 * i,
                       1499 + 9 * i, 1540 + i, 1532 + i, 1536 + i, 1552 + i})
            expected.push_back(id);
    for (int i = 0; i < 4; ++i) {
        expected.push_back(1502 + 9 * i);
        expected.push_back(1503 + 9 * i);
    }
    expected.push_back(20);
    EXPECT_EQ(primary, expected);

    // The poll reads the sixteen live values and nothing else.
    analyzer.ClearRequests();
    Poll();
    std::vector<int> live;
    for (int i = 0; i < 4; ++i)
        for (TDbId id : {1544 + i, 1540 + i, 1532 + i, 1536 + i})
            live.push_back(IndexOf(id));
    std::vector<int> reads = Reads();
    // Order within one poll does not matter here, so both lists are sorted; an extra or repeated
    // read still makes them differ.
    std::sort(reads.begin(), reads.end());
    std::sort(live.begin(), live.end());
    EXPECT_EQ(reads, live);
    EXPECT_TRUE(MyActiveObjectEngine::Instance().IsPolling());
}

TEST_F(AnalogInputPage, CalibrationModeUnlocksOnlyTheScaledValuesAndTheCaptures)
{
    Logon();
    ClickTab(page::AnalogInput);
    TTfraAICalibration *frame = page->Frames[1];
    // Reads the four states afresh at each call, so one helper serves before, during and after the
    // mode.
    auto unlocked = [frame] {
        return std::vector<bool>{frame->btnCaptureZero->isEnabled(), frame->btnCaptureSpan->isEnabled(),
                                 frame->edScaledZero->isEnabled(), frame->edScaledSpan->isEnabled()};
    };
    EXPECT_EQ(unlocked(), std::vector<bool>(4, false));
    Click(frame->btnCalibrateAI1);
    EXPECT_EQ(unlocked(), std::vector<bool>(4, true));
    // The raw limits come from captures and cannot be typed, even in the mode.
    EXPECT_TRUE(frame->edRawZero->isReadOnly());
    EXPECT_FALSE(page->Frames[0]->btnCaptureZero->isEnabled());
    Click(frame->btnCalibrateAI1);
    EXPECT_EQ(unlocked(), std::vector<bool>(4, false));
}

TEST_F(AnalogInputPage, CapturesWriteTheCalibrationWithItsSinglePrecisionScaling)
{
    struct Case {
        int input;
        uint32_t zero, span;
        float ratio, offset;
        const char *ratioText, *offsetText;
    };
    // Input 0: 16 / 1024 = 0.015625 and 4 - 512 x 0.015625 = -4, both exact. Input 2: 16 / 4000 =
    // 0.004 has no exact single value. The nearest is 0.00400000018998981, and 4 minus 1000 times
    // that leaves about -1.9E-7 instead of 0.
    const Case cases[] = {
        {0, 512, 1536, 0.015625f, -4.0f, "0.015625", "-4"},
        {2, 1000, 5000, 0.004f, -1.899898e-7f, "0.00400000018998981", "-1.89989805221558E-7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        // The texts the frame writes for the scaling it computes.
        const auto scaling = TTfraAICalibration::ComputeScaling(4, 20, static_cast<float>(c.zero), static_cast<float>(c.span));
        ASSERT_TRUE(scaling);
        EXPECT_EQ(platform::FloatToStr(scaling->ratio), QLatin1String(c.ratioText));
        EXPECT_EQ(platform::FloatToStr(scaling->offset), QLatin1String(c.offsetText));
    }
    // A scaling beyond single precision is no scaling.
    EXPECT_FALSE(TTfraAICalibration::ComputeScaling(-3e38f, 3e38f, 100, 101));
    // The factor refused above would be 6E38 / 1, past the single-precision limit of about 3.4E38.
    // The scaled values set here must be in the analyzer before the page reads them.
    for (const Case &c : cases) {
        SetFloat(static_cast<TDbId>(1498 + 9 * c.input), 4);
        SetFloat(static_cast<TDbId>(1499 + 9 * c.input), 20);
    }
    Logon();
    ClickTab(page::AnalogInput);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const int i = c.input;
        TTfraAICalibration *frame = page->Frames[static_cast<size_t>(i)];
        Click(frame->btnCalibrateAI1);

        Reading(i, c.zero);
        ASSERT_EQ(frame->edAIRaw->text(), QString::number(c.zero));
        Click(frame->btnCaptureZero);
        EXPECT_EQ(Value(static_cast<TDbId>(1496 + 9 * i)), c.zero);
        Reading(i, c.span);
        // Cleared after the poll, so only what the span capture itself sends is compared.
        analyzer.ClearRequests();
        Click(frame->btnCaptureSpan);
        const TDbId ratioId = static_cast<TDbId>(1502 + 9 * i), offsetId = static_cast<TDbId>(1503 + 9 * i);
        // One capture writes the whole calibration in this order: the scaled limits, the raw
        // limits, then the factor and offset that follow from them.
        EXPECT_EQ(Writes(), Indexes({static_cast<TDbId>(1498 + 9 * i), static_cast<TDbId>(1499 + 9 * i),
                                     static_cast<TDbId>(1496 + 9 * i), static_cast<TDbId>(1497 + 9 * i), ratioId, offsetId}));
        EXPECT_EQ(frame->edRawSpan->text(), QString::number(c.span));
        EXPECT_EQ(Value(static_cast<TDbId>(1497 + 9 * i)), c.span);
        EXPECT_EQ(FloatValue(ratioId), c.ratio);
        EXPECT_FLOAT_EQ(FloatValue(offsetId), c.offset);
        // The tiny offset of input 2 must survive; rounding the product to single precision too
        // early would turn it into 0.
        EXPECT_NE(FloatValue(offsetId), 0.0f);
    }
}

TEST_F(AnalogInputPage, EnterOnAScaledValueWritesItWithTheScalingThatFollows)
{
    SetValue(1496, 512);
    SetValue(1497, 1536);
    SetFloat(1498, 4);
    SetFloat(1499, 20);
    TTfraAICalibration *frame = Calibrating(0);
    analyzer.ClearRequests();
    Type(frame->edScaledSpan, QStringLiteral("36"), true);
    // Only the scaled span was typed, yet all six values go out, so the analyzer gets limits and
    // scaling that belong together.
    EXPECT_EQ(Writes(), Indexes({1498, 1499, 1496, 1497, 1502, 1503}));
    EXPECT_EQ(FloatValue(1499), 36.0f);
    EXPECT_EQ(FloatValue(1502), 0.03125f);  // 32 / 1024
    EXPECT_EQ(FloatValue(1503), -12.0f);    // 4 - 512 x 0.03125
}

TEST_F(AnalogInputPage, RefusedCalibrationsWriteNothingAndSayWhy)
{
    SetFloat(1498, 4);
    SetFloat(1499, 20);
    // The reading below will equal this span, which would leave 20 - 4 to be divided by 0.
    SetValue(1497, 1000);
    TTfraAICalibration *frame = Calibrating(0);

    // Equal raw zero and span.
    Reading(0, 1000);
    analyzer.ClearRequests();
    Click(frame->btnCaptureZero);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("both 1000")));
    EXPECT_EQ(Value(1496), 0u);

    // A scaled value that is not a number.
    Type(frame->edScaledZero, QStringLiteral("."));
    Reading(0, 3000);
    // The reading of 3000 differs from the raw span of 1000, so only the scaled zero can cause
    // this refusal.
    analyzer.ClearRequests();
    Click(frame->btnCaptureZero);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("Scaled Zero")));
    EXPECT_NE(frame->edRawZero->text(), QStringLiteral("3000"));
}

TEST_F(AnalogInputPage, CaptureOffLineTellsTheUserAndChangesNothing)
{
    ClickTab(page::AnalogInput);
    TTfraAICalibration *frame = page->Frames[0];
    // The mode can be entered without a logon, so the capture itself has to refuse.
    Click(frame->btnCalibrateAI1);
    const QString before = frame->edRawZero->text();
    Click(frame->btnCaptureZero);
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("log on first")));
    EXPECT_EQ(frame->edRawZero->text(), before);
    EXPECT_EQ(analyzer.RequestCount(), 0);
}

TEST_F(AnalogInputPage, ALinkLostInTheMiddleDropsTheRestAndIsReported)
{
    SetFloat(1498, 4);
    SetFloat(1499, 20);
    SetValue(1496, 1000);
    // The old factor and offset differ from what the capture computes (16 / 4000 = 0.004 for the
    // factor), so a late write of either would show.
    SetFloat(1502, 0.5f);
    SetFloat(1503, 7.0f);
    TTfraAICalibration *frame = Calibrating(0);
    Reading(0, 5000);

    // From the fifth point write on, the analyzer stays silent.
    int writes = 0;
    // The four limits are written first, so the fifth write is the scaling factor. The count never
    // goes back, so a repeated attempt meets silence too.
    analyzer.SetHandler(0x04, [&, this](const QByteArray &request) {
        if (++writes >= 5)
            return sim::Reply::Silence();
        const sim::Answer a = model.Handle(sim::Bytes(request.begin(), request.end()));
        return sim::Reply::Block(QByteArray(reinterpret_cast<const char *>(a.block.data()), static_cast<qsizetype>(a.block.size())));
    });
    const size_t shown = dialogs->Records().size();
    Click(frame->btnCaptureSpan);
    ASSERT_GT(dialogs->Records().size(), shown);
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("Not written")));
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("Scaling Factor")));
    EXPECT_EQ(Value(1497), 5000u);  // the writes before it went through

    // Nothing of the calibration follows later.
    sim::AnalyzerModel *m = &model;
    // The analyzer answers again, so a write still waiting would get through and be seen. This
    // also replaces the handler that refers to the local counter.
    analyzer.SetHandler(0x04, [m](const QByteArray &request) {
        const sim::Answer a = m->Handle(sim::Bytes(request.begin(), request.end()));
        return sim::Reply::Block(QByteArray(reinterpret_cast<const char *>(a.block.data()), static_cast<qsizetype>(a.block.size())));
    });
    analyzer.ClearRequests();
    Activate();
    // One more read, run only while the logon action is disabled, gives a leftover write another
    // chance to go out.
    if (!window->Action(QStringLiteral("tbtnLogon"))->isEnabled())
        MyActiveObjectEngine::Instance().RunCommand("ExpressRead");
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(FloatValue(1502), 0.5f);
    EXPECT_EQ(FloatValue(1503), 7.0f);
    EXPECT_EQ(frame->edRawSpan->text(), QStringLiteral("5000"));
}

TEST_F(AnalogInputPage, LiveDisplaysShowPercentAndMilliamps)
{
    Logon();
    ClickTab(page::AnalogInput);
    TTfraAICalibration *frame = page->Frames[3];
    struct Case {
        float ratio;
        const char *shown;
    };
    // The percentage is cut off toward zero: 45.67 shows 45 and -1.5 shows -1. 0.29f is slightly
    // below 0.29, but its product with 100 rounds to 29 in single precision; in double precision
    // it would be cut to 28.
    for (const Case &c : {Case{0.4567f, "45"}, Case{-0.015f, "-1"}, Case{0.29f, "29"}}) {
        SetFloat(1543, c.ratio);
        Poll();
        EXPECT_EQ(frame->ledCalPercent->text(), QLatin1String(c.shown)) << c.ratio;
    }
    SetFloat(1535, 12.345f);
    Poll();
    // 12.345f is stored as about 12.3450003, just above the half, so it rounds up.
    EXPECT_EQ(frame->edAI->text(), QStringLiteral("12.35"));
    frame->edAI->Respond("");
    EXPECT_EQ(frame->edAI->text(), QStringLiteral("0.00"));
}

TEST_F(AnalogInputPage, Picture)
{
    SetValue(1536, 1234);
    SetFloat(1540, 0.25f);
    SetFloat(1532, 8.0f);
    SetFloat(1498, 4);
    SetFloat(1499, 20);
    SetValue(1445, 0x0103);
    TTfraAICalibration *frame = Calibrating(0);
    Poll();
    // The page scrolls inside its tab: the calibration comes into view.
    for (QWidget *w = frame; w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // The picture holds only what is scrolled into view. The walk up from the frame stops
            // at the nearest scroll area.
            area->ensureWidgetVisible(frame->btnCaptureSpan);
            break;
        }
    const testsupport::Picture shot(window.get(), QStringLiteral("analog_input_page.png"));
    ASSERT_TRUE(shot.Saved());
    // The readings and the scaling of the input being calibrated, in sight whole.
    const TTfraAICalibration *other = page->Frames[1];
    for (auto [edit, text] : {std::pair{frame->edAIRaw, "1234"}, {frame->edAI, "8.00"}, {frame->ledCalPercent, "25"},
                              {frame->edScaledZero, "4"}, {frame->edScaledSpan, "20"}})
        EXPECT_TRUE(shot.ShowsText(edit, QLatin1String(text)));
    // Its scaling can be typed in; another input's cannot, and looks it.
    const QPoint blank(frame->edScaledZero->width() - 4, frame->edScaledZero->height() / 2);
    // The point above lies 4 pixels from the right edge at half height, away from the short text,
    // so the pixel there shows the field's background.
    const QColor base = frame->palette().color(QPalette::Base);
    EXPECT_EQ(shot.ColourAt(frame->edScaledZero, blank), base);
    // Input 1 is not in calibration mode, so its background must differ from that of a field open
    // for typing.
    EXPECT_NE(shot.ColourAt(other->edScaledZero, blank), base);
    EXPECT_TRUE(shot.ShowsWhole(other->edScaledZero));
}

} // namespace
