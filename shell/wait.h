#pragma once
// The wait window ("Information") that long operations show: a message, a segmented
// progress bar and an animated hourglass. It has no logic of its own: the main window, the
// commands and the archive page show, hide and step it, change the bar's maximum and
// segment count, and hide the icon or the bar.
#include <QDialog>
#include <QProgressBar>
#include <QTimer>

class QLabel;
class QPushButton;

// A progress bar drawn as a row of segments (Steps of them) in one level colour, the
// last segment filling smoothly.
class TAdvProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TAdvProgressBar(QWidget *parent = nullptr);

    int Steps() const { return steps_; }
    void SetSteps(int steps);
    int Step() const { return step_; }
    void SetStep(int step) { step_ = step; }
    // Advances the position by Step, stopping at the maximum.
    void StepIt();
    QColor LevelColor() const { return levelColour_; }
    void SetLevelColor(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int steps_ = 10;
    int step_ = 1;
    QColor levelColour_;
};

// An hourglass that turns while Animated and shown.
class TAnimatedIcon : public QWidget {
    Q_OBJECT
public:
    explicit TAnimatedIcon(QWidget *parent = nullptr);
    bool Animated() const { return animated_; }
    void SetAnimated(bool animated);
    int Frame() const { return frame_; }
    // The next picture of the animation (the timer calls it).
    void NextFrame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void UpdateTimer();
    QTimer timer_;
    bool animated_ = true;
    int frame_ = 0;
};

class TWait : public QDialog {
    Q_OBJECT
public:
    explicit TWait(QWidget *parent = nullptr);

    QLabel *Label1;
    TAdvProgressBar *Progress;
    TAnimatedIcon *AniIcon1;
    // Shown only for work that can stop; a press (or Escape) asks it to stop.
    QPushButton *btnCancel;

    // Shows or hides the Cancel button and forgets an earlier request.
    void ShowCancel(bool show);
    bool CancelRequested() const { return cancelRequested_; }

signals:
    // Cancel was pressed (or Escape) while the button is shown.
    void CancelPressed();

protected:
    // Escape never closes the window: with Cancel shown it asks the work to stop.
    void reject() override;
    // Centred on the main window (on the screen when there is none).
    void showEvent(QShowEvent *event) override;

private:
    bool cancelRequested_ = false;
};

// The process's wait window, created on first use; CleanupWait deletes it.
TWait *Wait();
void CleanupWait();
