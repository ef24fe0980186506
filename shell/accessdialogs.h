#pragma once
// The access dialogs of the main window: the mode choice after logon ("Select Mode..."),
// the password entry (update mode and factory code) and the update-password change, and
// the prompts interface through which the main window asks them, so that tests can
// answer in their place.
#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

class TUpdModeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUpdModeDlg(QWidget *parent = nullptr);
    // "Read Only" gives mrNo, "Update" mrYes; the close box gives mrCancel.

protected:
    // Escape presses the cancel button, "Read Only" (a plain dialog would reject, which
    // reads as "Update").
    void keyPressEvent(QKeyEvent *event) override;
};

class TfrmLogon : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 64;
    explicit TfrmLogon(QWidget *parent = nullptr);
    QString Password() const;

protected:
    // The edit is emptied and focused every time the dialog is shown.
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *ledPassword_;
};

class TSetUpdPwdDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSetUpdPwdDlg(QWidget *parent = nullptr);
    QString OldPassword() const;
    QString NewPassword() const;

    // The check of the OK button: reports (beep and error box) that the new texts differ,
    // that a field is empty, then that the new password has a character a password cannot
    // hold; true when the dialog may close.
    static bool OKBtnClick(const QString &oldText, const QString &new1, const QString &new2);

protected:
    // The three edits start empty every time: the next person must know the old password.
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *edOldPwd_;
    QLineEdit *edNewPwd1_;
    QLineEdit *edNewPwd2_;
};

class AccessPrompts {
public:
    enum class Mode { ReadOnly, Other };  // Other: "Update"; the question dismissed in any way is ReadOnly
    struct NewPassword {
        QString oldText;
        QString newText;
    };

    virtual ~AccessPrompts() = default;
    virtual Mode AskMode() = 0;
    // The text typed, or nothing for Cancel.
    virtual std::optional<QString> AskPassword(const QString &caption) = 0;
    // The old and the new password once OK passed its checks, or nothing for Cancel.
    virtual std::optional<NewPassword> AskNewPassword() = 0;
};

// The real dialogs, parented to the window given, created once and reused (the password
// change starts empty every time).
class DialogAccessPrompts : public AccessPrompts {
public:
    explicit DialogAccessPrompts(QWidget *parent);
    Mode AskMode() override;
    std::optional<QString> AskPassword(const QString &caption) override;
    std::optional<NewPassword> AskNewPassword() override;

private:
    QWidget *parent_;
    TUpdModeDlg *mode_ = nullptr;
    TfrmLogon *logon_ = nullptr;
    TSetUpdPwdDlg *change_ = nullptr;
};
