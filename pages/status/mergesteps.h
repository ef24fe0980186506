#pragma once
// The Maintenance page's three-step firmware upgrade that keeps the analyzer's
// configuration across a new firmware: 1 read the configuration and save it as
// "OldConfig.cfg" (with a copy named after the unit and the time), 2 write the firmware
// (the upgrade procedure in its page form), 3 after the reboot read the
// new firmware's values, load the old configuration over them, write everything back
// (points, Modbus map, timers, sequencer, log configuration) and store it in flash.
//
// Every step waits for each command it runs and checks its outcome: a failure stops the
// step with a message and keeps "OldConfig.cfg" and the stage flags, so the step can be
// run again; nothing is written to flash after a failed write.
#include <QDateTime>
#include <QString>
#include <functional>

class TfraBoardTester;
class TfmUpgrade;
class UpgradeStepsHost;

class MergeSteps {
public:
    explicit MergeSteps(TfraBoardTester &page) : page_(page) {}

    void btnReadOldConfigClick();
    void btnWriteFirmwareClick();
    void btnMergeFirmwareClick();

    // The name of a configuration copy: the unit id, site and location (points 0, 1 and 2)
    // and the local time, each followed by "_", then the suffix ("_PreMerge.cfg" or
    // "_PostMerge.cfg"). The analyzer's texts are cleaned first: no path separators, "..",
    // control or reserved characters, at most kMaxPart characters each.
    static QString CopyName(const QString &unit, const QString &site, const QString &location, const QDateTime &at,
                            const QString &suffix);
    static QString CleanPart(const QString &text);
    static constexpr int kMaxPart = 40;

private:
    // The main window's services; null when the page is not in one.
    UpgradeStepsHost *Host() const;
    // The host of a step that reads or writes the analyzer: null without a host or an upgrade
    // window, and while off line (the user is asked to log on).
    UpgradeStepsHost *ConnectedHost() const;
    void HoldButtons(bool held, bool step1, bool step2, bool step3);
    void ShowWindows(UpgradeStepsHost &host, TfmUpgrade &window);
    // Writes the configuration copy of this moment; false (reported) when it failed.
    bool WriteCopy(UpgradeStepsHost &host, const QString &suffix, bool fromOldConfig);
    // A step stopped: the message, the windows put away, the pages and buttons usable.
    void Stop(UpgradeStepsHost &host, TfmUpgrade &window, const QString &why);
    void Steps(int group, int step, int state);
    void Run(const std::function<void()> &step);

    TfraBoardTester &page_;
};
