/*
 * Passes the toolbar's and the merge steps' file requests to a ConfigFile that exists only between
 * Attach and Detach. That object calls back through the ConfigFileWindow interface, which is
 * answered here from the link state, the command engine, the pages and the wait window. Without
 * it, the toolbar calls do nothing, while the two file calls fail with a reason.
 */
#include "shell/configfilehost.h"

#include "commands/linkstate.h"
#include "shell/busydisplay.h"
#include "shell/formmain_parts.h"

using formmainparts::OnPage;

namespace {

const QString kNoDatabase = QStringLiteral("the point database does not exist");

} // namespace

ConfigFileHost::ConfigFileHost(WindowBusyDisplay &busy, WindowCalls window) : busy_(busy), window_(std::move(window)) {}

ConfigFileHost::~ConfigFileHost() = default;

void ConfigFileHost::Attach(DataBase &db)
{
    // The chosen save file name lives in the ConfigFile, so a Detach or a second Attach forgets
    // it.
    file_ = std::make_unique<ConfigFile>(db, this);
}

void ConfigFileHost::Detach()
{
    file_.reset();
}

void ConfigFileHost::Open()
{
    if (file_)
        file_->tbtnOpenClick();
}

void ConfigFileHost::Save()
{
    if (file_)
        file_->tbtnSaveClick();
}

void ConfigFileHost::SaveAs()
{
    if (file_)
        file_->tbtnSaveAsClick();
}

bool ConfigFileHost::WriteConfigFile(const QString &path, QString &why)
{
    if (!file_) {
        why = kNoDatabase;
        return false;
    }
    if (file_->WriteConfigFile(path))
        return true;
    why = file_->LastError();
    return false;
}

bool ConfigFileHost::ReadConfigFile(const QString &path, int &pointCount, QString &why)
{
    // Here pointCount keeps the caller's value.
    if (!file_) {
        why = kNoDatabase;
        return false;
    }
    const bool read = file_->ReadConfigFile(path) == 0;
    // Taken after a refusal too: the count is set once the reader reaches the points section, so a
    // failed read can still report one.
    pointCount = file_->ConfigPointCount();
    if (!read)
        why = file_->LastError();
    return read;
}

bool ConfigFileHost::IsConnected()
{
    return LinkState::Instance().OnLine();
}

std::size_t ConfigFileHost::QueuedCommands()
{
    if (!MyActiveObjectEngine::Exists())
        return 0;
    const MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    // A running command adds one: two queued and one running give 3, and 0 means nothing is queued
    // or running.
    return engine.QueueCount() + (engine.IsRunning() ? 1 : 0);
}

CommandResult ConfigFileHost::RunCommand(const std::string &name, const std::string &param)
{
    return formmainparts::RunForCaller(name, param);
}

void ConfigFileHost::StoreSequencer()
{
    OnPage(page::Sequencer, [](ShellPage &sequencer) { sequencer.StoreSequencer(); });
}

void ConfigFileHost::ActivateStreamsPage()
{
    OnPage(page::Streams, [](ShellPage &streams) { streams.ActivatePage(); });
}

void ConfigFileHost::RefillAnalogOutputFunctions()
{
    OnPage(page::Outputs, [](ShellPage &outputs) { outputs.RefillAnalogOutputFunctions(); });
}

void ConfigFileHost::ShowProgressWait()
{
    busy_.ShowProgressWait();
}

void ConfigFileHost::HideWait()
{
    busy_.HideWait();
}
