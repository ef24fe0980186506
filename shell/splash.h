#pragma once
// The splash window shown while the program starts: the product name, a progress bar of
// twenty steps and a line saying what is being loaded.
#include <QWidget>

class QLabel;
class QProgressBar;

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 20;

    explicit TfrmSplash(QWidget *parent = nullptr);

    // One step of the bar, with the text shown below it, painted at once.
    void Step(const QString &text);
    void SetText(const QString &text);
    void Fill();
    int Position() const;
    QString Text() const;

private:
    void PaintNow();
    QLabel *label_;
    QProgressBar *bar_;
};

// The splash window while it exists (the main window's constructor and create handler
// step it); null otherwise.
extern TfrmSplash *frmSplash;
