#pragma once
// A list of items with check boxes (checkable list items), with a help context; F1 opens its help context.
#include <QListWidget>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKCheckListBox : public KHelpContext<QListWidget, true> {
    Q_OBJECT
public:
    explicit TKCheckListBox(QWidget *parent = nullptr);
};
