/*
 * Turns broadcast messages into calls on a control, carries reported point values to the screen
 * and the user's entries back, and keeps the marks and messages of refused entries. Dispatch
 * filters each message by the control's handle mask. Registration has to come before a write,
 * since it supplies the database and the subscription that Bound asks for. Respond shows a value
 * and TKPostingControl then records it, so that checks and writes can tell the user's entry from
 * the reported one. Error reports share a depth counter and a list of which control owns each
 * form's status text.
 */
#include "controls/Kcomponentcommon.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "controls/Kstatusbar.h"
#include "database/linkerror.h"
#include "platform/dialogs.h"
#include "platform/help.h"

namespace {

std::function<void()> gBeepHook;
// Above zero while a report runs. A count rather than a flag lets a nested report end without
// ending the outer one.
int gReportDepth = 0;

// The control whose error message a form's status bars show.
struct StatusOwner {
    // A QPointer turns null when its widget is destroyed, so an entry may outlive its form or its
    // control.
    QPointer<QWidget> form;
    QPointer<QWidget> widget;
    // A plain pointer that does not notice destruction: read it only after widget has been found
    // non-null.
    const TKPostingControl *control;
};
std::vector<StatusOwner> gStatusOwners;

void NoteStatusOwner(QWidget *form, QWidget *widget, const TKPostingControl *control)
{
    // Drops the entries of destroyed forms along with this form's former one, so a form has at
    // most one owner.
    std::erase_if(gStatusOwners, [form](const StatusOwner &o) { return !o.form || o.form == form; });
    gStatusOwners.push_back({form, widget, control});
}

// True when another control's error than control's (any control's for nullptr), still
// unresolved (in its alarm colour), is what the form's status bars show: clearing them then
// would lose that message.
bool OtherErrorShowing(QWidget *form, const TKPostingControl *control)
{
    // The first entry for the form settles the answer, as NoteStatusOwner keeps one per form. The
    // test of o.widget must stay in front of the uses of o.control.
    for (const StatusOwner &o : gStatusOwners)
        if (o.form == form)
            return o.widget && o.control != control && o.control->Color() == o.control->AlarmColor;
    return false;
}

// Counts a running error report, also when the report ends by an exception.
struct ReportScope {
    ReportScope() { ++gReportDepth; }
    ~ReportScope() { --gReportDepth; }
    // A copy would lower the count a second time for a single raise.
    ReportScope(const ReportScope &) = delete;
    ReportScope &operator=(const ReportScope &) = delete;
};

const char *MessageName(uint32_t msg)
{
    switch (msg) {
    case platform::KM_GET: return "KM_GET";
    case platform::KM_PUT: return "KM_PUT";
    case platform::KM_EDIT: return "KM_EDIT";
    case platform::KM_RESET: return "KM_RESET";
    case platform::KM_BEFOREPOST: return "KM_BEFOREPOST";
    case platform::KM_REPORTCHANGES: return "KM_REPORTCHANGES";
    case platform::KM_REGISTERDATABASE: return "KM_REGISTERDATABASE";
    default: return "message";
    }
}

// Shows a modal error box: just below the control with the real dialogs, through the
// dialog service otherwise (a test's scripted service records it).
void ShowErrorBox(QWidget *control, const QString &text)
{
    if (!dynamic_cast<platform::QtDialogService *>(&platform::Dialogs())) {
        platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK, 0);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    control->window());
    box.move(ErrorBoxPosition(control));
    box.exec();
}

} // namespace

QWidget *ShowParentForm(QWidget *control)
{
    QWidget *form = control->window();
    if (!form->isVisible())
        form->show();
    if (form->isMinimized())
        form->showNormal();
    if (!form->isActiveWindow()) {
        form->raise();
        form->activateWindow();
    }
    // A tab page sits in the tab widget's internal stack; make it current, inner pages first.
    for (QWidget *w = control->parentWidget(); w && w != form; w = w->parentWidget()) {
        // QTabWidget keeps its pages in a QStackedWidget, so w is a tab page when its parent is
        // such a stack and its grandparent a tab widget.
        QWidget *stack = w->parentWidget();
        if (stack && qobject_cast<QStackedWidget *>(stack))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
    }
    return form;
}

std::vector<QStatusBar *> FormStatusBars(QWidget *form)
{
    std::vector<QStatusBar *> bars;
    if (!form)
        return bars;
    for (QObject *child : form->children())
        if (auto *bar = qobject_cast<QStatusBar *>(child))
            bars.push_back(bar);
    return bars;
}

