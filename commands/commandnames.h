/*
 * Gives each command one compile-time name, shared by the code that registers a command and the
 * code that asks for it by name. RegisterCommands pairs each constant with a newly created command
 * object, so a name added here does nothing until a line there registers it. Being inline
 * constexpr, the constants can sit in a header that many source files include without clashing
 * definitions.
 */
#pragma once
// The registry names of the 35 commands, in the order of registration.
namespace cmdname {
inline constexpr const char *Logoff = "Logoff";
inline constexpr const char *Logon = "Logon";
inline constexpr const char *ReadFull = "ReadFull";
inline constexpr const char *WriteMain = "WriteMain";
inline constexpr const char *WriteDirect = "WriteDirect";
inline constexpr const char *SyncClock = "SyncClock";
inline constexpr const char *Calibrate = "Calibrate";
inline constexpr const char *Reference = "Reference";
inline constexpr const char *ZeroRef = "ZeroRef";
inline constexpr const char *ResetLatches = "ResetLatches";
inline constexpr const char *SetBypass = "SetBypass";
inline constexpr const char *TapeAdvance = "TapeAdvance";
// The name and the class differ here: this one is registered with a ReadModbusList object.
inline constexpr const char *LoadModbusList = "LoadModbusList";
inline constexpr const char *WriteSinglePoint = "WriteSinglePoint";
inline constexpr const char *NewModbusList = "NewModbusList";
inline constexpr const char *ExpressRead = "ExpressRead";
inline constexpr const char *ExpressRead2 = "ExpressRead2";
// Registered with a ResetCommand object, so a search for a class called after this name finds
// nothing.
inline constexpr const char *Reboot = "Reboot";
inline constexpr const char *WriteConfig = "WriteConfig";
inline constexpr const char *SetDefaultConfig = "SetDefaultConfig";
inline constexpr const char *ReadLogConfig = "ReadLogConfig";
inline constexpr const char *WriteLogConfig = "WriteLogConfig";
inline constexpr const char *ReadALog = "ReadALog";
inline constexpr const char *ReadALog2 = "ReadALog2";
inline constexpr const char *ReadAudit = "ReadAudit";
inline constexpr const char *WriteImage = "WriteImage";
inline constexpr const char *ReadImage = "ReadImage";
// The spelling is part of the key; the constant, the text and the class name all share it.
inline constexpr const char *IsDeviceAvaiable = "IsDeviceAvaiable";
inline constexpr const char *WipeAL = "WipeAL";
inline constexpr const char *WipeLog = "WipeLog";
inline constexpr const char *ReadSinglePoint = "ReadSinglePoint";
inline constexpr const char *PeriodicPoll = "PeriodicPoll";
inline constexpr const char *StopPoll = "StopPoll";
inline constexpr const char *DirectControlConfirm = "DirectControlConfirm";
inline constexpr const char *UpgradeCommand = "UpgradeCommand";
// Several points written as one piece (the analog-input calibration).
inline constexpr const char *WritePoints = "WritePoints";
} // namespace cmdname
