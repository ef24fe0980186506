#pragma once
// The data-aware label: shows its point's value text as its caption.
#include <QLabel>

#include "controls/Kcomponentcommon.h"

enum TUnitType {
    utNone = 0, utStaticPressure, utDifferentialPressure, utTemperature, utMoleComposition, utHeatingValue,
    utUncorrectedVolume, utCorrectedVolume, utUncorrectedFlowRate, utCorrectedFlowRate,
};

class PENDRIX_API TKLabel : public QLabel, public TKDataControl {
    Q_OBJECT
public:
    explicit TKLabel(QWidget *parent = nullptr);

    // Kept for the pages; the label itself does nothing with it.
    TUnitType UnitType = utNone;

protected:
    void ShowValue(const char *valueText) override { setText(QString::fromUtf8(valueText)); }
    void ShowNotAvailable() override;
};
