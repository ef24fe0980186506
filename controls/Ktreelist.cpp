/*
 * Builds tree nodes from one text split at semicolons: "A;;C" fills columns 0 and 2 and empties
 * column 1.
 */
#include "controls/Ktreelist.h"

#include <QTreeWidgetItem>

TKTreeList::TKTreeList(QWidget *parent) : KHelpContext<QTreeWidget, true>(parent) {}

QTreeWidgetItem *TKTreeList::AddNode(QTreeWidgetItem *parent, const QString &text)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    SetNodeText(node, text);
    return node;
}

void TKTreeList::SetNodeText(QTreeWidgetItem *node, const QString &text)
{
    const QStringList columns = text.split(QLatin1Char(';'));
    // Columns beyond the last part keep their earlier text.
    for (int i = 0; i < columns.size(); ++i)
        node->setText(i, columns[i]);
}
