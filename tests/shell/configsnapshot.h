#pragma once
// Everything a configuration file can change, taken from the point database so that two
// states compare as a whole (the configuration file's tests and its fuzz target).
#include <array>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"

namespace configtest {

struct Snapshot {
    std::vector<std::string> texts;
    ModbusMapProfile profile;
    ModbusMapImage image{};
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> logs{};
    SequencerImage sequencer{};
    TimerTable timers{};
    bool operator==(const Snapshot &) const = default;
};

// Everything but the point texts: the blocks are plain copies, so a caller that compares
// the points another way takes only these.
inline Snapshot TakeBlocks(DataBase &db)
{
    Snapshot s;
    s.profile = db.GetModbusList()->GetProfile();
    s.image = db.GetModbusList()->GetImage();
    s.logs = db.LogConfig();
    s.sequencer = db.GetSequencer()->GetImage();
    s.timers = db.GetTimerXManager()->GetImage();
    return s;
}

inline Snapshot Take(DataBase &db)
{
    Snapshot s = TakeBlocks(db);
    for (int n = 0; n < db.GetPointCount(); ++n)
        s.texts.push_back(db.PointAt(n)->GetText());
    return s;
}

} // namespace configtest
