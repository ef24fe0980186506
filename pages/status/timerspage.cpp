/*
 * Shows twelve timers on two tabs and converts between their controls and the database's timer
 * table. Each table notification is copied and split into fixed-size images, one per timer frame,
 * which fills its controls from its own image. A before-post message runs the reverse path: the
 * frames are collected into a full table that is handed to the timer manager. Posting starts only
 * after the page has been activated once. A hidden label receives the stream count, which decides
 * the run boxes the frames show.
 */
#include "pages/status/timerspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "controls/Kedit.h"
#include "controls/Klabel.h"
#include "database/database.h"
#include "database/expressscan.h"
#include "database/timerx.h"
#include "pages/common/pagehelpers.h"

namespace {

// The position in this list is the stored day number: 0 is Everyday, 1 Sunday and 7 Saturday.
// Reordering it would change the meaning of saved timers.
const char *const kDays[] = {"Everyday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Per run type of a stream: object name suffix and caption.
struct RunBox {
    const char *suffix;
    const char *caption;
};
// Indexed by box number modulo 5, so the order must agree with the order of kRunBits, which gives
// each box its bit in the analysis word.
constexpr RunBox kRunBoxKinds[] = {
    {"H2S", "Sample"}, {"R1", "Reference 1"}, {"R2", "Reference 2"}, {"Z", "Zero"}, {"C", "Calibration"},
};

uint8_t LowByte(const QString &text)
{
    // A text that is not a number (normally refused by the edit's validation) stores 0.
    bool ok = false;
    // Only the low byte is kept: 23 stores 23, while 300 would store 44. The range check on the
    // edit has to keep larger numbers out, as nothing here does.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<uint8_t>(v & 0xFF) : 0;
}

} // namespace

// Builds the controls of one timer, numbered from 1. The number fixes the role: odd timers start
// sequencers and even ones stop them, which changes captions, visible boxes and the signal
// handling below.
TfrmTimerSetup::TfrmTimerSetup(int number, QWidget *parent) : QFrame(parent), number_(number)
{
    setObjectName(QStringLiteral("frmTimerSetup%1").arg(number));
    setAccessibleName(QStringLiteral("Timer #%1").arg(number));
    const bool starts = number % 2 == 1;
    auto *layout = new QHBoxLayout(this);

    auto *schedule = new QGroupBox(QStringLiteral("Schedule"), this);
    schedule->setObjectName(QStringLiteral("gbSchedule"));
    auto *sl = new QGridLayout(schedule);
    auto *title = new QLabel(QStringLiteral("Timer #%1").arg(number), schedule);
    title->setObjectName(QStringLiteral("lblTimer"));
    sl->addWidget(title, 0, 0, 1, 2);
    Enable = new QCheckBox(QStringLiteral("Enable"), schedule);
    Enable->setObjectName(QStringLiteral("Enable"));
    Enable->setAccessibleName(QStringLiteral("Timer #%1 Enable").arg(number));
    // Hidden because the user doesn't set it directly: AnalysisEnableClick derives it from the two
    // visible enables. It still holds the schedule-enable byte that Load and Collect exchange with
    // the image.
    Enable->hide();
    edDays = new QComboBox(schedule);
    edDays->setObjectName(QStringLiteral("edDays"));
    edDays->setAccessibleName(QStringLiteral("Day"));
    for (const char *day : kDays)
        edDays->addItem(QString::fromLatin1(day));
    // Adding the first item to an empty combo box selects it, so the selection is cleared
    // afterwards. Otherwise a timer that has not been loaded would read as Everyday.
    edDays->setCurrentIndex(-1);
    auto *dayLabel = new QLabel(QStringLiteral("Day"), schedule);
    dayLabel->setBuddy(edDays);
    sl->addWidget(dayLabel, 1, 0);
    sl->addWidget(edDays, 1, 1);
    edHours = new TKEdit(schedule);
    edHours->setObjectName(QStringLiteral("edHours"));
    edHours->setAccessibleName(QStringLiteral("Hour"));
    edHours->SetDataType(dtPosInt);
    edHours->SetRangeEdit(true);
    edHours->Required = true;  // written with the table: an emptied entry is refused, never 0
    edHours->RangeLow = 0;
    edHours->RangeHigh = 23;
    edHours->setText(QStringLiteral("8"));
    auto *hourLabel = new QLabel(QStringLiteral("Hour"), schedule);
    hourLabel->setBuddy(edHours);
    sl->addWidget(hourLabel, 2, 0);
    sl->addWidget(edHours, 2, 1);
    edMinute = new TKEdit(schedule);
    edMinute->setObjectName(QStringLiteral("edMinute"));
    edMinute->setAccessibleName(QStringLiteral("Minute"));
    edMinute->SetDataType(dtPosInt);
    edMinute->SetRangeEdit(true);
    edMinute->Required = true;  // written with the table: an emptied entry is refused, never 0
    edMinute->RangeLow = 0;
    edMinute->RangeHigh = 59;
    edMinute->setText(QStringLiteral("0"));
    auto *minuteLabel = new QLabel(QStringLiteral("Minute"), schedule);
    minuteLabel->setBuddy(edMinute);
    sl->addWidget(minuteLabel, 3, 0);
    sl->addWidget(edMinute, 3, 1);
    sl->setRowStretch(4, 1);
    layout->addWidget(schedule);

    auto *analysis = new QGroupBox(QStringLiteral("Analysis - (Run Once)"), this);
    analysis->setObjectName(QStringLiteral("gbAnalysis"));
    auto *al = new QGridLayout(analysis);
    AnalysisEnable = new QCheckBox(QStringLiteral("Enable"), analysis);
    AnalysisEnable->setObjectName(QStringLiteral("AnalysisEnable"));
    AnalysisEnable->setAccessibleName(QStringLiteral("Analysis Enable"));
    al->addWidget(AnalysisEnable, 0, 0);
    // Boxes run stream by stream, five kinds to a stream. Box 13 is stream 13 / 5 + 1 = 3, kind 3
    // (Zero), and goes to grid row 1 + 3 + 5 = 9 in column 0, below stream 1.
    for (int i = 0; i < kRunBoxes; ++i) {
        const int stream = i / 5 + 1;
        const RunBox &kind = kRunBoxKinds[i % 5];
        QString caption = QStringLiteral("Stream %1 %2").arg(stream).arg(QString::fromLatin1(kind.caption));
        if (stream == 1 && (i % 5 == 1 || i % 5 == 2))
            caption += QLatin1Char(' ');
        runBoxes[i] = new QCheckBox(caption, analysis);
        runBoxes[i]->setObjectName(QStringLiteral("S%1%2").arg(stream).arg(QString::fromLatin1(kind.suffix)));
        runBoxes[i]->setAccessibleName(caption.trimmed());
        // Two streams side by side, streams 3 and 4 under them: a timer with four streams
        // still fits the window's opening width.
        al->addWidget(runBoxes[i], 1 + i % 5 + 5 * (i / 10), (i / 5) % 2);
    }
    layout->addWidget(analysis);

    gbSequencer = new QGroupBox(this);
    gbSequencer->setObjectName(QStringLiteral("gbSequencer"));
    const bool firstSix = number <= 6;
    gbSequencer->setTitle(QStringLiteral("%1 - (%2)")
                              .arg(firstSix ? QStringLiteral("Sequencers") : QStringLiteral("Sequencer"),
                                   starts ? QStringLiteral("Start") : QStringLiteral("Stop")));
    auto *ql = new QVBoxLayout(gbSequencer);
    SequencerEnable = new QCheckBox(starts ? QStringLiteral("Start") : QStringLiteral("Stop"), gbSequencer);
    SequencerEnable->setObjectName(QStringLiteral("SequencerEnable"));
    SequencerEnable->setAccessibleName(QStringLiteral("Sequencer ") + SequencerEnable->text());
    ql->addWidget(SequencerEnable);
    ManEnable = new QCheckBox(QStringLiteral("Manual Enable"), gbSequencer);
    ManEnable->setObjectName(QStringLiteral("ManEnable"));
    ManEnable->setAccessibleName(QStringLiteral("Manual Enable"));
    // Hidden, yet still loaded and stored as bit 0 of the sequencer bits. On a start timer it
    // follows SequencerEnable; on a stop timer it keeps what was loaded.
    ManEnable->hide();
    for (int k = 0; k < 8; ++k) {
        S1M[k] = new QCheckBox(QStringLiteral("Manual Sequencer #%1").arg(k + 1), gbSequencer);
        S1M[k]->setObjectName(QStringLiteral("S1M%1").arg(k + 1));
        S1M[k]->setAccessibleName(S1M[k]->text());
        // Stop timers don't offer a choice of manual sequencers. The boxes exist all the same, so
        // that Load and Collect can treat both kinds of timer alike.
        S1M[k]->setVisible(starts);
        ql->addWidget(S1M[k]);
    }
    ql->addStretch(1);
    layout->addWidget(gbSequencer);
    layout->addStretch(1);

    connect(AnalysisEnable, &QCheckBox::toggled, this, [this](bool) { AnalysisEnableClick(); });
    // Reacts to toggled rather than clicked, so it also runs when Load changes the box. Load
    // depends on that order when it sets ManEnable.
    connect(SequencerEnable, &QCheckBox::toggled, this, [this, starts](bool) {
        AnalysisEnableClick();
        // A start timer carries its manual-enable bit with the start.
        if (starts)
            ManEnable->setChecked(SequencerEnable->isChecked());
    });
}

// The schedule is enabled as soon as either the analysis or the sequencer part is, and goes off
// only when both are off.
void TfrmTimerSetup::AnalysisEnableClick()
{
    Enable->setChecked(AnalysisEnable->isChecked() || SequencerEnable->isChecked());
}

// Fills the controls from one timer image, which must hold timerimage::Size bytes. Boxes whose
// state changes emit toggled, so the handlers connected in the constructor run in the middle of
// the load.
void TfrmTimerSetup::Load(const uint8_t *b)
{
    Enable->setChecked(b[timerimage::ScheduleEnable] != 0);
    // Read as signed so that the stored 255 becomes -1, no day selected. Values outside 0 to 7
    // also clear the selection, and Collect then writes them back as 255.
    const int day = static_cast<int8_t>(b[timerimage::ScheduleDayOfWeek]);
    edDays->setCurrentIndex(day >= 0 && day <= 7 ? day : -1);
    edHours->setText(QString::number(b[timerimage::ScheduleHour]));
    edMinute->setText(QString::number(b[timerimage::ScheduleMinute]));
    // What the analyzer holds is shown as it is; only the user's entries are range-checked.
    edHours->MarkReported();
    edMinute->MarkReported();
    AnalysisEnable->setChecked(b[timerimage::AnalysisEnable] != 0);
    // The run word is stored low byte first and assembled by shifts, so the result doesn't depend
    // on the host's byte order or on alignment.
    const uint32_t runs = uint32_t(b[timerimage::Analysis]) | uint32_t(b[timerimage::Analysis + 1]) << 8 | uint32_t(b[timerimage::Analysis + 2]) << 16 |
                          uint32_t(b[timerimage::Analysis + 3]) << 24;
    for (int i = 0; i < kRunBoxes; ++i)
        runBoxes[i]->setChecked(runs & (1u << kRunBits[i]));
    SequencerEnable->setChecked(b[timerimage::SequencerEnable] != 0);
    const unsigned seq = unsigned(b[timerimage::SequencerBits]) | unsigned(b[timerimage::SequencerBits + 1]) << 8;
    // Must come after SequencerEnable is set: on a start timer that toggle copies its own state
    // into ManEnable, and this line then puts the image's bit back in force.
    ManEnable->setChecked(seq & 1u);
    for (int k = 0; k < 8; ++k)
        S1M[k]->setChecked(seq & (1u << (k + 1)));
    // A stop timer's boxes are hidden, so bits found in the image are dropped here instead of
    // being carried unseen into the next Collect.
    if (number_ % 2 == 0)
        for (QCheckBox *box : S1M)
            box->setChecked(false);
}

// The inverse of Load: writes timerimage::Size bytes at b. Run boxes hidden by ShowStreams are
// collected too, since only their checked state counts.
void TfrmTimerSetup::Collect(uint8_t *b) const
{
    // Clears the bytes that no control covers, so the image doesn't depend on what the buffer held
    // before.
    std::memset(b, 0, timerimage::Size);
    b[timerimage::ScheduleEnable] = Enable->isChecked() ? 1 : 0;
    b[timerimage::ScheduleDayOfWeek] = static_cast<uint8_t>(edDays->currentIndex());  // none (-1) is 255
    b[timerimage::ScheduleHour] = LowByte(edHours->text());
    b[timerimage::ScheduleMinute] = LowByte(edMinute->text());
    b[timerimage::AnalysisEnable] = AnalysisEnable->isChecked() ? 1 : 0;
    uint32_t runs = 0;
    for (int i = 0; i < kRunBoxes; ++i)
        if (runBoxes[i]->isChecked())
            runs |= 1u << kRunBits[i];
    for (int n = 0; n < 4; ++n)
        b[timerimage::Analysis + n] = static_cast<uint8_t>(runs >> (8 * n));
    b[timerimage::SequencerEnable] = SequencerEnable->isChecked() ? 1 : 0;
    // Bit 0 is manual enable and bits 1 to 8 are manual sequencers 1 to 8, nine bits in two bytes.
    // Manual enable with sequencers 1 and 8 gives 0x103, stored as 0x03 then 0x01.
    unsigned seq = ManEnable->isChecked() ? 1u : 0u;
    for (int k = 0; k < 8; ++k)
        if (S1M[k]->isChecked())
            seq |= 1u << (k + 1);
    b[timerimage::SequencerBits] = static_cast<uint8_t>(seq);
    b[timerimage::SequencerBits + 1] = static_cast<uint8_t>(seq >> 8);
}

// Shows the first count streams' boxes and hides the rest: a count of 2 leaves boxes 0 to 9
// visible. Checks are left as they are.
void TfrmTimerSetup::ShowStreams(int count)
{
    for (int i = 0; i < kRunBoxes; ++i)
        runBoxes[i]->setVisible(i / 5 < count);
}

TfrmTimer1::TfrmTimer1(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("frmTimer1"));
    setAccessibleName(QStringLiteral("Timers"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("Timers"));
    layout->addWidget(PageControl1);
    for (int sheet = 0; sheet < 2; ++sheet) {
        // Six frames are taller than the main window: each sheet scrolls.
        auto *sheetArea = new QScrollArea(PageControl1);  // measured in the page's font
        sheetArea->setObjectName(QStringLiteral("TabSheet%1").arg(sheet + 1));
        sheetArea->setWidgetResizable(true);
        sheetArea->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        sheetArea->setWidget(page);
        auto *pl = new QVBoxLayout(page);
        for (int n = 1; n <= 6; ++n) {
            // Numbers run on across the sheets: the third frame of the second sheet is timer 9,
            // kept at index 8. That index also selects its image in the table.
            const int number = sheet * 6 + n;
            frames_[number - 1] = new TfrmTimerSetup(number, page);
            pl->addWidget(frames_[number - 1]);
        }
        // Wide enough for a whole frame, tall enough for one.
        sheetArea->setMinimumSize(page->sizeHint().width() + sheetArea->verticalScrollBar()->sizeHint().width(),
                                  frames_[sheet * 6]->sizeHint().height());
        PageControl1->addTab(sheetArea, sheet == 0 ? QStringLiteral("Timers 1-6") : QStringLiteral("Timers 7-12"));
    }
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmTimer1::HighlightTab);
    // The signal was connected after the tabs were added, so the initially selected tab has to be
    // coloured by hand.
    HighlightTab(PageControl1->currentIndex());

