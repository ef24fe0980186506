#pragma once
// The upgrade status window and its step list. One label per step shows its state: black
// while pending, blinking yellow and black while in progress, blue when done. The steps
// live in one process-wide list that the upgrade procedures drive; three stage flags, kept
// in "UpgradeStatus.dat" in the data folder, survive the restart that ends an upgrade, so
// the restarted program shows the finished step groups as done.
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/imagecommands.h"


class QProgressBar;
class QToolButton;
class QAction;
class TfmUpgrade;

namespace platform {
class TickSource;
}

inline constexpr const char *UpgradeStatusFileName = "UpgradeStatus.dat";
inline constexpr const char *OldConfigFileName = "OldConfig.cfg";

// One line of the step list: its label, its state (0 pending, 1 in progress, 2 done) and
// its sub-steps, which it owns.
class Step {
public:
    enum : uint8_t { Pending = 0, InProgress = 1, Done = 2 };

    explicit Step(QLabel *label) : label_(label) {}
    void AddChild(Step *child) { children_.emplace_back(child); }
    uint8_t GetState() const { return state_; }
    void SetState(uint8_t state) { state_ = state; }
    QLabel *GetLabel() const { return label_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Step *ChildAt(int index) const;
    // Paints the label's text; a label that is gone is skipped.
    void Paint(const QColor &colour) const;

private:
    QPointer<QLabel> label_;
    uint8_t state_ = Pending;
    std::vector<std::unique_ptr<Step>> children_;
};

// The process-wide list of step groups.
class CommandLine {
public:
    static CommandLine *Instance();
    // Deletes the list with every step; the next Instance() starts empty.
    static void Release();

    void AddStep(Step *step) { steps_.emplace_back(step); }
    void DeleteSteps() { steps_.clear(); }
    int Count() const { return static_cast<int>(steps_.size()); }
    Step *At(int group) const;
    // Sets group g (and sub-step s unless it is -1) to state: done paints blue (the whole
    // group when s is -1), pending paints the whole group black and sets every sub-step
    // pending, in progress paints nothing (the blinking does). Indexes outside the list
    // change nothing.
    void SetStepState(int g, int s, uint8_t state);

private:
    CommandLine() = default;
    std::vector<std::unique_ptr<Step>> steps_;
};

// The menu entry of the main window that shows and hides the upgrade window; the main
// window implements it.
class UpgradeWindowMenu {
public:
    virtual void SetUpgradeWindowChecked(bool checked) = 0;
    virtual bool IsUpgradeWindowChecked() const = 0;

protected:
    ~UpgradeWindowMenu() = default;
};

// The semi-transparent picture that sits behind the upgrade window.
class TBack : public QDialog {
public:
    explicit TBack(QWidget *mainWindow);

protected:
    bool event(QEvent *event) override;

private:
    friend class TfmUpgrade;
    TfmUpgrade *upgrade_ = nullptr;
};

class TfmUpgrade : public QDialog, public UpgradeProgress {
public:
    static constexpr int kBlinkIntervalMs = 1000;

    // Builds the step groups, reads "UpgradeStatus.dat" and paints what it records. The
    // blink tick defaults to a timer on the GUI thread; tests pass a manual one.
    explicit TfmUpgrade(QWidget *mainWindow, UpgradeWindowMenu *menu = nullptr,
                        std::unique_ptr<platform::TickSource> tick = {});
    ~TfmUpgrade() override;

    void BuildSteps();
    void BlinkSteps();
    // 0 written; 1 the file could not be written (the old file is kept), with the file and
    // the reason in *message.
    int WriteStatusFile(const QString &path, QString *message = nullptr);
    // 0 read; 1 no file (a new one was written from the current flags); 3 a failure while
    // reading.
    int ReadStatusFile(const QString &path);

    // The stage flags: 0 old configuration saved, 1 new firmware written and verified,
    // 2 reset request.
    uint8_t Stage(int n) const { return stages_.at(static_cast<size_t>(n)); }
    void SetStage(int n, uint8_t value) { stages_.at(static_cast<size_t>(n)) = value; }
    bool AnyStage() const { return stages_[0] || stages_[1] || stages_[2]; }
    // False while an upgrade procedure runs.
    bool IsRunning() const { return running_; }
    void SetRunning(bool running) { running_ = running; }

    // The background and then this window; hiding both.
    void ShowWithBackground();
    void HideWithBackground();
    TBack *Background() const { return back_; }

    // What the verification found, shown under the steps; empty hides it.
    void SetVerdict(const QString &text);
    QString Verdict() const;

    void HideBClick();
    void Hide1Click();

    void SetProgressRange(int maximum) override;
    void AdvanceProgress() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void CentreOnMainWindow(QWidget *window);
    void ResetAllGroups();

    QWidget *mainWindow_;
    UpgradeWindowMenu *menu_;
    std::unique_ptr<platform::TickSource> timer1_;
    QPointer<TBack> back_;
    QLabel *belStep2_ = nullptr;
    QLabel *step2_ = nullptr;
    QLabel *step2_1_ = nullptr;
    QLabel *step2_2_ = nullptr;
    QLabel *verdict_ = nullptr;
    QToolButton *hideB_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QAction *hide1_ = nullptr;
    std::array<uint8_t, 3> stages_{};
    bool running_ = true;
    bool blinkOn_ = false;
};
