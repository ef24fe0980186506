#pragma once
// The alarms page: one lamp per alarm state of the analyzer (general alarms, the analysis
// alarms of every run type of every stream, the analog-input limit alarms). It writes no
// point and queues no command.
#include <QFrame>
#include <array>
#include <vector>

#include "database/idatabaseglue.h"
#include "pages/common/lampicons.h"
#include "shell/framereg.h"

class QGroupBox;
class TKImage;
class TKLabel;

class TfrmAlarm : public QFrame, public ShellPage {
    Q_OBJECT
public:
    explicit TfrmAlarm(QWidget *owner = nullptr);

    // Sets the point database's scan list and express page for this page; reads nothing.
    void ActivatePage() override;
    static const std::vector<TDbId> &ScanIds();

    TKImage *SystemAlarm;
    // Every lamp but the system alarm, in the order they are built.
    std::vector<TKImage *> Lamps;
    std::array<QGroupBox *, 4> StreamPan{};
    TKLabel *lblStream4, *KLabel71;

    // Handlers bound to the controls.
    void LightDBPointValueChanged(TKImage *lamp);
    void SystemAlarmDBPointValueChanged();
    void lblStream4DBPointValueChanged(const char *value, bool &doDefault);
    void KLabel71DBPointValueChanged(const char *value, bool &doDefault);

    // The lamp of a name ("imS1ND", "battery", ...); null when there is none.
    TKImage *Lamp(const QString &name) const;

private:
    TKImage *AddLamp(QWidget *parent, const QString &name, TDbId id, const QString &caption, class QGridLayout *grid,
                     int row, int column);

    TImageList imlAlarms{TImageList::Alarms};
    TImageList imlSysAlarm{TImageList::SysAlarm};
};
