#pragma once
// A tree with header columns whose nodes take their column texts from one ";"-separated
// text, with a help context; F1 opens its help context.
#include <QTreeWidget>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKTreeList : public KHelpContext<QTreeWidget, true> {
    Q_OBJECT
public:
    explicit TKTreeList(QWidget *parent = nullptr);

    // Adds a node below parent (at the top level when null); its text is split at ";" into
    // the columns. Returns the node.
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &text);
    // Sets a node's column texts from one ";"-separated text.
    static void SetNodeText(QTreeWidgetItem *node, const QString &text);
};
