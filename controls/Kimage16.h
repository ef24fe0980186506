#pragma once
// The lamp over a 16-bit value (bits 0 to 15 of the decimal value text); see Kimage.h.
#include "controls/Kimage.h"

class PENDRIX_API KTImage16 : public KStateImage {
    Q_OBJECT
public:
    explicit KTImage16(QWidget *parent = nullptr) : KStateImage(parent) {}

protected:
    std::optional<bool> WatchedBit(const char *valueText) const override;
};
