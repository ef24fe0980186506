#pragma once
// A push button, with a help context.
#include <QPushButton>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKButton : public KHelpContext<QPushButton, false> {
    Q_OBJECT
public:
    explicit TKButton(QWidget *parent = nullptr);
};
