#pragma once
// The dialog service: message boxes, open and save dialogs and an input box behind one
// interface, so that the program shows real dialogs and tests answer them from a script.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "platform_export.h"

class QWidget;

namespace platform {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message dialog; combine with |.
enum MsgDlgButton : unsigned {
    mbYes = 0x001, mbNo = 0x002, mbOK = 0x004, mbCancel = 0x008, mbAbort = 0x010,
    mbRetry = 0x020, mbIgnore = 0x040, mbAll = 0x080, mbNoToAll = 0x100, mbYesToAll = 0x200,
    mbHelp = 0x400,
};
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Modal results: which button closed a dialog (the callers compare with these values).
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
    mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

// MessageBox flags and results (the Win32 values the callers use).
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// One open or save dialog: what the caller sets up and what the user chose.
struct FileDialogSpec {
    QString Title;
    QString Filter;      // "Text (*.txt)|*.TXT|All (*.*)|*.*": description and pattern pairs
    QString DefaultExt;  // without the dot; appended when the chosen name has no extension
    QString FileName;    // in: proposed name; out: the chosen absolute path
    QString InitialDir;
    int FilterIndex = 1; // 1-based, in and out
};

// Converts "Desc (*.a)|*.A|Other|*.b;*.c" to Qt's "Desc (*.a *.A);;Other (*.b *.c)" form.
PLATFORM_API QString QtFilterFromPipes(const QString &pipeFilter);

class PLATFORM_API DialogService {
public:
    virtual ~DialogService() = default;
    // MessageDlg: returns a ModalResult.
    virtual int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0) = 0;
    // ShowMessage: an information box with one OK button.
    virtual void ShowMessage(const QString &text) = 0;
    // MessageBox with Win32 flags; returns IDOK, IDYES, ...
    virtual int MessageBox(const QString &text, const QString &caption, unsigned flags) = 0;
    // Returns true when the user chose a file; spec.FileName and FilterIndex are updated.
    virtual bool OpenDialog(FileDialogSpec &spec) = 0;
    virtual bool SaveDialog(FileDialogSpec &spec) = 0;
    // Returns true on OK with value replaced by the text entered.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
};

// The process's dialog service: the Qt one unless a test installed its own.
PLATFORM_API DialogService &Dialogs();
// Installs a service (nullptr restores the Qt one); returns the previous one, if installed.
PLATFORM_API std::unique_ptr<DialogService> SetDialogs(std::unique_ptr<DialogService> service);

// The window a dialog, or a window the program shows while it works, belongs to. While a
// window of the program stays on top (the wait window, the upgrade's status window), a
// window owned by any other would open behind it: it then belongs to that window; otherwise
// to fallback, or to the active window when none is given.
PLATFORM_API QWidget *OwnerInSight(QWidget *fallback = nullptr);
// A window that belongs to a window staying on top stays on top itself and opens just below
// it, as wide as its title needs and inside the screen, so that what both show can be read;
// called before the window is shown. Does nothing for a window of another owner.
PLATFORM_API void KeepInSight(QWidget &window);

// Shows real Qt dialogs, parented to the active window (see OwnerInSight).
class PLATFORM_API QtDialogService : public DialogService {
public:
    int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0) override;
    void ShowMessage(const QString &text) override;
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    bool OpenDialog(FileDialogSpec &spec) override;
    bool SaveDialog(FileDialogSpec &spec) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
};

// Answers from a script, in order, and records every dialog it was asked to show. A box
// with only an OK button (ShowMessage, MessageDlg with mbOK, MessageBox with MB_OK) is
// recorded and answered OK without taking a scripted answer.
// With no scripted answer left it answers "cancel" (mrCancel, IDCANCEL, false) so that a
// test never hangs; Unanswered() counts those.
class PLATFORM_API ScriptedDialogService : public DialogService {
public:
    enum class Kind { MessageDlg, ShowMessage, MessageBox, Open, Save, Input };
    struct Record {
        Kind kind;
        QString caption;  // MessageBox caption, dialog title or input caption
        QString text;     // message text or input prompt
        MsgDlgType type = MsgDlgType::Custom;
        unsigned buttons = 0;  // MsgDlgButtons for MessageDlg, flags for MessageBox
        FileDialogSpec file;   // Open/Save: the spec as the caller set it up
    };
    struct Answer {
        int result = mrOk;     // ModalResult or ID* value; for Open/Save/Input: non-zero = accepted
        QString text;          // file name or input text
        int filterIndex = 0;   // for Open/Save when non-zero
    };

    void Push(Answer answer) { answers_.push_back(std::move(answer)); }
    void PushResult(int result) { Push(Answer{result, {}, 0}); }
    void PushFile(const QString &path, int filterIndex = 0) { Push(Answer{mrOk, path, filterIndex}); }
    void PushCancel() { Push(Answer{0, {}, 0}); }
    void PushText(const QString &text) { Push(Answer{mrOk, text, 0}); }

    const std::vector<Record> &Records() const { return records_; }
    QStringList Texts() const;
    int Unanswered() const { return unanswered_; }
    size_t Pending() const { return answers_.size(); }

    int MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0) override;
    void ShowMessage(const QString &text) override;
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    bool OpenDialog(FileDialogSpec &spec) override;
    bool SaveDialog(FileDialogSpec &spec) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;

private:
    bool Next(Answer &answer);
    bool FileAnswer(Kind kind, FileDialogSpec &spec);
    std::deque<Answer> answers_;
    std::vector<Record> records_;
    int unanswered_ = 0;
};

} // namespace platform
