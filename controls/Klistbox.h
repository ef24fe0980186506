#pragma once
// A list box, with a help context; F1 opens its help context.
#include <QListWidget>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKListBox : public KHelpContext<QListWidget, true> {
    Q_OBJECT
public:
    explicit TKListBox(QWidget *parent = nullptr);
};
