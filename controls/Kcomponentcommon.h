#pragma once
// What every control of the package shares: the types of the control-to-database
// protocol, the help-context interface, the routines that bring a control's form into view
// and write its status bars, and the two base classes of the data-aware controls.
//
// Protocol: the main window broadcasts KM_REGISTERDATABASE once with the database's
// IDatabaseGlue in LParam; each data-aware control with UseDatabase subscribes to its point
// (DbId) and from then on shows every value text the point reports. A save is the broadcasts
// KM_EDIT (validate), KM_BEFOREPOST (veto) and KM_PUT (write through PutText); a control
// that refuses sets Result to 1 and never clears it.
#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "controls/pendrix_export.h"
#include "database/idatabaseglue.h"
#include "database/idbpointobserver.h"
#include "platform/messages.h"

class QFocusEvent;
class QObject;
class QPoint;
class QStatusBar;
class QTreeWidget;
class QWidget;

// The kind of text an edit takes: key filter and number check.
enum TDataType { dtText = 0, dtSciNot = 1, dtFloat = 2, dtPosFloat = 3, dtInt = 4, dtPosInt = 5 };

// A watched bit: bnNone compares the whole value text with TrueValue; bnBit0 + k watches bit k.
enum TBitNum : int {
    bnNone = 0,
    bnBit0, bnBit1, bnBit2, bnBit3, bnBit4, bnBit5, bnBit6, bnBit7,
    bnBit8, bnBit9, bnBit10, bnBit11, bnBit12, bnBit13, bnBit14, bnBit15,
    bnBit16, bnBit17, bnBit18, bnBit19, bnBit20, bnBit21, bnBit22, bnBit23,
    bnBit24, bnBit25, bnBit26, bnBit27, bnBit28, bnBit29, bnBit30, bnBit31,
};

// Message records of the protocol: both are laid out as the window message record.
// TKMDATABASE carries the database's IDatabaseGlue* in LParam (null when there is none);
// TKMMOVEVAL carries the sending window (no control reads it). KM_REPORTCHANGES carries
// the QTreeWidget* that receives the change lines.
using TKMDATABASE = platform::TMessage;
using TKMMOVEVAL = platform::TMessage;

// Builds the register broadcast's record for a database (may be null).
inline TKMDATABASE RegisterDatabaseMessage(IDatabaseGlue *database)
{
    return TKMDATABASE{platform::KM_REGISTERDATABASE, 0, reinterpret_cast<intptr_t>(database), 0};
}

// Events, called with the control as Sender.
using TNotifyEvent = std::function<void(QObject *sender)>;
// Fired with each reported value before the control shows it; clearing doDefault keeps the
// control from showing it. The images fire it after setting their State and show nothing
// themselves, so their handlers may leave doDefault out: the event takes a handler of
// either form, and it is one member of every data-aware control, so a handler set
// through a pointer to the base class is the one that fires.
class TDBPointValueChangedEvent {
public:
    using Handler = std::function<void(QObject *sender, const char *value, bool &doDefault)>;

    TDBPointValueChangedEvent() = default;
    TDBPointValueChangedEvent(std::nullptr_t) {}
    template <class F>
        requires std::is_invocable_v<F &, QObject *, const char *, bool &>
    TDBPointValueChangedEvent(F handler) : handler_(std::move(handler))
    {
    }
    template <class F>
        requires(!std::is_invocable_v<F &, QObject *, const char *, bool &> &&
                 std::is_invocable_v<F &, QObject *, const char *>)
    TDBPointValueChangedEvent(F handler)
        : handler_([h = std::move(handler)](QObject *sender, const char *value, bool &) mutable { h(sender, value); })
    {
    }

    explicit operator bool() const { return static_cast<bool>(handler_); }
    void operator()(QObject *sender, const char *value, bool &doDefault) const { handler_(sender, value, doDefault); }

private:
    Handler handler_;
};
// Fired at KM_BEFOREPOST; clearing canPost vetoes the save.
using TBeforePostEvent = std::function<void(QObject *sender, bool &canPost)>;
// Fired at KM_PUT before the write; clearing doDefault keeps the control from writing.
using TPutToDatabaseEvent = std::function<void(QObject *sender, bool &doDefault, char z)>;
// An edit's key event: the handler may change the character or drop it (0).
using TKeyPressEvent = std::function<void(QObject *sender, char &key)>;

// The help context of a control (0: none). Found on a widget with dynamic_cast; the
// controls are owned by their parents, so there is no reference counting.
class PENDRIX_API IKTERVOHelp {
public:
    virtual int32_t GetHelpContextTERVO() const = 0;

protected:
    ~IKTERVOHelp() = default;
};

