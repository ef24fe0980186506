/*
 * Routes message boxes, file dialogs and text prompts through one replaceable service object,
 * created as the Qt version on first use. The Qt version picks an owner window, fills in a Qt
 * dialog, runs it modally and translates the answer back into the caller's codes. The scripted
 * version records the request first and then takes the next queued answer when the box needs one.
 * Both add a default file extension by the same rule.
 */
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "windowtitle.h"

namespace platform {

namespace {
std::unique_ptr<DialogService> &Installed()
{
    static std::unique_ptr<DialogService> service;
    return service;
}

// A shown, opaque window of the program that stays on top (the wait window, the upgrade's
// status window; a translucent picture behind it does not count), or null. Of a window that
// stays on top and one it owns that does too, the owned one: it stands over its owner.
QWidget *StayOnTopWindow()
{
    QList<QWidget *> onTop;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->windowOpacity() >= 1.0)
            onTop << w;
    // Picks a window that is not the parent of another one in the list: with a wait window A and a
    // box B owned by A, A is skipped and B is returned.
    for (QWidget *w : onTop)
        if (std::none_of(onTop.begin(), onTop.end(), [w](QWidget *other) { return other->parentWidget() == w; }))
            return w;
    return onTop.isEmpty() ? nullptr : onTop.front();
}

QString ApplicationTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}

// Appends the default extension when the chosen name has none.
QString WithDefaultExt(const QString &path, const QString &ext)
{
    // suffix() is the part after the last dot, so "report" with "txt" becomes "report.txt", while
    // "report.v2" counts as having an extension and stays as it is.
    if (path.isEmpty() || ext.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + ext;
}
} // namespace

QWidget *OwnerInSight(QWidget *fallback)
{
    if (QWidget *onTop = StayOnTopWindow())
        return onTop;
    return fallback ? fallback : QApplication::activeWindow();
}

void KeepInSight(QWidget &window)
{
    QWidget *onTop = StayOnTopWindow();
    // Only a window already parented to the one on top is moved, so the parent has to be set, as
    // OwnerInSight gives it, before this call.
    if (!onTop || window.parentWidget() != onTop)
        return;
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.adjustSize();
    // Placed by the width it shows with: as wide as its title needs.
    FitTitle(window);
    // The window is placed before it is shown, when its frame is not known yet: the window
    // manager puts its title bar above the place given, which is left free for it.
    const int titleBar = TitleBarHeight();
    const QRect owner = onTop->frameGeometry();
    // Centred under the owner with a gap of 8: an owner centred at x 500 with its bottom at 400, a
    // window 300 wide and a title bar of 30 give x 350 and y 438.
    QPoint at(owner.center().x() - window.width() / 2, owner.bottom() + 8 + titleBar);
    if (const QScreen *screen = onTop->screen()) {
        const QRect room = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a window wider than the screen thus starts at its left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - window.width())));
        at.setY(std::clamp(at.y(), room.top() + titleBar, std::max(room.top() + titleBar, room.bottom() - window.height())));
    }
    window.move(at);
}

QString QtFilterFromPipes(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps through description and pattern pairs; a last description without a pattern is
    // dropped, and an empty filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Patterns are matched case-sensitively on Linux: offer both cases.
        QStringList all;
        for (const QString &p : patterns) {
            // For "*.Txt" this yields "*.Txt", "*.txt" and "*.TXT"; the contains test drops
            // repeats, so "*.*" is listed once.
            for (const QString &v : {p.trimmed(), p.trimmed().toLower(), p.trimmed().toUpper()})
                if (!all.contains(v))
                    all << v;
        }
        // The old pattern hint is cut off because the new list goes in brackets after the
        // description: "Text (*.txt)" with "*.TXT" becomes "Text (*.TXT *.txt)".
        const int paren = desc.indexOf(QLatin1Char('('));
        if (paren >= 0)
            desc = desc.left(paren).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(desc, all.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

DialogService &Dialogs()
{
    // A reference to the holder, so the assignment below fills the static itself; after
    // SetDialogs(nullptr) the next call builds a new Qt service.
    auto &service = Installed();
    if (!service)
        service = std::make_unique<QtDialogService>();
    return *service;
}

std::unique_ptr<DialogService> SetDialogs(std::unique_ptr<DialogService> service)
{
    // Ownership of the old service goes to the caller, so references obtained from Dialogs()
    // earlier stay valid only while the caller keeps the returned pointer.
    auto previous = std::move(Installed());
    Installed() = std::move(service);
    return previous;
}

// ---- Qt implementation ----

int QtDialogService::MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int)
{
    QMessageBox box(OwnerInSight());
    switch (type) {
    case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QObject::tr("Warning")); break;
    case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QObject::tr("Error")); break;
    case MsgDlgType::Information: box.setIcon(QMessageBox::Information); box.setWindowTitle(QObject::tr("Information")); break;
    case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QObject::tr("Confirm")); break;
    case MsgDlgType::Custom: box.setWindowTitle(ApplicationTitle()); break;
    }
    box.setText(text);
    struct Map { unsigned flag; QMessageBox::StandardButton button; int result; };
    // The first matching row wins when the answer is translated back. mbAll and mbYesToAll share
    // one Qt button, so the caller's flags decide: with mbYesToAll alone, the mbAll row fails the
    // flag test and mrYesToAll is returned.
    static const Map map[] = {
        {mbYes, QMessageBox::Yes, mrYes}, {mbNo, QMessageBox::No, mrNo}, {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel}, {mbAbort, QMessageBox::Abort, mrAbort},
        {mbRetry, QMessageBox::Retry, mrRetry}, {mbIgnore, QMessageBox::Ignore, mrIgnore},
        {mbAll, QMessageBox::YesToAll, mrAll}, {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
        {mbYesToAll, QMessageBox::YesToAll, mrYesToAll}, {mbHelp, QMessageBox::Help, mrNone},
    };
    QMessageBox::StandardButtons set;
    for (const Map &m : map)
        if (buttons & m.flag)
            set |= m.button;
    // A value with no known flag still gets an OK button; as mbOK is not in buttons then, that
    // answer is translated by the last line, not by the table.
    if (!set)
        set = QMessageBox::Ok;
    box.setStandardButtons(set);
    KeepInSight(box);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Map &m : map)
        if (m.button == chosen && (buttons & m.flag))
            return m.result;
    return chosen == QMessageBox::Ok ? mrOk : mrCancel;
}

