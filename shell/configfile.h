#pragma once
// The configuration file: the whole configuration of the analyzer (every persistent point,
// the Modbus map, the six log configurations, the sequencer and the twelve timers) saved to
// and opened from an XML document with the extension "cfg".
//
// The reader checks the whole document before it changes anything: a file that is not
// well-formed, lacks an element or attribute, or carries a number that is not one changes
// nothing the program holds. The writer writes to a temporary file renamed over the old
// one, so a failed save leaves the old file as it was and is reported as a failure.
//
// What the file operations need of the main window (connection state, the command engine,
// the pages, the wait window and the status line) comes through ConfigFileWindow, which
// the main window implements.
#include <QString>
#include <cstddef>
#include <string>

#include "commands/command.h"

class DataBase;

class ConfigFileWindow {
public:
    // Logged on to an analyzer (the logon button is disabled).
    virtual bool IsConnected() = 0;
    // Commands waiting in the command engine's queue.
    virtual std::size_t QueuedCommands() = 0;
    // Runs the named command to its end with the engine idle and returns how it ended (a
    // failure when it is unknown or another run is in progress).
    // The command shows no box of its own for a failure: the caller reports the result's
    // reason, so that the user gets one message for it.
    virtual CommandResult RunCommand(const std::string &name, const std::string &param) = 0;
    // Pushes every data-aware control's edit into the point database; false when a control
    // refused its edit (the control has shown why).
    virtual bool SendToDatabase() = 0;
    // The sequencer page's editor contents into the sequencer image.
    virtual void StoreSequencer() = 0;
    // Activates the streams page (before a file is opened off line).
    virtual void ActivateStreamsPage() = 0;
    // Refills the outputs page's six analog-output function lists.
    virtual void RefillAnalogOutputFunctions() = 0;
    // Enables the Save and Save As buttons.
    virtual void EnableSaveButtons() = 0;
    // Logs off as the logoff button does.
    virtual void Logoff() = 0;
    // A text in the main window's status line (button-face colour).
    virtual void StatusMessage(const QString &text) = 0;
    // The wait window with its progress bar and without its animation, and its hiding.
    virtual void ShowProgressWait() = 0;
    virtual void HideWait() = 0;

protected:
    ~ConfigFileWindow() = default;
};

class ConfigFile {
public:
    static constexpr const char *kVersion = "1.00a";
    static constexpr const char *kConfigFileTypeId = "Veltranix DataBase Config v1.00a";
    // Files larger than this are refused unread (a complete file is about 100 KB).
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // window may be null for the file work alone (WriteConfigFile, ReadConfigFile).
    ConfigFile(DataBase &db, ConfigFileWindow *window);

    // Writes the whole document from the database's current contents; false (and why in
    // LastError) when the file could not be written, the old file then being unchanged.
    bool WriteConfigFile(const QString &fileName);
    // 0 when the whole document was read and stored, -1 when the file was refused (why in
    // LastError); a refused file changes nothing but ConfigPointCount.
    int ReadConfigFile(const QString &fileName);
    const QString &LastError() const { return lastError_; }

    // Number of Point elements the last read found in its RosettaPoints section; set as
    // soon as the reader reaches that section.
    int ConfigPointCount() const { return configPointCount_; }

    // Sets up and shows the save dialog; true when a file name was chosen.
    bool ChooseSaveFile();
    // The save dialog's current file name; Save writes to it without asking when it exists.
    const QString &SaveFileName() const { return saveFileName_; }
    void SetSaveFileName(const QString &name) { saveFileName_ = name; }

    // The toolbar's Save, Save As and Open (and the Open menu item). They never throw.
    void tbtnSaveClick();
    void tbtnSaveAsClick();
    void tbtnOpenClick();

private:
    bool RefuseWhileBusy();
    // Brings the database up to date before a save: the controls' edits off line, the
    // analyzer's configuration when connected. False when a read from the analyzer failed.
    bool PrepareSave();
    // Writes the file and reports the outcome in the status line or in a warning.
    void SaveTo(const QString &fileName);
    // Writes an opened configuration into the analyzer and reboots it; false at the first
    // step that failed (nothing after it is done).
    bool WriteIntoUnit();
    // Runs a command for the file work; a failure's reason becomes the last error.
    bool Ran(const std::string &name, const std::string &param = {});

    DataBase &db_;
    ConfigFileWindow *window_;
    QString saveFileName_;
    QString lastError_;
    int configPointCount_ = 0;
};
