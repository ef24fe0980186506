/*
 * Turns point value texts into numbers and captions, and passes writes and commands on to the
 * command layer. The stream handlers share StreamValue, which parses through IntValue, so a text
 * that is no number in range leaves the main window's display as it was. Parsing failures come
 * back as an empty optional or 0, without a message.
 */
#include "pages/common/pagehelpers.h"

#include "commands/activeobjectengine.h"
#include "commands/pointcommands.h"
#include "database/database.h"

namespace pagehost {

std::optional<int> StreamValue(const char *value, bool &doDefault)
{
    if (!value || !*value)
        return std::nullopt;
    // Cleared before the range check, so "7" also suppresses the default display; a null or empty
    // text leaves the flag untouched.
    doDefault = false;
    const std::optional<int> v = IntValue(value);
    if (!v || *v < 0 || *v > 3)
        return std::nullopt;
    return v;
}

void ShowStreamCount(const char *value, bool &doDefault)
{
    if (const std::optional<int> v = StreamValue(value, doDefault))
        Host().SetStreamDisplay(QString::fromLatin1(kStreamCountTexts[*v]));
}

void ShowOneOrTwoStreams(const char *value, bool &doDefault)
{
    const std::optional<int> v = StreamValue(value, doDefault);
    // An empty optional equals neither 0 nor 1, so it is never dereferenced below.
    if (v == 0 || v == 1)
        Host().SetStreamDisplay(QString::fromLatin1(kOneOrTwoStreamsTexts[*v]));
}

std::optional<QString> SequencerStateText(const char *value)
{
    const std::optional<int> v = IntValue(value);
    if (!v || *v < 0 || *v > 10)
        return std::nullopt;
    if (*v == 0)
        return QStringLiteral("Sequencer Off");
    if (*v == 1)
        return QStringLiteral("Automatic Sequencer On");
    if (*v == 2)
        return QStringLiteral("Manual Sequencer On");
    // Values 3 to 10 name sequencers 1 to 8.
    return QStringLiteral("Manual Sequencer %1 On").arg(*v - 2);
}

bool WriteSinglePoint(int16_t id, const char *text)
{
    // Queued behind a run in progress, the write has not failed (yet).
    return WriteSinglePoint(id, text, FailureReport::ByCommand).DoneOrPending();
}

CommandResult WriteSinglePoint(int16_t id, const char *text, FailureReport report)
{
    return WriteSinglePointCommand::Queue(id, text, report);
}

void RunCommand(const char *name)
{
    // With no engine the command is dropped and the caller is not told.
    if (MyActiveObjectEngine::Exists())
        MyActiveObjectEngine::Instance().RunCommand(name);
}

int CurrentScanPage()
{
    DataBase *db = DataBase::Instance();
    return db ? db->GetExpressScan().GetPage() : -1;
}

std::optional<int> IntValue(const char *value)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number: " 2 " gives 2, "2.0" gives nothing.
    const int v = QString::fromUtf8(value).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

double FloatValue(const char *value)
{
    double v = 0;
    // Callers cannot tell this 0 from a real zero.
    if (!value || !platform::TryStrToFloat(QString::fromUtf8(value).trimmed(), v))
        return 0;
    return v;
}

} // namespace pagehost
