#pragma once
// A modem dial as the user follows it: the "Call Progress" window shows the device, the
// number, the attempt and what the modem said, with a Cancel button that ends the dial;
// with "Create Tapi Log" ticked every call also leaves a line in the call history.
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include "commlib/modem.h"

class QLabel;
class QPushButton;

namespace commlib {

// The call history file in the user's data folder: one line per call, the time (ISO 8601),
// the number dialled and the result, separated by tabs. A dial number holds no tab (only
// the characters of a dial string are ever dialled), nor does a result.
inline const QString kCallHistoryFile = QStringLiteral("APROTAPI.HIS");

// Appends one line to the history at path; false, with the reason in error, when the file
// could not be written.
bool AppendCallHistory(const QString &path, const QDateTime &when, const QString &number, const QString &result,
                       QString &error);

// The "Call Progress" window. Cancel, the close box and Escape all ask the dial to stop;
// the window stays until the dial has ended.
class TapiStatus : public QDialog {
    Q_OBJECT
public:
    TapiStatus(QWidget *parent, const QString &device, const QString &number);

    void ShowAttempt(int attempt, int attempts);
    void ShowStatus(const QString &text);
    bool CancelPressed() const { return cancelPressed_; }

    QLabel *lblDevice;
    QLabel *lblNumber;
    QLabel *lblAttempt;
    QLabel *lblStatus;
    QPushButton *btnCancel;

protected:
    void reject() override;

private:
    bool cancelPressed_ = false;
};

// Follows one dial: shows the window while it lives and writes the history when asked. The
// window belongs to parent, or, while a window of the program stays on top (the wait window
// of the logon), to that window, over which it opens.
class CallProgress : public DialObserver {
public:
    CallProgress(QWidget *parent, const QString &device, const QString &number, bool keepHistory);
    ~CallProgress() override;

    void Calling(int attempt, int attempts) override;
    void CallEnded(int attempt, const DialResult &result) override;
    void Waiting(int ms) override;
    bool Cancelled() const override;

    // Why a line of the history could not be written; empty when every line was.
    QString HistoryError() const { return historyError_; }

private:
    QPointer<TapiStatus> window_;  // gone with its parent, should that close first
    QString number_;
    bool keepHistory_;
    QDateTime callStarted_;
    QString historyError_;
};

} // namespace commlib
