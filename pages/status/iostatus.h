#pragma once
// The I/O status page: relays, solenoids and their latches, the discrete inputs, the
// readings of the six analog outputs and four analog inputs with their names and units,
// the AC and DC power status and the system alarm. It writes no point and queues no
// command.
#include <QFrame>
#include <array>
#include <vector>

#include "database/idatabaseglue.h"
#include "pages/common/lampicons.h"
#include "shell/framereg.h"

class KStateImage;
class KTImage16;
class TKEdit;
class TKImage;
class TKLabel;

class TfrmIOStatus : public QFrame, public ShellPage {
    Q_OBJECT
public:
    explicit TfrmIOStatus(QWidget *owner = nullptr);

    // Sets the point database's scan lists and express page for this page; reads nothing.
    void ActivatePage() override;
    static const std::vector<TDbId> &ScanIds();
    static const std::vector<TDbId> &SecondaryIds();

    TKImage *KImage1, *SystemAlarm, *ACPowerStatus, *DCPowerStatus;
    QLabel *labACPower, *labDCPower;
    std::array<TKLabel *, 6> labAO{};
    std::array<TKEdit *, 6> edtAODesc{};
    std::array<TKLabel *, 6> lblRelay{};
    std::array<KTImage16 *, 6> RState{};
    std::array<KStateImage *, 16> Lat{};  // Lat1 to Lat16 (index 0 to 15; 6 to 7 unused)
    std::array<TKLabel *, 8> SolDesc{};
    std::array<KTImage16 *, 8> imgS{};
    std::array<TKLabel *, 8> DIDesc{};
    std::array<TKImage *, 8> DState{};
    std::array<TKLabel *, 4> labAIDesc{};
    std::array<TKEdit *, 4> edAIR{};
    std::array<TKLabel *, 4> AIUnit{};
    TKLabel *streamNo;

    // Handlers bound to the controls.
    void IOLampDBPointValueChanged(KStateImage *lamp);
    void SystemAlarmDBPointValueChanged(TKImage *lamp);
    void PowerStatusDBPointValueChanged(TKImage *lamp, QLabel *label, const QString &supply);
    void ReadingDBPointValueChanged(TKEdit *edit, const char *value, bool &doDefault);

private:
    TImageList imlAlarms{TImageList::Alarms};
    TImageList imlSysAlarm{TImageList::SysAlarm};
};
