#pragma once
// A group box, with a help context.
#include <QGroupBox>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKGroupBox : public KHelpContext<QGroupBox, false> {
    Q_OBJECT
public:
    explicit TKGroupBox(QWidget *parent = nullptr);
};
