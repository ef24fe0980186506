#pragma once
// The Ports page: the serial-port settings of the analyzer's front-panel, RS-485 and modem
// ports, of which baud rate, parity and stop bits of the RS-485 and the modem port can be
// changed; the second RS-232 port is kept but hidden. Written by the main window's write.
#include <QFrame>

#include "shell/framereg.h"

class QGroupBox;
class TKLabel;
class TfraPort;

class TfraCommPorts : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 6;
    // The front-panel port runs at a fixed 57600 baud, the last item of its list.
    static constexpr int kFrontPanelBaudItem = 8;

    explicit TfraCommPorts(QWidget *owner = nullptr);

    void ActivatePage() override;

    TfraPort *fraPort1 = nullptr;  // front panel, RS-232
    TfraPort *fraPort2 = nullptr;  // second RS-232, hidden
    TfraPort *fraPort3 = nullptr;  // RS-485
    TfraPort *fraPort4 = nullptr;  // modem
    QGroupBox *gbPort2 = nullptr;
    TKLabel *lblStream2 = nullptr;

private:
    void lblStream2DBPointValueChanged(const char *value, bool &doDefault);
};
