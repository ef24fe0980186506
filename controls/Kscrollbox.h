#pragma once
// A scrolling box, with a help context.
#include <QScrollArea>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKScrollBox : public KHelpContext<QScrollArea, false> {
    Q_OBJECT
public:
    explicit TKScrollBox(QWidget *parent = nullptr);
};
