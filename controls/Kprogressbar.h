#pragma once
// A progress bar, with a help context; F1 opens its help context.
#include <QProgressBar>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKProgressBar : public KHelpContext<QProgressBar, true> {
    Q_OBJECT
public:
    explicit TKProgressBar(QWidget *parent = nullptr);
};
