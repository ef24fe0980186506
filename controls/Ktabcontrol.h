#pragma once
// A row of tabs without pages of its own, with a help context; F1 opens its help context.
#include <QTabBar>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKTabControl : public KHelpContext<QTabBar, true> {
    Q_OBJECT
public:
    explicit TKTabControl(QWidget *parent = nullptr);
};
