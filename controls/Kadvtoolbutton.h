#pragma once
// A tool button; checkable, it stays down until clicked again, with a help context.
#include <QToolButton>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKAdvToolButton : public KHelpContext<QToolButton, false> {
    Q_OBJECT
public:
    explicit TKAdvToolButton(QWidget *parent = nullptr);
};
