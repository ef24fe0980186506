#pragma once
// A flat speed button, with a help context.
#include <QToolButton>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKSpeedButton : public KHelpContext<QToolButton, false> {
    Q_OBJECT
public:
    explicit TKSpeedButton(QWidget *parent = nullptr);
};
