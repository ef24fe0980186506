#pragma once
// The access modes of a connected program: read only or update, chosen after a logon and
// in the "Update Mode" menu item with the update-mode password, which "Change Password"
// changes; the same password confirms a firmware upgrade, and the factory code opens the
// factory page. The modes switch the state manager and show in the mode display; the mode
// itself is held by SecurityChk.
#include <QString>
#include <memory>

#include "shell/accessdialogs.h"

class QAction;
class QLabel;

class AccessModes {
public:
    // The window's controls the modes switch: the "Update Mode" menu item (checkable), the
    // "Reboot" menu item and the mode display.
    struct Controls {
        QAction *updateMode = nullptr;
        QAction *reboot = nullptr;
        QLabel *modeDisplay = nullptr;
    };
    AccessModes(std::unique_ptr<AccessPrompts> prompts, Controls controls);

    // After a logon: the mode the user chooses; a refused, empty or missing password is
    // read only. The menu item is usable from here on.
    void ChooseAtLogon();
    // The "Update Mode" menu item, whose tick the action has already inverted.
    void UpdateModeClicked();
    // "Change Password": the old password, then the new one stored.
    void ChangePassword();
    // The update-mode password asked before a firmware upgrade changes anything; false when
    // it was refused (which is told) or not given.
    bool ConfirmUpdateMode();
    enum class FactoryCode { Cancelled, Wrong, Right };
    FactoryCode AskFactoryCode();

    // The session is over: read only, with the state manager told.
    void EndSession();
    // The menu item of a window with no analyzer behind it: unticked and unusable.
    void ShowOffLine();
    // The state manager switched to the mode held (as a page is shown).
    static void Apply();
    // Update mode is ticked: the tabs it opens show.
    bool UpdateModeTicked() const;

private:
    void ReadOnlyMode();
    void UpdateMode();
    bool PasswordAccepted(const QString &text) const;

    std::unique_ptr<AccessPrompts> prompts_;
    Controls controls_;
};
