#pragma once
// Test partners of the firmware transfer and upgrade: link services whose pause only
// counts, an image file of a given size, and a recorder of the upgrade window's bar.
#include <QFile>
#include <QString>
#include <string>
#include <vector>

#include "commands/commandservices.h"
#include "commands/connectionservices.h"
#include "commands/imagecommands.h"
#include "database/linkerror.h"
#include "platform/paths.h"

namespace fwtest {

// The link as the image commands and the upgrade connect see it: the connect answers from
// a field (or throws), and a pause is counted instead of waited.
class Services : public ConnectionServices, public CommandServices {
public:
    std::vector<std::string> calls;
    int connectResult = 0;
    bool connectThrows = false;
    int pauses = 0;
    bool userCancel = false;

    void SetUserCancel(bool cancel) override
    {
        calls.push_back(cancel ? "SetUserCancel 1" : "SetUserCancel 0");
        userCancel = cancel;
    }
    bool IsUserCancel() override { return userCancel; }
    int CommConnect() override
    {
        calls.push_back("CommConnect");
        if (connectThrows)
            throw LinkError(commerr::kNoResponse, "No Response from unit.");
        return connectResult;
    }
    void CommDisconnect(bool keepLink) override { calls.push_back(keepLink ? "CommDisconnect keep" : "CommDisconnect down"); }
    int CountReadAllRequests() override { return 0; }
    void SetTag(uint16_t) override {}
    void Synchronise() override {}
    void ReadLogMemorySize() override {}
    void ClearLoaded() override {}
    void ReadCatalogueVersion() override {}
    void Pause(int ms) override
    {
        if (ms == WriteImageCommand::kPollPauseMs)
            ++pauses;
    }
};

// The bytes of a test image: every byte differs from its neighbours, so a shifted or
// truncated transfer cannot compare equal.
inline QByteArray ImageBytes(int size, int seed = 7)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 17 + i / 251) & 0xFF);
    return bytes;
}

inline QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = platform::DataFile(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProgressRecorder : public UpgradeProgress {
public:
    int maximum = -1;
    int position = 0;
    void SetProgressRange(int max) override
    {
        maximum = max;
        position = 0;
    }
    void AdvanceProgress() override { ++position; }
};

} // namespace fwtest
