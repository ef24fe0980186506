// The Modbus page's edits of the map: points added to a group, items removed and moved,
// each change made in the database's list and exported to the map image.
#include <QTreeWidget>

#include "controls/Ktreelist.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "pages/config/modbuspage.h"
#include "platform/dialogs.h"

// Adds one catalogue point to a group: first to the database's list, then as a tree node, then by
// export to the map image. The list goes first because it supplies the offset the node carries;
// when it refuses, the tree and the edited mark stay as they were.
bool TfraModbus::AddPointToGroup(QTreeWidgetItem *group, int catalogueIndex)
{
    DatabasePoint *point = DataBase::Instance()->PointAt(catalogueIndex);
    if (!point || !group)
        return false;
    Scan().AddPoint(point->GetId());
    ModbusList *list = List();
    if (ModmapAdapter::Instance()->GetEntryCount() >= ModbusMaxEntries || (list && list->Count() >= ModbusMaxEntries)) {
        platform::Dialogs().MessageBox(
            QStringLiteral("The Modbus List if full. The total amount should be less than 100 points."),
            QStringLiteral("Attention"), platform::MB_OK);
        return false;
    }
    const int kind = KindOfGroup(group);
    if (kind < 0 || !list)
        return false;
    const int offset = list->AddPoint(point, kind);
    if (offset < 0)
        return false;
    MarkEdited();
    tlModbus->setUpdatesEnabled(false);
    AddItemNode(group, point, kind, offset);
    tlModbus->setUpdatesEnabled(true);
    list->ExportToAdapter();
    return true;
}

// Takes one item out of the list and the tree; the item must have a parent. Its group, kind and
// offset are read before the delete, since the node is gone afterwards, and the whole top-level
// branch is renumbered, not just the group.
void TfraModbus::RemoveItem(QTreeWidgetItem *item, int)
{
    MarkEdited();
    QTreeWidgetItem *group = item->parent();
    QTreeWidgetItem *top = TopLevelOf(group);
    if (ModbusList *list = List())
        list->RemovePoint(item->data(0, KindRole).toInt(), item->data(0, OffsetRole).toInt());
    delete item;
    Renumber(top);
    Recaption(group);
    if (top != group)
        Recaption(top);
    if (ModbusList *list = List())
        list->ExportToAdapter();
}

// The partner is looked up while the selected item still stands, and both are removed, so that
// paired groups keep matching.
void TfraModbus::RemoveSelected()
{
    QTreeWidgetItem *item = SelectedItemNode();
    if (!item)
        return;
    const int step = StepOf(item->data(0, KindRole).toInt());
    if (QTreeWidgetItem *paired = PairedItem(item))
        RemoveItem(paired, step);
    RemoveItem(item, step);
}

// Moves an item one place within its group and returns false at either end. Offsets count in
// steps: with step 2, offset 6 is child 3, so Up aims at child 2 and Down at child 4, which exists
// only in a group of five or more.
bool TfraModbus::MoveItem(QTreeWidgetItem *item, int key, int step)
{
    QTreeWidgetItem *group = item->parent();
    const int kind = item->data(0, KindRole).toInt();
    const int position = item->data(0, OffsetRole).toInt() / step;
    const int target = key == Qt::Key_Up ? position - 1 : position + 1;
    const bool moves = target >= 0 && target < group->childCount();
    ModbusList *list = List();
    if (moves) {
        MarkEdited();
        tlModbus->setUpdatesEnabled(false);
        if (list)
            list->MovePoint(kind, position, kind, target);
        // A node taken out of the tree loses its expanded state, so it is saved here and set again
        // after the insert.
        const bool expanded = item->isExpanded();
        group->takeChild(position);
        group->insertChild(target, item);
        item->setExpanded(expanded);
        Renumber(TopLevelOf(group));
        tlModbus->setUpdatesEnabled(true);
    }
    if (list)
        list->ExportToAdapter();
    return moves;
}

void TfraModbus::mnuDeleteSelectedClick()
{
    if (!locked_ && !CommandRunning())
        RemoveSelected();
}

bool TfraModbus::tlModbusKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (locked_ || CommandRunning())
        return false;
    QTreeWidgetItem *item = SelectedItemNode();
    if (!item)
        return false;
    if (key == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    // Plain arrow keys are left to the tree for moving the selection; only Alt with Up or Down
    // moves the item.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || !(modifiers & Qt::AltModifier))
        return false;
    const int step = StepOf(item->data(0, KindRole).toInt());
    // The paired item moves first; when it cannot, the selected item stays too, so the
    // pair stays in step.
    if (QTreeWidgetItem *paired = PairedItem(item)) {
        if (!MoveItem(paired, key, step))
            return true;
    }
    MoveItem(item, key, step);
    // MoveItem takes the node out of the tree for a moment, which can make another item current.
    tlModbus->setCurrentItem(item);
    return true;
}