// Brings the control's form into view (shown, not minimised, in front) and makes every tab
// page on the way from the control to the form the current page of its tab widget, inner
// first. Returns the form.
PENDRIX_API QWidget *ShowParentForm(QWidget *control);
// Empties the message panel of every status bar placed directly on the control's form.
PENDRIX_API void ClearStatusMessage(QWidget *control);
// Writes text into the message panel (panel 0, or the simple text when the bar has no
// panels) of a status bar.
PENDRIX_API void SetStatusMessage(QStatusBar *bar, const QString &text);
// The status bars placed directly on a form, in child order.
PENDRIX_API std::vector<QStatusBar *> FormStatusBars(QWidget *form);
// Shows a user error of a control: the text in panel 0 of every status bar placed directly
// on its form, or, when the form has none, in a modal error box just below the control.
// Returns true when status bars took the text.
PENDRIX_API bool ShowControlError(QWidget *control, QWidget *form, const QString &text);
// True while the status bars of a form show a control's error that the user has not
// resolved yet (the control is still in its alarm colour).
PENDRIX_API bool ControlErrorShowing(QWidget *form);
// Where an error box for the control goes: just below it, in global coordinates.
PENDRIX_API QPoint ErrorBoxPosition(QWidget *control);

// The system beep. Tests install a hook to count beeps; an empty hook restores the sound.
PENDRIX_API void Beep();
PENDRIX_API void SetBeepHook(std::function<void()> hook);

// F1 on a control with a non-zero help context asks the help system for that context as a
// pop-up on the application's help file. The key is not consumed. Returns true when asked.
PENDRIX_API bool HelpKey(QWidget *control, const QKeyEvent *event, int32_t helpContext);

// The leading decimal integer of a value text as the C library reads it (leading blanks,
// an optional sign, then digits; 0 when there are none).
PENDRIX_API long long LeadingInteger(const char *text);

// "On" or "Off": a check state in a change line.
PENDRIX_API QString OnOffText(bool on);

// Colours the controls use.
inline const QColor clYellow{255, 255, 0};
inline const QColor clLime{0, 255, 0};
inline const QColor clOlive{128, 128, 0};

// A control bound to one point: keeps the database from the register broadcast, subscribes
// as the point's observer, shows the values the point reports and answers its help context.
class PENDRIX_API TKDataControl : public platform::MessageHandler, public IDBPointObserver, public IKTERVOHelp {
public:
    // The messages a class handles (the others are ignored).
    enum Handles : unsigned {
        hGet = 1, hPut = 2, hEdit = 4, hReset = 8, hBeforePost = 16, hReportChanges = 32, hRegister = 64,
        hAll = 127,
    };

    TDbId DbId = 0;
    bool UseDatabase = false;
    int32_t HelpContextTERVO = 0;
    TDBPointValueChangedEvent OnDBPointValueChanged;
    TNotifyEvent AfterRegisterDatabase;

    int32_t GetHelpContextTERVO() const override { return HelpContextTERVO; }
    // The control's message map. An exception inside a handler is reported and counts as a
    // refusal (Result 1): a failed control never lets a save look successful.
    void Dispatch(platform::TMessage &message) override;
    // A new value of the bound point.
    void Respond(const char *valueText) override;
    // Keeps the database, subscribes when UseDatabase, fires AfterRegisterDatabase.
    virtual void RegisterWithDatabase(TKMDATABASE &message);

    bool IsRegistered() const { return registered_; }
    IDatabaseGlue *Database() const { return database_; }
    QWidget *Widget() const { return self_; }

    // The control's colour (its background).
    QColor Color() const;
    void SetColor(const QColor &colour);

protected:
    TKDataControl(QWidget *self, unsigned handles, std::vector<QPalette::ColorRole> colourRoles);

    virtual void Get(TKMMOVEVAL &) {}
    virtual void Put(TKMMOVEVAL &) {}
    virtual void Edit(TKMMOVEVAL &) {}
    virtual void Reset(TKMMOVEVAL &) {}
    virtual void DoBeforePost(TKMMOVEVAL &) {}
    virtual void ReportChanges(platform::TMessage &) {}
    // Default handling of a reported value.
    virtual void ShowValue(const char *valueText) = 0;
    // True when the control shows the value text already as ShowValue would: the value is
    // then not set again (a poll of an unchanged value redoes and repaints nothing, and
    // leaves a selection alone). Controls whose setter compares itself keep the default.
    virtual bool ShowsValue(const char *) const { return false; }
    // What a refused registration shows.
    virtual void ShowNotAvailable() = 0;
    // After ShowNotAvailable: what the control shows then is no entry of the user's.
    virtual void NotAvailableShown() {}
    void SetRegistered(bool registered) { registered_ = registered; }
    // The database is set, UseDatabase is true and the control is attached to its point.
    bool Bound() const { return database_ && UseDatabase && registered_; }

