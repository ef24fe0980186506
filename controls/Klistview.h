#pragma once
// A list view in report style: one row per item, its sub-items in the further columns, with a help context; F1 opens its help context.
#include <QTreeWidget>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKListView : public KHelpContext<QTreeWidget, true> {
    Q_OBJECT
public:
    explicit TKListView(QWidget *parent = nullptr);
};