    Streams = new TKLabel(this);
    Streams->setObjectName(QStringLiteral("Streams"));
    Streams->DbId = DataBase::kStreamsId;
    Streams->UseDatabase = true;
    Streams->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        StreamsDBPointValueChanged(value, doDefault);
    };
    // The label serves only as a receiver for the stream-count point; its value reaches the frames
    // through the callback above.
    Streams->hide();

    KStructOberver1 = new TKStructOberver(this);
    KStructOberver1->setObjectName(QStringLiteral("KStructOberver1"));
    connect(KStructOberver1, &TKStructOberver::OnSChanged, this, &TfrmTimer1::KStructOberver1SChanged);
}

void TfrmTimer1::HighlightTab(int current)
{
    // The sheet on show is written in bold blue on its tab.
    QTabBar *bar = PageControl1->tabBar();
    for (int i = 0; i < PageControl1->count(); ++i)
        bar->setTabTextColor(i, i == current ? QColor(0, 0, 192) : palette().color(QPalette::WindowText));
}

// Makes the stream count the page's scanned point, then lifts the block on posting. The list is
// filled before the page is set.
void TfrmTimer1::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    scan.AddPoint(DataBase::kStreamsId);
    scan.SetPage(kPage, false, true);
    neverShown_ = false;
}

