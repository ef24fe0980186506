#pragma once
// The Streams page: four stream tabs, each a stream frame (gain, zero offset, analysis
// units) with five analysis-set frames (Sample, Calibration, Reference 1, Reference 2,
// Zero), the per-stream correction and timed-analysis boxes, the run-request buttons and
// the calibration gain calculator. The frames are built from the point tables of
// streamtables.h, so every set frame shows its own stream's and run's points.
#include <QFrame>
#include <QPixmap>
#include <array>

#include "pages/config/streamtables.h"
#include "platform/messages.h"
#include "shell/framereg.h"

class ExpressScan;
class QAbstractItemModel;
class QGridLayout;
class QTabWidget;
class TKAdvToolButton;
class TKCheckBox;
class TKComboBox;
class TKLabel;
class TKLabeledEdit;
class TfraAnalyzerStreams;

// The fixed item lists of the set frames, shared by all of them: day of week, analog
// output channel, stream whose gain is used.
struct TfraAnaSetLists {
    QAbstractItemModel *days = nullptr;
    QAbstractItemModel *channels = nullptr;
    QAbstractItemModel *streamsUsed = nullptr;
};

// One analysis set of one stream. Its controls are made by Build(), which the page calls
// when it is first activated or shown, so that the program starts without them.
class TfraAnaSetDefn : public QFrame {
    Q_OBJECT
public:
    TfraAnaSetDefn(int stream, int setIndex, const TfraAnaSetLists &lists, QWidget *parent);

    // Makes the set's controls (once).
    void Build();
    bool Built() const { return btnRequest != nullptr; }

    int Stream() const { return stream_; }      // 0..3
    int SetIndex() const { return set_; }       // 0..4, its tab's position
    TKAdvToolButton *btnRequest = nullptr;

    // The control of a field (a mask field: the box holding its boxes); null where the
    // set shows no such control.
    QWidget *Control(streams::Field field) const { return controls_[field]; }
    // Box 0..13 of a mask field (relays 1-6, solenoids 1-8); null where the set has none.
    TKCheckBox *MaskBox(streams::Field mask, int box) const;
    // The analog-output function list of row 1 or 2.
    TKComboBox *FunctionList(int row) const;

    // Appends the set's point ids in scan order.
    void AddScanPoints(ExpressScan &scan) const;
    // Both function lists show the analog-output sources of this model.
    void SetFunctionSources(QAbstractItemModel *sources);

private:
    QWidget *MakeControl(streams::Field field, QWidget *parent);
    void BuildMask(streams::Field mask, QWidget *parent, QGridLayout *grid, int row, int column, bool captions);
    void ChooseFunction(TKComboBox *list, int index);

    int stream_;
    int set_;
    TfraAnaSetLists lists_;
    std::array<QWidget *, streams::FieldCount> controls_{};
    std::array<std::array<TKCheckBox *, streams::kMaskBoxes>, streams::kMaskCount> masks_{};
};

// One stream: its three settings and its five set tabs.
class TfraStream : public QFrame, public platform::MessageHandler {
    Q_OBJECT
public:
    TfraStream(int stream, const TfraAnaSetLists &lists, QWidget *parent);

    int Stream() const { return stream_; }
    TKLabeledEdit *ledZeroOffset = nullptr;
    TKLabeledEdit *ledGainFactor = nullptr;
    TKLabeledEdit *glAnalysisUnit = nullptr;
    QTabWidget *PageControlAnaSetDefns = nullptr;
    TfraAnaSetDefn *Set(int setIndex) const { return sets_.at(static_cast<size_t>(setIndex)); }

    void AddScanPoints(ExpressScan &scan) const;
    // Enables or disables the five set frames and the three stream settings.
    void SetEditorsEnabled(bool enabled);
    // KM_SETTABIMAGE: WParam a set tab index 0..4, LParam an image index of ImageListTabs.
    void Dispatch(platform::TMessage &message) override;

    // The images the set tabs can carry; every tab starts with image 2.
    static std::array<QPixmap, 3> ImageListTabs();
    static constexpr int kTabImage = 2;
    // The image a set tab carries.
    int TabImage(int setIndex) const { return tabImages_.at(static_cast<size_t>(setIndex)); }

private:
    int stream_;
    std::array<TfraAnaSetDefn *, streams::kSets> sets_{};
    std::array<int, streams::kSets> tabImages_{};
};

class TfraAnalyzerStreams : public QFrame, public ShellPage, public platform::MessageHandler {
    Q_OBJECT
public:
    explicit TfraAnalyzerStreams(QWidget *owner = nullptr);

    // Makes the controls of the 20 set frames and registers them with the database the
    // page was registered with; runs once, at the first activation or show.
    void BuildSets();
    // Keeps the database of the register broadcast for the set frames built later.
    void Dispatch(platform::TMessage &message) override;

    // Fills the function lists on the first call, sets the page's scan list and makes
    // scan page 3 current.
    void ActivatePage() override;
    void SetEditorsEnabled(bool enabled) override;
    bool Activated() const { return activated_; }

    QTabWidget *PageControlStreams = nullptr;
    TfraStream *Stream(int stream) const { return streams_.at(static_cast<size_t>(stream)); }
    std::array<TKCheckBox *, streams::kStreams> chkCalCorrEnable{};
    std::array<TKCheckBox *, streams::kStreams> chkZeroCorrEnable{};
    std::array<TKCheckBox *, streams::kStreams> TimedAnalysisEnable{};
    TKLabel *lblStream2 = nullptr;

    TKLabeledEdit *edtCalGas = nullptr;
    TKLabeledEdit *edtAnaReading = nullptr;
    TKLabeledEdit *edtCurrGainFactor = nullptr;
    TKLabeledEdit *edtNewGainFactor = nullptr;

    // Whether a tab of one of the page's tab controls is drawn highlighted (the tab on
    // display is).
    static bool TabHighlighted(const QTabWidget *tabs, int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillFunctionLists();
    void ShowStreamCount(const char *value, bool &doDefault);
    void RequestRun(int stream, int setIndex);
    void CalculateGain();

    bool activated_ = false;
    bool built_ = false;
    intptr_t database_ = 0;  // the register broadcast's database, for the set frames
    std::array<TfraStream *, streams::kStreams> streams_{};
    std::array<QWidget *, streams::kStreams> sheets_{};  // the tab sheet of each stream
    QAbstractItemModel *sources_ = nullptr;
};