    QWidget *self_;

private:
    unsigned handles_;
    std::vector<QPalette::ColorRole> colourRoles_;
    IDatabaseGlue *database_ = nullptr;
    bool registered_ = false;
};

// A data-aware control that takes part in the save: alarm colour, error and warning
// reports, the before-post veto, the write and the remember/restore/report of changes.
class PENDRIX_API TKPostingControl : public TKDataControl {
public:
    QColor AlarmColor = clYellow;
    bool ConfirmChanges = false;
    QString FieldName;
    TBeforePostEvent BeforePost;
    TPutToDatabaseEvent OnPutToDatabase;

    virtual void FireBeforePostEvent(bool &canPost);
    // Beep, alarm colour, the text in the form's status bars (or an error box below the
    // control when the form has none), and the focus back on the control.
    virtual void ReportError(const QString &text);
    // Beep, alarm colour, and a Yes/No warning box; true for Yes (which restores the colour).
    virtual bool ReportWarning(const QString &text);
    // The control's value differs from the one remembered at KM_GET.
    virtual bool Modified() const = 0;

    // True while some control of the package is reporting an error: focus changes caused
    // by the report (an error box, the focus going back) must not start a validation.
    static bool ReportInProgress();

    // What the control shows when it is bound is no entry of the user's either: a control
    // the user never touched neither vetoes a save nor writes what it showed before any value
    // was reported.
    void RegisterWithDatabase(TKMDATABASE &message) override;
    // A reported value also runs the page's handler, then marks what the control shows as
    // the reported value. Only the user's own entries are checked and written: a control
    // that still shows the reported value never vetoes a save and writes nothing.
    void Respond(const char *valueText) override;
    // Marks what the control shows now as the analyzer's value (for pages that fill a
    // control from a configuration block themselves).
    void MarkReported();
    bool ShowsReportedValue() const;
    // Why the control's checks refuse what it shows (empty when they accept it). It reports
    // nothing and also judges a value that is still the analyzer's.
    virtual QString Refusal() const { return QString(); }

protected:
    TKPostingControl(QWidget *self, unsigned handles, std::vector<QPalette::ColorRole> colourRoles);

    void Get(TKMMOVEVAL &message) override;
    void Put(TKMMOVEVAL &message) override;
    void Reset(TKMMOVEVAL &message) override;
    void DoBeforePost(TKMMOVEVAL &message) override;
    void NotAvailableShown() override { MarkReported(); }
    void ReportChanges(platform::TMessage &message) override;

    // The value text to write; none writes nothing.
    virtual std::optional<std::string> ValueToPut() const = 0;
    // Further conditions of the write (an edit must not be read-only).
    virtual bool PutAllowed() const { return true; }
    // The z argument of OnPutToDatabase.
    virtual char PutFlag() const { return 1; }
    virtual void Remember() = 0;
    virtual void Restore() = 0;
    // KM_GET turns the control lime green.
    virtual bool GetShowsLime() const { return true; }
    // The sub-items of the control's change line.
    virtual QStringList ChangeLine() const = 0;

    // The colour-restore rule: leave the alarm colour, or follow the current colour.
    void RestoreColour();
    // The user acted on the control: colour-restore rule and an empty status message.
    void UserActed();
    // Validation when the control loses the focus. Returns true when the exit may go on
    // (validation passed); false when it failed or when the focus change does not count as
    // leaving the control (another window took the focus, or an error report is running).
    bool ValidateOnExit(const QFocusEvent *event, const std::function<bool()> &doEdits);
    // Sets the focus back on the control after a report.
    void Refocus();
    // Checks the user's entry: the user acted; a value still as the analyzer reported it
    // passes; a refused one is reported. True when refused.
    bool CheckEntry();

    QColor savedColour_;

private:
    bool hasReport_ = false;
    std::optional<std::string> reportedPut_;
};

// A Qt widget with a help context; with F1 set, F1 on the widget opens that context.
template <class Base, bool F1>
class KHelpContext : public Base, public IKTERVOHelp {
public:
    using Base::Base;
    int32_t HelpContextTERVO = 0;
    int32_t GetHelpContextTERVO() const override { return HelpContextTERVO; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if constexpr (F1)
            HelpKey(this, event, HelpContextTERVO);
        Base::keyPressEvent(event);
    }
};