void SetStatusMessage(QStatusBar *bar, const QString &text)
{
    if (auto *kbar = qobject_cast<TKStatusBar *>(bar)) {
        if (kbar->PanelCount() > 0) {
            kbar->SetPanelText(0, text);
        } else {
            kbar->SetSimplePanel(true);
            kbar->SetSimpleText(text);
        }
    } else if (text.isEmpty()) {
        bar->clearMessage();
    } else {
        bar->showMessage(text);
    }
    // Paints at once, so the message is visible even if the caller keeps the event loop waiting.
    bar->repaint();
}

void ClearStatusMessage(QWidget *control)
{
    QWidget *form = control->window();
    // A control that is its own window has no form around it and so no bars to clear.
    if (form == control)
        return;
    for (QStatusBar *bar : FormStatusBars(form))
        SetStatusMessage(bar, QString());
}

bool ControlErrorShowing(QWidget *form)
{
    return OtherErrorShowing(form, nullptr);
}

bool ShowControlError(QWidget *control, QWidget *form, const QString &text)
{
    // A control that is its own form passes null here, gets no bars and has its error shown in the
    // box.
    const std::vector<QStatusBar *> bars = FormStatusBars(form == control ? nullptr : form);
    for (QStatusBar *bar : bars)
        SetStatusMessage(bar, text);
    if (bars.empty())
        ShowErrorBox(control, text);
    return !bars.empty();
}

QPoint ErrorBoxPosition(QWidget *control)
{
    // Example: a control 24 pixels high gives the local point (0, 24), the first row below it,
    // mapped to the screen.
    return control->mapToGlobal(QPoint(0, control->height()));
}

void Beep()
{
    if (gBeepHook)
        gBeepHook();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook) { gBeepHook = std::move(hook); }

bool HelpKey(QWidget *control, const QKeyEvent *event, int32_t helpContext)
{
    if (event->key() != Qt::Key_F1 || helpContext == 0)
        return false;
    try {
        platform::HelpSystem &help = platform::Help();
        help.WinHelp(control, help.HelpFile(), platform::HELP_CONTEXTPOPUP, static_cast<uint32_t>(helpContext));
    } catch (const std::exception &e) {
        qWarning("Help context %d could not be shown: %s", helpContext, e.what());
    }
    // True means that help was asked for, even when the call ended in the warning above.
    return true;
}

long long LeadingInteger(const char *text)
{
    // Examples: " 12abc" gives 12, "-5" gives -5 and "abc" gives 0. A number too large for long
    // long comes back as the nearest limit of the type.
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

QString OnOffText(bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); }

// --- TKDataControl ---------------------------------------------------------------------

TKDataControl::TKDataControl(QWidget *self, unsigned handles, std::vector<QPalette::ColorRole> colourRoles)
    : self_(self), handles_(handles), colourRoles_(std::move(colourRoles))
{
}

