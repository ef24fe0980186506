#pragma once
// The check box over a 32-bit bit-set point (bits 0 to 31); see Kcheckbox.h.
#include "controls/Kcheckbox.h"

class PENDRIX_API TKCheckBox32 : public KBitCheckBox {
    Q_OBJECT
public:
    explicit TKCheckBox32(QWidget *parent = nullptr);
};
