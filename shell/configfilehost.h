#pragma once
// The main window's side of the configuration file: the toolbar's Open, Save and Save As,
// and the file work of the firmware merge steps. The file work starts once the point
// database exists; what it needs of the program comes from the link state, the command
// engine, the pages and the wait window, and what only the window can do from the calls the
// window hands in.
#include <QString>
#include <functional>
#include <memory>

#include "shell/configfile.h"

class WindowBusyDisplay;

class ConfigFileHost final : public ConfigFileWindow {
public:
    struct WindowCalls {
        std::function<bool()> postControls;                 // every control's edit into the database
        std::function<void()> enableSaveButtons;            // Save and Save As usable
        std::function<void()> logoff;                       // as the logoff button does
        std::function<void(const QString &)> statusMessage;  // the outcome in the status line
    };
    ConfigFileHost(WindowBusyDisplay &busy, WindowCalls window);
    ~ConfigFileHost();

    // The file work over the point database, and its end before the database goes.
    void Attach(DataBase &db);
    void Detach();

    // The toolbar's Open, Save and Save As (nothing before the database exists).
    void Open();
    void Save();
    void SaveAs();
    // The whole configuration to a file, and a file into the database; the reason of a
    // failure in why. ReadConfigFile gives the number of point elements the file held.
    bool WriteConfigFile(const QString &path, QString &why);
    bool ReadConfigFile(const QString &path, int &pointCount, QString &why);

    // ConfigFileWindow
    bool IsConnected() override;
    std::size_t QueuedCommands() override;
    CommandResult RunCommand(const std::string &name, const std::string &param) override;
    bool SendToDatabase() override { return window_.postControls(); }
    void StoreSequencer() override;
    void ActivateStreamsPage() override;
    void RefillAnalogOutputFunctions() override;
    void EnableSaveButtons() override { window_.enableSaveButtons(); }
    void Logoff() override { window_.logoff(); }
    void StatusMessage(const QString &text) override { window_.statusMessage(text); }
    void ShowProgressWait() override;
    void HideWait() override;

private:
    WindowBusyDisplay &busy_;
    WindowCalls window_;
    std::unique_ptr<ConfigFile> file_;
};
