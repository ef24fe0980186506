#pragma once
// The callback interface through which commands reach the main window: status texts, the
// status progress maximum, toolbar and page states and two date conversions, each
// selected by an action name. The main window implements it.
#include <cstdint>
#include <string>

#include "platform/convert.h"

class FrameComm {
public:
    virtual void SetFlag(std::string action, bool value) = 0;
    virtual void SetNumber(std::string action, int32_t value) = 0;
    virtual void SetText(std::string action, std::string text) = 0;
    virtual bool GetFlag(std::string action) = 0;
    // value points to a date-time for "DateToTimestampToken" and is null otherwise.
    virtual int32_t GetNumber(std::string action, void *value) = 0;
    virtual platform::TDateTime GetDate(std::string action, int32_t value) = 0;

protected:
    ~FrameComm() = default;
};

// The action names the commands use.
namespace frameaction {
inline constexpr const char *LoggingOn = "LoggingOn";  // true while not on line (the link state)
inline constexpr const char *BypassButton = "tbtnBypass";
inline constexpr const char *StatusPanel = "StatusLineSpecialPanel";
inline constexpr const char *ProgressMax = "localPBarMax";
inline constexpr const char *DisablePages = "DisablePages";
inline constexpr const char *EnablePages = "EnablePages";
inline constexpr const char *SetConfigFileTypeId = "SetDatabaseConfigFileTypeID";
inline constexpr const char *AuditFinish = "AuditFinish";
inline constexpr const char *UpdateLogView = "UpdateLogView";
inline constexpr const char *SaveLogFile = "SaveLogFile";
inline constexpr const char *ReadALog2 = "ReadALog2";
inline constexpr const char *SendToDatabase = "SendToDatabase";
inline constexpr const char *DateToTimestampToken = "DateToTimestampToken";
inline constexpr const char *TimestampTokenToDate = "TimestampTokenToDate";
} // namespace frameaction
