/*
 * Shows a modem call's progress in a small window and, when asked, logs each call to a text file.
 * CallProgress takes the dial's events as a DialObserver and turns them into texts on a TapiStatus
 * window. Calling stores the start time that CallEnded writes to the log, so it has to come first.
 * Pressing Cancel only sets a flag in the window, which Cancelled passes on to the dial.
 */
#include "commlib/callprogress.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/savefile.h"

namespace commlib {

bool AppendCallHistory(const QString &path, const QDateTime &when, const QString &number, const QString &result,
                       QString &error)
{
    // An append-only log: each line is added to what the file holds.
    const QString time = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
    // The fixed offset makes the ISO text end in it, as in 14:30:00+02:00; a plain local time
    // would be written without one.
    const QByteArray line = (time + QLatin1Char('\t') + number + QLatin1Char('\t') + result + QLatin1Char('\n')).toUtf8();
    QString why;
    if (!platform::AppendWhole(path, line, &why)) {
        error = QStringLiteral("The modem's call history could not be written to %1: %2").arg(path, why);
        return false;
    }
    return true;
}

TapiStatus::TapiStatus(QWidget *parent, const QString &device, const QString &number) : QDialog(parent)
{
    setObjectName(QStringLiteral("TapiStatus"));
    setWindowTitle(QStringLiteral("Call Progress"));
    setAccessibleName(windowTitle());
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Returns the value label, so that the text can be changed later; the caption serves as
    // accessible name without its colon.
    auto row = [this, form](const char *name, const QString &caption, const QString &text) {
        auto *value = new QLabel(text, this);
        value->setObjectName(QString::fromLatin1(name));
        value->setAccessibleName(caption);
        auto *label = new QLabel(caption + QLatin1Char(':'), this);
        label->setBuddy(value);
        form->addRow(label, value);
        return value;
    };
    lblDevice = row("lblDevice", QStringLiteral("Device"), device);
    lblNumber = row("lblNumber", QStringLiteral("Number"), number);
    lblAttempt = row("lblAttempt", QStringLiteral("Attempt"), QString());
    lblStatus = row("lblStatus", QStringLiteral("Status"), QString());
    // A long result wraps onto more lines instead of stretching the window.
    lblStatus->setMinimumWidth(300);
    lblStatus->setWordWrap(true);
    main->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(btnCancel->text());
    connect(buttons, &QDialogButtonBox::rejected, this, &TapiStatus::reject);
    main->addWidget(buttons);
}

void TapiStatus::ShowAttempt(int attempt, int attempts)
{
    lblAttempt->setText(QStringLiteral("%1 of %2").arg(attempt).arg(attempts));
}

void TapiStatus::ShowStatus(const QString &text) { lblStatus->setText(text); }

// QDialog brings Escape and the close box here too. The base method is not called, since it would
// hide the window.
void TapiStatus::reject()
{
    // A repeated press must not cover a newer status with the cancelling text.
    if (cancelPressed_)
        return;
    cancelPressed_ = true;
    btnCancel->setEnabled(false);
    ShowStatus(QStringLiteral("Cancelling the call..."));
}

CallProgress::CallProgress(QWidget *parent, const QString &device, const QString &number, bool keepHistory)
    : window_(new TapiStatus(platform::OwnerInSight(parent), device, number)), number_(number), keepHistory_(keepHistory)
{
    window_->ShowStatus(QStringLiteral("Opening the modem..."));
    // Shown while the wait window stays on top, the window opens over it, where it can be read.
    platform::KeepInSight(*window_);
    // show() returns at once, unlike exec(), so the dial can run while the window is open.
    window_->show();
    window_->raise();
}

// The pointer is null if the parent has already destroyed the window, and deleting null does
// nothing.
CallProgress::~CallProgress() { delete window_.data(); }

void CallProgress::Calling(int attempt, int attempts)
{
    // Taken before the window check, as the history needs the time even when the window is gone.
    callStarted_ = platform::CurrentClock().Now();
    if (!window_)
        return;
    window_->ShowAttempt(attempt, attempts);
    window_->ShowStatus(QStringLiteral("Dialing %1...").arg(number_));
}

void CallProgress::CallEnded(int, const DialResult &result)
{
    if (window_)
        window_->ShowStatus(result.text);
    if (!keepHistory_)
        return;
    QString error;
    // The append stands first in the condition, so every call is tried even after a failure; only
    // the first error is kept.
    if (!AppendCallHistory(platform::DataFile(kCallHistoryFile), callStarted_, number_, result.text, error) &&
        historyError_.isEmpty())
        historyError_ = error;
}

void CallProgress::Waiting(int ms)
{
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1000 ms stays 1.
    if (window_)
        window_->ShowStatus(QStringLiteral("Waiting %1 seconds before calling again...").arg((ms + 999) / 1000));
}

// A vanished window counts as a cancel, because the user has no button left to stop the dial.
bool CallProgress::Cancelled() const { return !window_ || window_->CancelPressed(); }

} // namespace commlib
