#pragma once
// A push button with a picture, with a help context; F1 opens its help context.
#include <QPushButton>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKBitBtn : public KHelpContext<QPushButton, true> {
    Q_OBJECT
public:
    explicit TKBitBtn(QWidget *parent = nullptr);
};
