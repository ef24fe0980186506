/*
 * Builds three modal dialogs in code and wraps them in a prompts object that turns their results
 * into plain values. A prompt call creates its dialog on first use, runs it with exec(), then
 * reads the result code and, for the password dialogs, the text typed. The password edits are
 * cleared on show, not on close, so their text can still be read after exec() returns. The
 * new-password dialog checks the form of the entry itself; whether the old password is right is
 * left to the caller.
 */
#include "shell/accessdialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "shell/securitychk.h"

namespace {

const QString kPasswordCharacters = QStringLiteral(
    "A password can hold only letters, digits and signs of Western European languages (Latin-1). "
    "Please choose another password.");

QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // The & in a caption marks a shortcut letter and is no part of the spoken name: "&Save" is
    // named "Save".
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return button;
}

QLineEdit *PasswordEdit(QWidget *parent, const char *name, const QString &accessible)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessible);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TUpdModeDlg::TUpdModeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdModeDlg"));
    setWindowTitle(QStringLiteral("Select Mode..."));
    auto *readOnly = Button(this, "btnReadOnly", QStringLiteral("Read Only"));
    auto *update = Button(this, "btnUpdate", QStringLiteral("Update"));
    // Enter on the freshly opened dialog thus means read only.
    readOnly->setDefault(true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(readOnly);
    layout->addWidget(update);
    // done() closes the dialog and makes its argument the value that exec() returns to AskMode().
    connect(readOnly, &QPushButton::clicked, this, [this] { done(platform::mrNo); });
    connect(update, &QPushButton::clicked, this, [this] { done(platform::mrYes); });
}

void TUpdModeDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(platform::mrNo);
        // Without this return QDialog would handle Escape as well, and its reject() would replace
        // the result mrNo.
        return;
    }
    QDialog::keyPressEvent(event);
}

TfrmLogon::TfrmLogon(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogon"));
    ledPassword_ = PasswordEdit(this, "ledPassword", QStringLiteral("Password:"));
    ledPassword_->setMaxLength(kMaxLength);
    auto *label = new QLabel(QStringLiteral("Password:"), this);
    label->setBuddy(ledPassword_);
    auto *ok = Button(this, "btnOK", QStringLiteral("OK"));
    auto *cancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    ok->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(label, ledPassword_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmLogon::Password() const
{
    return ledPassword_->text();
}

void TfrmLogon::showEvent(QShowEvent *event)
{
    ledPassword_->clear();
    ledPassword_->setFocus();
    QDialog::showEvent(event);
}

TSetUpdPwdDlg::TSetUpdPwdDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetUpdPwdDlg"));
    setWindowTitle(QStringLiteral("Update Password Dialog"));
    // Tab follows the order of creation, so the edits are made before the buttons: old, new, new
    // again, OK, Cancel.
    edOldPwd_ = PasswordEdit(this, "edOldPwd", QStringLiteral("Enter Old Password:"));
    edNewPwd1_ = PasswordEdit(this, "edNewPwd1", QStringLiteral("Enter New Password (twice):"));
    edNewPwd2_ = PasswordEdit(this, "edNewPwd2", QStringLiteral("Enter New Password (twice):"));
    auto *oldLabel = new QLabel(QStringLiteral("Enter Old Password:"), this);
    oldLabel->setBuddy(edOldPwd_);
    auto *newLabel = new QLabel(QStringLiteral("Enter New Password (twice):"), this);
    newLabel->setBuddy(edNewPwd1_);
    auto *ok = Button(this, "OKBtn", QStringLiteral("OK"));
    auto *cancel = Button(this, "CancelBtn", QStringLiteral("Cancel"));
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(oldLabel);
    layout->addWidget(edOldPwd_);
    layout->addWidget(newLabel);
    layout->addWidget(edNewPwd1_);
    layout->addWidget(edNewPwd2_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A failed check leaves the dialog open with the typed texts in place, so the user can
        // correct them.
        if (OKBtnClick(edOldPwd_->text(), edNewPwd1_->text(), edNewPwd2_->text()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetUpdPwdDlg::showEvent(QShowEvent *event)
{
    for (QLineEdit *edit : {edOldPwd_, edNewPwd1_, edNewPwd2_})
        edit->clear();
    edOldPwd_->setFocus();
    QDialog::showEvent(event);
}

QString TSetUpdPwdDlg::OldPassword() const
{
    return edOldPwd_->text();
}

QString TSetUpdPwdDlg::NewPassword() const
{
    return edNewPwd1_->text();
}

// Runs its checks one after another without stopping at the first failure, so one click can bring
// several boxes: old "a" with new "b" and an empty repeat reports the mismatch first, then the
// missing field. It works on the texts passed in and touches no edit, so it can be called without
// a dialog.
bool TSetUpdPwdDlg::OKBtnClick(const QString &oldText, const QString &new1, const QString &new2)
{
    bool ok = true;
    if (new1 != new2) {
        QApplication::beep();
        platform::Dialogs().MessageDlg(QStringLiteral("New password doesn't match"), platform::MsgDlgType::Error,
                                       platform::mbOK);
        ok = false;
    }
    if (oldText.isEmpty() || new1.isEmpty() || new2.isEmpty()) {
        QApplication::beep();
        platform::Dialogs().MessageDlg(QStringLiteral("Please complete all fields"), platform::MsgDlgType::Error,
                                       platform::mbOK);
        ok = false;
    }
    // Other characters would all be digested alike, so that any such password would open
    // update mode once one of them was set.
    if (!SecurityChk::CanHold(new1)) {
        QApplication::beep();
        platform::Dialogs().MessageDlg(kPasswordCharacters, platform::MsgDlgType::Error, platform::mbOK);
        ok = false;
    }
    return ok;
}

// A parent given here owns the dialogs made later. The pointers to them are not reset when it is
// destroyed, so nothing may be asked after that.
DialogAccessPrompts::DialogAccessPrompts(QWidget *parent) : parent_(parent) {}

AccessPrompts::Mode DialogAccessPrompts::AskMode()
{
    if (!mode_)
        mode_ = new TUpdModeDlg(parent_);
    // Only "Update" asks for the password: "Read Only", Escape and the close box all mean
    // read only.
    return mode_->exec() == platform::mrYes ? Mode::Other : Mode::ReadOnly;
}

std::optional<QString> DialogAccessPrompts::AskPassword(const QString &caption)
{
    if (!logon_)
        logon_ = new TfrmLogon(parent_);
    // The same dialog serves different questions, so its title is set anew for each call.
    logon_->setWindowTitle(caption);
    if (logon_->exec() != QDialog::Accepted)
        return std::nullopt;
    // An empty entry confirmed with OK comes back as an empty string, not as nullopt, and callers
    // tell the two apart.
    return logon_->Password();
}

std::optional<AccessPrompts::NewPassword> DialogAccessPrompts::AskNewPassword()
{
    if (!change_)
        change_ = new TSetUpdPwdDlg(parent_);
    if (change_->exec() != QDialog::Accepted)
        return std::nullopt;
    // OK closes the dialog only after OKBtnClick() found both new texts equal, so returning one of
    // them is enough.
    return NewPassword{change_->OldPassword(), change_->NewPassword()};
}
