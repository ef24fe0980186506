#pragma once
// The settings of one of the analyzer's serial ports: baud rate, data bits, parity, stop
// bits and the Modbus envelope. The frame binds no point itself; its owner gives every
// control its point id, switches the binding on and may replace the baud-rate list.
#include <QFrame>

#include "controls/Kcomponentcommon.h"

class QGroupBox;
class TKComboBox;
class TKRadioGroup;

class TfraPort : public QFrame {
    Q_OBJECT
public:
    explicit TfraPort(QWidget *owner = nullptr);

    // The points of the analyzer's port p (1 to 4): baud rate 301 + 5p, data bits,
    // parity, stop bits and envelope following it.
    static TDbId BaudRatePoint(int port) { return static_cast<TDbId>(301 + 5 * port); }
    // Gives the controls the points of port p and switches their binding on or off.
    void BindPort(int port, bool useDatabase);

    QGroupBox *gbPortSetup = nullptr;
    TKComboBox *cbBaudRate = nullptr;
    TKComboBox *cbDataBits = nullptr;
    TKComboBox *cbParity = nullptr;
    TKComboBox *cbStopBits = nullptr;
    TKRadioGroup *rgEnvelope = nullptr;

private:
    // Data bits and stop bits hold the number itself, not the item index: the item whose
    // text is the value is shown, and the shown text is posted.
    void cbOverrideDBPointValueChanged(TKComboBox *combo, const char *value, bool &doDefault);
    void cbOverridePutToDatabase(TKComboBox *combo, bool &doDefault);
};
