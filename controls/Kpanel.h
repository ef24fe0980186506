#pragma once
// A panel, with a help context.
#include <QFrame>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKPanel : public KHelpContext<QFrame, false> {
    Q_OBJECT
public:
    explicit TKPanel(QWidget *parent = nullptr);
};