void TKDataControl::Dispatch(platform::TMessage &message)
{
    try {
        switch (message.Msg) {
        case platform::KM_GET:
            // A message outside the mask leaves Result as it is, so a control that does not handle
            // it cannot refuse it.
            if (handles_ & hGet)
                Get(message);
            break;
        case platform::KM_PUT:
            if (handles_ & hPut)
                Put(message);
            break;
        case platform::KM_EDIT:
            if (handles_ & hEdit)
                Edit(message);
            break;
        case platform::KM_RESET:
            if (handles_ & hReset)
                Reset(message);
            break;
        case platform::KM_BEFOREPOST:
            if (handles_ & hBeforePost)
                DoBeforePost(message);
            break;
        case platform::KM_REPORTCHANGES:
            if (handles_ & hReportChanges)
                ReportChanges(message);
            break;
        case platform::KM_REGISTERDATABASE:
            if (handles_ & hRegister)
                RegisterWithDatabase(message);
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        qWarning("%s failed on control \"%s\": %s", MessageName(message.Msg), qPrintable(self_->objectName()), e.what());
        message.Result = 1;
    } catch (...) {
        qWarning("%s failed on control \"%s\"", MessageName(message.Msg), qPrintable(self_->objectName()));
        message.Result = 1;
    }
}

void TKDataControl::RegisterWithDatabase(TKMDATABASE &message)
{
    // The pointer travels as an integer in LParam, as RegisterDatabaseMessage packed it. The
    // control keeps it but does not own it.
    database_ = reinterpret_cast<IDatabaseGlue *>(message.LParam);
    if (database_ && UseDatabase) {
        // A non-zero return is a refusal: registered_ stays false, Bound fails and a later Put
        // writes nothing.
        if (database_->Subscribe(DbId, this) != 0) {
            registered_ = false;
            ShowNotAvailable();
            NotAvailableShown();
        } else {
            registered_ = true;
        }
    }
    // Runs also without a database or after a refused subscription, so a handler that needs the
    // point has to look at IsRegistered.
    if (AfterRegisterDatabase)
        AfterRegisterDatabase(self_);
}

void TKDataControl::Respond(const char *valueText)
{
    // Called by the point while it notifies its observers: a failing page handler must not
    // keep the value from the point's other observers.
    const char *value = valueText ? valueText : "";
    try {
        bool doDefault = true;
        if (OnDBPointValueChanged)
            OnDBPointValueChanged(self_, value, doDefault);
        // ShowsValue is asked after the handler has run, so a change the handler made to the
        // control is taken into account.
        if (doDefault && !ShowsValue(value))
            ShowValue(value);
    } catch (const LinkError &) {
        throw;  // a failed transaction of the page's handler is the read's failure: it goes to the command
    } catch (const std::exception &e) {
        qWarning("Value of point %u not shown on \"%s\": %s", DbId, qPrintable(self_->objectName()), e.what());
    }
}

QColor TKDataControl::Color() const
{
    // The first role stands for all of them, because SetColor gives every role in the list the
    // same colour. The list must not be empty: front() needs an element.
    return self_->palette().color(colourRoles_.front());
}

void TKDataControl::SetColor(const QColor &colour)
{
    // A control that shows the colour already is left alone: each poll sets the colours of
    // the controls it updates again, and setting a palette resolves it through every parent.
    const QPalette &shown = self_->palette();
    const QBrush brush(colour);
    const auto shows = [&](QPalette::ColorRole role) {
        // The brush must be set and equal in all three groups, so the work is skipped only if the
        // control also looks right when inactive or disabled.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (!shown.isBrushSet(group, role) || shown.brush(group, role) != brush)
                return false;
        // A child widget paints its Window colour only with autoFillBackground on, so a matching
        // brush alone does not count as shown.
        return role != QPalette::Window || self_->autoFillBackground();
    };
    if (std::all_of(colourRoles_.begin(), colourRoles_.end(), shows))
        return;
    // All roles are changed in a copy, so the widget goes through one palette change however many
    // roles there are.
    QPalette palette = shown;
    for (QPalette::ColorRole role : colourRoles_) {
        palette.setColor(role, colour);
        if (role == QPalette::Window)
            self_->setAutoFillBackground(true);
    }
    self_->setPalette(palette);
}

// --- TKPostingControl ------------------------------------------------------------------

TKPostingControl::TKPostingControl(QWidget *self, unsigned handles, std::vector<QPalette::ColorRole> colourRoles)
    : TKDataControl(self, handles, std::move(colourRoles)), savedColour_(Color())
{
}

bool TKPostingControl::ReportInProgress() { return gReportDepth > 0; }

void TKPostingControl::RegisterWithDatabase(TKMDATABASE &message)
{
    TKDataControl::RegisterWithDatabase(message);
    // A mark set during the base call, such as the one from NotAvailableShown, is kept, and so is
    // the mark of an earlier report when the control registers again.
    if (!hasReport_)
        MarkReported();
}

void TKPostingControl::Respond(const char *valueText)
{
    // Must come before MarkReported, which reads the control back through ValueToPut. A LinkError
    // leaves the method here, so the earlier mark then stands.
    TKDataControl::Respond(valueText);
    MarkReported();
    // A refused entry the analyzer's value has replaced is no longer marked, nor its reason shown.
    if (Color() == AlarmColor)
        UserActed();
}

void TKPostingControl::MarkReported()
{
    hasReport_ = true;
    // The mark is the text a write would send, not the text that came in: a combo box with at
    // least four items shows "03" as item 3 and marks "3".
    reportedPut_ = ValueToPut();
}

bool TKPostingControl::ShowsReportedValue() const
{
    // Without a mark nothing counts as reported. Two empty optionals compare equal, so a control
    // that had nothing to write and still has nothing counts as unchanged.
    return hasReport_ && ValueToPut() == reportedPut_;
}

void TKPostingControl::RestoreColour()
{
    // Example: a lime control that refused an entry is in its alarm colour with lime saved, and
    // turns lime again here. Outside an alarm the current colour becomes the one to return to.
    if (Color() == AlarmColor)
        SetColor(savedColour_);
    else
        savedColour_ = Color();
}

void TKPostingControl::UserActed()
{
    RestoreColour();
    // Another control's unresolved error keeps its message: a later control's validation
    // in the same save must not wipe the message of the one that failed.
    if (!OtherErrorShowing(self_->window(), this))
        ClearStatusMessage(self_);
}

void TKPostingControl::Refocus()
{
    self_->setFocus(Qt::OtherFocusReason);
}

bool TKPostingControl::CheckEntry()
{
    // Lifts this control's own alarm before the check, so a corrected entry loses its mark;
    // ReportError sets it again on a refusal.
    UserActed();
    // The analyzer's own value is shown as it came, in range or not: only entries are checked.
    if (ShowsReportedValue())
        return false;
    const QString reason = Refusal();
    if (reason.isEmpty())
        return false;
    ReportError(reason);
    return true;
}

void TKPostingControl::ReportError(const QString &text)
{
    // Lives to the end of the method, so focus changes made by the box, the form or Refocus start
    // no validation in ValidateOnExit.
    ReportScope scope;
    Beep();
    // An alarm colour already showing is not saved, or RestoreColour would bring back the alarm
    // itself.
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    QWidget *form = ShowParentForm(self_);
    // Only text in status bars needs an owner; an error box leaves no message behind to protect.
    if (ShowControlError(self_, form, text))
        NoteStatusOwner(form, self_, this);
    Refocus();
}

bool TKPostingControl::ReportWarning(const QString &text)
{
    ReportScope scope;
    Beep();
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    ShowParentForm(self_);
    // Any answer other than mrYes counts as a refusal and leaves the alarm colour on.
    const bool yes = platform::Dialogs().MessageDlg(text + QStringLiteral("\n\nContinue?"), platform::MsgDlgType::Warning,
                                                    platform::mbYesNo, 0) == platform::mrYes;
    if (yes)
        SetColor(savedColour_);
    Refocus();
    return yes;
}

bool TKPostingControl::ValidateOnExit(const QFocusEvent *event, const std::function<bool()> &doEdits)
{
    // Another window taking the focus (an error box among them) is no exit from the control,
    // and neither is the focus moving while a report puts it back on a control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason ||
        ReportInProgress() || !self_->isVisible())
        return false;
    // The result is turned round because doEdits answers true for an error. A check that throws
    // holds the exit back like a failed one.
    try {
        return !doEdits();
    } catch (const std::exception &e) {
        qWarning("Validation of \"%s\" failed: %s", qPrintable(self_->objectName()), e.what());
        return false;
    }
}

