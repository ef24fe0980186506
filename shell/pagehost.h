#pragma once
// What the pages need of the main window besides the command engine: its stream count
// display, the two time-token conversions of the GUI-routines library it has bound, and
// the firmware upgrade's services for the Maintenance page's merge steps.
// The main window installs itself at start-up; tests install their own host.
#include <QString>
#include <cstdint>

#include "platform/convert.h"

class UpgradeStepsHost;

class PageHost {
public:
    virtual ~PageHost() = default;
    // Sets the text of the main window's stream count display.
    virtual void SetStreamDisplay(const QString &text) = 0;
    // The library's conversions between an analyzer time token and a date-time.
    virtual platform::TDateTime TimestampTokenToDate(uint32_t token) = 0;
    virtual uint32_t DateToTimestampToken(platform::TDateTime value) = 0;
    // The firmware upgrade's services, or null where there are none.
    virtual UpgradeStepsHost *UpgradeSteps() { return nullptr; }
};

namespace pagehost {

// Every text the stream count display shows: the stream count ("1-STREAM" to "4-STREAMS",
// for a 0-based value of 0 to 3) on most pages, one or two streams on the pages that name
// only those ("SINGLE STREAM", "DUAL STREAM").
inline constexpr const char *kStreamCountTexts[] = {"1-STREAM", "2-STREAMS", "3-STREAMS", "4-STREAMS"};
inline constexpr const char *kOneOrTwoStreamsTexts[] = {"SINGLE STREAM", "DUAL STREAM"};

// The installed host, or a stand-in that shows no stream count and converts tokens with
// the platform's own routines (which the library wraps) when none is installed.
PageHost &Host();
// Installs a host (not owned; nullptr restores the stand-in).
void SetHost(PageHost *host);

} // namespace pagehost