void TfrmTimer1::AttachObserver()
{
    // Attached once per table: a repeated register broadcast must not double the loads.
    TimerXManager *timers = DataBase::Instance()->GetTimerXManager();
    if (timers == attached_)
        return;
    timers->Subscribe(KStructOberver1);
    attached_ = timers;
}

// Registration subscribes the observer and before-post stores the edits. A standard exception from
// either is logged and ends here, so it doesn't reach the sender of the message.
void TfrmTimer1::Dispatch(platform::TMessage &message)
{
    try {
        if (message.Msg == platform::KM_REGISTERDATABASE)
            AttachObserver();
        else if (message.Msg == platform::KM_BEFOREPOST)
            PostToDatabase();
    } catch (const std::exception &e) {
        qWarning("Timers page: message 0x%x failed: %s", message.Msg, e.what());
    }
}

void TfrmTimer1::PostToDatabase()
{
    // Until the first activation the frames may still hold constructor defaults, such as 8:00 with
    // no day, and posting those would overwrite the real timers.
    if (neverShown_)
        return;
    DataBase::Instance()->GetTimerXManager()->SetTable(CollectTable());
}

void TfrmTimer1::KStructOberver1SChanged(int, void *data)
{
    if (!data)
        return;
    // A notification without data is ignored. Otherwise data must point to a full table, because
    // the copy always takes the table's whole size.
    TimerTable table{};
    std::memcpy(table.data(), data, table.size());
    LoadTable(table);
}

void TfrmTimer1::LoadTable(const TimerTable &table)
{
    // Images lie back to back in timer order, so timer 3 starts at 2 * timerimage::Size.
    // CollectTable uses the same layout.
    for (int t = 0; t < timerimage::Count; ++t)
        frames_[t]->Load(table.data() + t * timerimage::Size);
}

TimerTable TfrmTimer1::CollectTable() const
{
    TimerTable table{};
    for (int t = 0; t < timerimage::Count; ++t)
        frames_[t]->Collect(table.data() + t * timerimage::Size);
    return table;
}

void TfrmTimer1::StreamsDBPointValueChanged(const char *value, bool &doDefault)
{
    pagehost::ShowStreamCount(value, doDefault);
    // The point's value is one less than the number of streams, so a value of 1 shows two. Without
    // a usable value the boxes stay as they were.
    if (const std::optional<int> n = pagehost::StreamValue(value, doDefault))
        for (TfrmTimerSetup *frame : frames_)
            frame->ShowStreams(*n + 1);
}
