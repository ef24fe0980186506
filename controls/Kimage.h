#pragma once
// The data-aware lamps. On every reported value an image sets State (1 on, 0 off) and then
// fires its OnDBPointValueChanged, whose handler picks the picture; a refused registration
// sets State 2. TKImage watches bits 0 to 7 of an 8-bit bit-set point (whose value text is
// one character carrying the mask), KTImage16 (Kimage16.h) bits 0 to 15 of a decimal value.
#include <QLabel>

#include "controls/Kcomponentcommon.h"

// What both images share.
class PENDRIX_API KStateImage : public QLabel, public TKDataControl {
    Q_OBJECT
public:
    int32_t State = 0;
    QString TrueValue = QStringLiteral("True");
    TBitNum WatchBitNumber = bnNone;
    // OnDBPointValueChanged fires after State has been set; doDefault has no effect here.

    void Respond(const char *valueText) override;

protected:
    explicit KStateImage(QWidget *parent);
    // The watched bit of a value text, or nothing when the bit is beyond the image's range.
    virtual std::optional<bool> WatchedBit(const char *valueText) const = 0;

    void ShowValue(const char *) override {}
    void ShowNotAvailable() override { State = 2; }
    // A lamp shows a state and takes no input: on a disabled page (read-only mode) it keeps
    // its colours instead of the greyed picture a disabled label draws.
    void paintEvent(QPaintEvent *event) override;
};

class PENDRIX_API TKImage : public KStateImage {
    Q_OBJECT
public:
    explicit TKImage(QWidget *parent = nullptr) : KStateImage(parent) {}

protected:
    std::optional<bool> WatchedBit(const char *valueText) const override;
};