void QtDialogService::ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, OwnerInSight());
    KeepInSight(box);
    box.exec();
}

int QtDialogService::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    QMessageBox box(OwnerInSight());
    box.setWindowTitle(caption);
    box.setText(text);
    // The flags pack two fields: bits 4 to 7 choose the icon and bits 0 to 3 the button set. 0x24
    // gives 0x20, a question icon, and 0x4, Yes and No.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (flags & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_ABORTRETRYIGNORE: box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    KeepInSight(box);
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

// Shared by open and save: fills a Qt file dialog from spec and writes the choice back. A
// cancelled dialog leaves spec untouched.
static bool RunFileDialog(FileDialogSpec &spec, bool save)
{
    QFileDialog dialog(OwnerInSight(), spec.Title, spec.InitialDir);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFilterFromPipes(spec.Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and Qt's list from 0; an index out of range leaves the dialog's
    // own initial filter in place.
    if (spec.FilterIndex >= 1 && spec.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[spec.FilterIndex - 1]);
    dialog.setDefaultSuffix(spec.DefaultExt);
    if (!spec.FileName.isEmpty())
        dialog.selectFile(spec.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    spec.FileName = WithDefaultExt(dialog.selectedFiles().first(), spec.DefaultExt);
    spec.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool QtDialogService::OpenDialog(FileDialogSpec &spec) { return RunFileDialog(spec, false); }
bool QtDialogService::SaveDialog(FileDialogSpec &spec) { return RunFileDialog(spec, true); }

bool QtDialogService::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(OwnerInSight(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

// ---- Scripted implementation ----

QStringList ScriptedDialogService::Texts() const
{
    QStringList texts;
    for (const Record &r : records_)
        texts << r.text;
    return texts;
}

// Hands out the oldest queued answer and removes it; on an empty queue it counts the miss, leaves
// answer as it was and returns false, which the callers turn into a cancel.
bool ScriptedDialogService::Next(Answer &answer)
{
    if (answers_.empty()) {
        ++unanswered_;
        return false;
    }
    answer = std::move(answers_.front());
    answers_.pop_front();
    return true;
}

int ScriptedDialogService::MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, int)
{
    records_.push_back({Kind::MessageDlg, {}, text, type, buttons, {}});
    // No buttons at all counts as OK only too, matching the Qt service, which shows OK when no
    // button is set.
    if (buttons == mbOK || buttons == 0)
        return mrOk;  // a box with only OK needs no scripted answer
    Answer a;
    return Next(a) ? a.result : mrCancel;
}

void ScriptedDialogService::ShowMessage(const QString &text)
{
    // An information box has only OK: it needs no scripted answer.
    records_.push_back({Kind::ShowMessage, {}, text, MsgDlgType::Information, mbOK, {}});
}

int ScriptedDialogService::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    records_.push_back({Kind::MessageBox, caption, text, MsgDlgType::Custom, flags, {}});
    if ((flags & 0x0F) == MB_OK)
        return IDOK;
    Answer a;
    return Next(a) ? a.result : IDCANCEL;
}

bool ScriptedDialogService::FileAnswer(Kind kind, FileDialogSpec &spec)
{
    records_.push_back({kind, spec.Title, {}, MsgDlgType::Custom, 0, spec});
    Answer a;
    // An answer from PushCancel has result 0 and is used up here, whereas an empty queue raises
    // the unanswered count; both leave spec unchanged.
    if (!Next(a) || a.result == 0)
        return false;
    spec.FileName = WithDefaultExt(a.text, spec.DefaultExt);
    if (a.filterIndex > 0)
        spec.FilterIndex = a.filterIndex;
    return true;
}

bool ScriptedDialogService::OpenDialog(FileDialogSpec &spec) { return FileAnswer(Kind::Open, spec); }
bool ScriptedDialogService::SaveDialog(FileDialogSpec &spec) { return FileAnswer(Kind::Save, spec); }

bool ScriptedDialogService::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    records_.push_back({Kind::Input, caption, prompt, MsgDlgType::Custom, 0, {}});
    Answer a;
    if (!Next(a) || a.result == 0)
        return false;
    value = a.text;
    return true;
}

} // namespace platform
