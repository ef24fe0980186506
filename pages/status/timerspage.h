#pragma once
// The "Timers" page: the analyzer's twelve timers, each edited in its own frame (schedule,
// runs started once at that time, sequencer start or stop). It works on the point
// database's 144-byte timer table: every notification of the table reloads all twelve
// frames, and the page stores the frames back into the table when the main window posts
// the GUI's edits.
#include <QFrame>
#include <array>

#include "database/commdbpointfacade.h"
#include "database/structobserver.h"
#include "platform/messages.h"
#include "shell/framereg.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTabWidget;
class TKEdit;
class TKLabel;
class TimerXManager;

// One timer's editor.
class TfrmTimerSetup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRunBoxes = 20;
    // Bit of the run word for box i (stream i / 5, run type i % 5).
    static constexpr std::array<int, kRunBoxes> kRunBits = {0, 2, 3, 4, 5, 6, 8, 9, 10, 11,
                                                           12, 14, 15, 16, 17, 18, 20, 21, 22, 23};

    // number 1..12; odd timers start the sequencer, even timers stop it.
    TfrmTimerSetup(int number, QWidget *parent = nullptr);

    // Fills the frame from the timer's 12 bytes, as a user's clicks would.
    void Load(const uint8_t *bytes);
    // The timer's 12 bytes as the frame holds them.
    void Collect(uint8_t *bytes) const;
    // Shows the run boxes of streams 1..count, hides the others (their state is kept).
    void ShowStreams(int count);

    // The enable rule: the timer is enabled when it runs an analysis or acts on the sequencer.
    void AnalysisEnableClick();

    int Number() const { return number_; }
    QCheckBox *Enable = nullptr;
    QComboBox *edDays = nullptr;
    TKEdit *edHours = nullptr;
    TKEdit *edMinute = nullptr;
    QCheckBox *AnalysisEnable = nullptr;
    std::array<QCheckBox *, kRunBoxes> runBoxes{};
    QGroupBox *gbSequencer = nullptr;
    QCheckBox *SequencerEnable = nullptr;
    QCheckBox *ManEnable = nullptr;
    std::array<QCheckBox *, 8> S1M{};  // S1M1..S1M8

private:
    int number_;
};

class TfrmTimer1 : public QFrame, public platform::MessageHandler, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kPage = 16;

    explicit TfrmTimer1(QWidget *owner = nullptr);

    // Sets the scan list and page and ends the never-shown state.
    void ActivatePage() override;
    void LoadTable(const TimerTable &table);
    TimerTable CollectTable() const;
    void Dispatch(platform::TMessage &message) override;

    // Shows the run boxes of the configured streams and the stream-count display.
    void StreamsDBPointValueChanged(const char *value, bool &doDefault);

    TfrmTimerSetup *Timer(int number) const { return frames_.at(static_cast<std::size_t>(number - 1)); }
    QTabWidget *PageControl() const { return PageControl1; }
    bool NeverShown() const { return neverShown_; }

private:
    void AttachObserver();
    void PostToDatabase();
    void KStructOberver1SChanged(int type, void *data);
    void HighlightTab(int current);

    QTabWidget *PageControl1 = nullptr;
    TKLabel *Streams = nullptr;
    TKStructOberver *KStructOberver1 = nullptr;
    std::array<TfrmTimerSetup *, 12> frames_{};
    TimerXManager *attached_ = nullptr;
    bool neverShown_ = true;
};
