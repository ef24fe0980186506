// The library's exported functions. Each one is a boundary: no exception leaves it, and a
// call before _Initialize (or after _Cleanup) does nothing and reports failure.
#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "commlib/comm.h"
#include "commlib/commsetup.h"
#include "platform/guard.h"
#include "platform/mainform.h"

class QDialog;

#define LINTREL_EXPORT extern "C" __attribute__((visibility("default")))

// The two form objects, exported as data.
LINTREL_EXPORT TComm *LintrelComm __asm__("_Comm");
LINTREL_EXPORT QDialog *LintrelProxyForm __asm__("_frmProxy");
TComm *LintrelComm = nullptr;
QDialog *LintrelProxyForm = nullptr;

TComm *Comm() { return LintrelComm; }

namespace {

template <class F, class R>
R Guarded(R failed, F &&body) noexcept
{
    return platform::GuardedOr(failed, std::forward<F>(body), [](const QString &) {
        if (LintrelComm)
            LintrelComm->Trace(QStringLiteral("Internal error in the communications library."));
    });
}

bool ValidFltBytes(const unsigned char *p) { return p && (p[3] & 0x7F) != 0x7F; }

} // namespace

LINTREL_EXPORT void LintrelInitialize() __asm__("_Initialize");
LINTREL_EXPORT void LintrelCleanup() __asm__("_Cleanup");

void LintrelInitialize()
{
    Guarded(0, [] {
        if (!LintrelComm) {
            LintrelComm = new TComm(nullptr);
            new TfrmCommSetup(*LintrelComm);  // the setup dialog, built into the engine's window
            // Shown, the window belongs to the host's main window (ShowCommSetup), which
            // may delete it with itself at exit: the pointer must not outlive it.
            QObject::connect(LintrelComm, &QObject::destroyed, [] {
                LintrelComm = nullptr;
                LintrelProxyForm = nullptr;
            });
        }
        return 0;
    });
}

void LintrelCleanup()
{
    Guarded(0, [] {
        delete LintrelComm;
        LintrelComm = nullptr;
        return 0;
    });
}

LINTREL_EXPORT void ShowCommSetup()
{
    Guarded(0, [] {
        if (LintrelComm) {
            // The dialog is a window of the host's main window: closing the main window
            // ends the program even while the dialog is open.
            auto *host = qobject_cast<QWidget *>(platform::MainForm());
            if (host && LintrelComm->parentWidget() != host)
                LintrelComm->setParent(host, LintrelComm->windowFlags() | Qt::Dialog);
            LintrelComm->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            LintrelComm->show();
            LintrelComm->raise();
        }
        return 0;
    });
}

LINTREL_EXPORT int SendReceive(const void *request, int requestLen, void *reply, int *replyLen, bool progressTick)
{
    return Guarded(static_cast<int>(crPortNotOpen), [&] {
        return LintrelComm ? LintrelComm->SendReceive(request, requestLen, reply, replyLen, progressTick)
                           : static_cast<int>(crPortNotOpen);
    });
}

LINTREL_EXPORT std::string GetCommErrText(int code)
{
    return Guarded(std::string(), [code] {
        return (LintrelComm ? LintrelComm->ErrText(code) : CommErrText(code)).toStdString();
    });
}

LINTREL_EXPORT void SetUserCancel(bool cancel)
{
    Guarded(0, [cancel] {
        if (LintrelComm)
            LintrelComm->SetUserCancel(cancel);
        QCoreApplication::processEvents();
        QThread::msleep(100);
        return 0;
    });
}

LINTREL_EXPORT bool IsOnline()
{
    return Guarded(false, [] { return LintrelComm && LintrelComm->GetConnectState() == connOnline; });
}

// The library keeps no update-mode or factory-mode state of its own.
LINTREL_EXPORT bool IsUpdateMode() { return false; }
LINTREL_EXPORT bool IsFactoryMode() { return false; }

LINTREL_EXPORT void WriteToCommLog(std::string text)
{
    Guarded(0, [&text] {
        if (LintrelComm)
            LintrelComm->Trace(QStringLiteral("ProgComment:") + QString::fromStdString(text));
        return 0;
    });
}

LINTREL_EXPORT void SetGUILogonState(char state)
{
    Guarded(0, [state] {
        if (LintrelComm)
            LintrelComm->SetConnectState(state);
        return 0;
    });
}

LINTREL_EXPORT bool IsValidFlt(const unsigned char *p) { return ValidFltBytes(p); }

LINTREL_EXPORT std::string FormatFlt(float value)
{
    return Guarded(std::string(), [value] {
        unsigned char bytes[4];
        std::memcpy(bytes, &value, sizeof bytes);
        if (!ValidFltBytes(bytes))
            return std::string("NAN");
        // Decimals by magnitude, '.' as the decimal point whatever the user's locale.
        const float magnitude = std::fabs(value);
        const int decimals = magnitude > 100 ? 2 : magnitude > 10 ? 3 : magnitude > 1 ? 4 : 5;
        const double wide = value;
        char text[64];
        const auto res = magnitude > 0 ? std::to_chars(text, text + sizeof text, wide, std::chars_format::fixed, decimals)
                                       : std::to_chars(text, text + sizeof text, wide, std::chars_format::general, 6);
        return std::string(text, res.ptr);
    });
}

LINTREL_EXPORT int CommConnect()
{
    return Guarded(1, [] { return LintrelComm ? LintrelComm->Connect() : 1; });
}

LINTREL_EXPORT std::string GetLastConnectError()
{
    return Guarded(std::string(), [] { return LintrelComm ? LintrelComm->LastConnectError().toStdString() : std::string(); });
}

LINTREL_EXPORT void CommDisconnect(bool keepLink)
{
    Guarded(0, [keepLink] {
        if (LintrelComm)
            LintrelComm->Disconnect(keepLink);
        return 0;
    });
}