void TKPostingControl::FireBeforePostEvent(bool &canPost)
{
    // Set here whatever the caller passed in, so without a handler the save goes ahead.
    canPost = true;
    if (BeforePost)
        BeforePost(self_, canPost);
}

void TKPostingControl::DoBeforePost(TKMMOVEVAL &message)
{
    bool canPost = true;
    FireBeforePostEvent(canPost);
    if (!canPost)
        message.Result = 1;
}

void TKPostingControl::Put(TKMMOVEVAL &)
{
    // The last test keeps a save from sending back values the user did not change.
    if (!Bound() || !PutAllowed() || ShowsReportedValue())
        return;
    bool doDefault = true;
    if (OnPutToDatabase)
        OnPutToDatabase(self_, doDefault, PutFlag());
    if (!doDefault)
        return;
    // Read after the handler, so a value the handler placed in the control is the one written. Put
    // does not move the reported mark itself.
    if (const std::optional<std::string> text = ValueToPut())
        Database()->PutText(DbId, *text);
}

void TKPostingControl::Get(TKMMOVEVAL &)
{
    if (GetShowsLime())
        SetColor(clLime);
    // Makes the current value the one that Reset returns to and Modified compares with; nothing is
    // read from the database here.
    Remember();
}

void TKPostingControl::Reset(TKMMOVEVAL &) { Restore(); }

void TKPostingControl::ReportChanges(platform::TMessage &message)
{
    auto *list = reinterpret_cast<QTreeWidget *>(message.LParam);
    if (!list) {
        platform::Dialogs().ShowMessage(QStringLiteral("Invalid ListView passed to ReportChanges."));
        return;
    }
    // Only a changed control that has a point and asks for confirmation adds a line.
    if (!Modified() || DbId == 0 || !ConfirmChanges)
        return;
    try {
        // Holds back repainting while the line is filled; the catch below has to switch updates on
        // again as well.
        list->setUpdatesEnabled(false);
        auto *item = new QTreeWidgetItem(list);
        const QStringList subItems = ChangeLine();
        // Column 0 is kept for the form's title, so sub-item i goes to column i + 1: a combo box's
        // field name lands in column 1 and its old value in column 2.
        for (int i = 0; i < subItems.size(); ++i)
            item->setText(i + 1, subItems[i]);
        list->setUpdatesEnabled(true);
        item->setText(0, self_->window()->windowTitle());
    } catch (const std::exception &e) {
        list->setUpdatesEnabled(true);
        platform::Dialogs().ShowMessage(QString::fromUtf8(e.what()) +
                                        QStringLiteral("\n\nError loading data to confirmation window."));
    }
}
