// Drag and drop between the Modbus page's trees: a point dragged from the available points
// onto a group of the map is added, an item dragged back is removed. The page watches the
// trees' mouse, drag and key events.
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

#include "controls/Ktreelist.h"
#include "database/pointtree.h"
#include "database/rosetta.h"
#include "pages/config/configpage.h"
#include "pages/config/modbuspage.h"

namespace {

// Pixels of travel, across plus down, that turn a press into a drag: 3 right and 2 down make 5 and
// start one, 2 and 2 make 4 and do not.
constexpr int kDragDistance = 5;
const char *const kDragMime = "application/x-korrin-modbus-drag";

} // namespace

// Notes what is dragged: the catalogue index of a childless node, or -1 for a branch or no current
// node, which makes StartDrag give up. The index is also kept in the tree's Tag property, from
// which tlModbusDragOver takes it again.
void TfraModbus::treeDBStartDrag()
{
    if (locked_)
        return;
    QTreeWidgetItem *node = treeDB->currentItem();
    draggedPoint_ = node && node->childCount() == 0 ? node->data(0, PointTreeAdapter::DataRole).toInt() : -1;
    treeDB->setProperty("Tag", draggedPoint_);
}

void TfraModbus::tlModbusStartDrag()
{
    if (locked_)
        return;
    QTreeWidgetItem *node = tlModbus->currentItem();
    draggedItem_ = node && node->childCount() == 0 && TypeOf(node) == ItemNode;
}

// Decides whether the dragged point may land on target. It runs for each move and once more at the
// drop, so a refusal that sets draggedPoint_ to -1 holds for the rest of the drag.
bool TfraModbus::tlModbusDragOver(QTreeWidgetItem *target)
{
    if (locked_)
        return false;
    if (draggedItem_ || draggedPoint_ < 0) {
        draggedItem_ = false;
        return false;
    }
    const char *typeName = RosettaManager::Instance()->GetTable()->TypeName(static_cast<uint16_t>(draggedPoint_));
    if (typeName && QLatin1String(typeName) == QLatin1String("text")) {
        draggedPoint_ = -1;
        draggedItem_ = false;
        return false;
    }
    const QVariant tag = treeDB->property("Tag");
    if (tag.isValid())
        draggedPoint_ = tag.toInt();
    dragTree_ = tlModbus;
    if (!target)
        return false;
    // Mode 2 considers only top-level nodes 0 and 1 and the nodes directly below a top-level one.
    // A subgroup is accepted at once, without the child test at the end.
    if (Mode() == 2) {
        if (!target->parent()) {
            const int g = tlModbus->indexOfTopLevelItem(target);
            if (g != 0 && g != 1)
                return false;
        } else if (!target->parent()->parent()) {
            if (TypeOf(target) == SubgroupNode)
                return true;
        } else {
            return false;
        }
    }
    return !(target->childCount() > 0 && TypeOf(target->child(0)) == ItemNode);
}

void TfraModbus::tlModbusDragDrop(QTreeWidgetItem *target)
{
    if (locked_ || CommandRunning())
        return;
    if (draggedItem_ || draggedPoint_ < 0 || !target) {
        draggedItem_ = false;
        draggedPoint_ = -1;
        return;
    }
    // A drop on an item counts as a drop on the group that holds it.
    QTreeWidgetItem *group = TypeOf(target) == ItemNode ? target->parent() : target;
    const int mode = Mode();
    // In modes 1 and 2 a group can have a partner, which gets the same point first, so one drop
    // can use two entries of the map.
    if (mode == 1 || mode == 2) {
        if (QTreeWidgetItem *paired = PairedGroup(group))
            AddPointToGroup(paired, draggedPoint_);
    }
    AddPointToGroup(group, draggedPoint_);
    if (!group->isExpanded())
        group->setExpanded(true);
    draggedPoint_ = -1;
    draggedItem_ = false;
}

bool TfraModbus::treeDBDragOver() const
{
    return !locked_ && draggedItem_;
}

void TfraModbus::treeDBDragDrop()
{
    if (locked_ || CommandRunning())
        return;
    if (draggedItem_)
        RemoveSelected();
    draggedItem_ = false;
}

// Runs one whole drag: exec returns only when it has ended, and the enter, move and drop events
// reach TreeEvent meanwhile. The state noted by the start methods must therefore last until exec
// returns.
void TfraModbus::StartDrag(QTreeWidget *tree)
{
    if (tree == treeDB) {
        treeDBStartDrag();
        if (draggedPoint_ < 0)
            return;
    } else {
        tlModbusStartDrag();
        if (!draggedItem_)
            return;
    }
    auto *drag = new QDrag(tree);
    auto *mime = new QMimeData;
    // The data is empty: the format name alone marks the drag as this page's own, and what is
    // dragged stays in draggedPoint_ or draggedItem_.
    mime->setData(QString::fromLatin1(kDragMime), QByteArray());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    // A drag that ended anywhere else leaves nothing behind.
    draggedPoint_ = -1;
    draggedItem_ = false;
}

bool TfraModbus::eventFilter(QObject *watched, QEvent *event)
{
    // A failure is shown with its reason, and the event stops here (a drag is refused).
    bool failed = true, taken = false;
    configpage::Guard("Handling the mouse or key", [&] {
        taken = TreeEvent(watched, event);
        failed = false;
    });
    if (failed)
        event->ignore();
    return failed || taken || QFrame::eventFilter(watched, event);
}

bool TfraModbus::TreeEvent(QObject *watched, QEvent *event)
{
    // Mouse and drag events of an item view arrive at its viewport, key events at the tree itself.
    // So tree is null for a key press, and that case compares watched directly.
    QTreeWidget *tree = watched == treeDB->viewport() ? treeDB : watched == tlModbus->viewport() ? tlModbus : nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (tree) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            // StartDrag works from the current item, so the pressed node has to be current before
            // the mouse moves.
            if (QTreeWidgetItem *node = tree->itemAt(pos))
                tree->setCurrentItem(node);
            pressTree_ = mouse->button() == Qt::LeftButton ? tree : nullptr;
            pressPos_ = pos;
        }
        break;
    case QEvent::MouseMove:
        if (tree && pressTree_ == tree) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if ((mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressPos_).manhattanLength() >= kDragDistance) {
                // Cleared before the drag runs, so that a later move cannot start a second drag
                // from the same press.
                pressTree_ = nullptr;
                StartDrag(tree);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        pressTree_ = nullptr;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (tree) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!drop->mimeData()->hasFormat(QString::fromLatin1(kDragMime)))
                return false;
            bool accept = false;
            // The enter is accepted anywhere on the tree, because Qt sends moves only to a widget
            // that accepted it; the target is judged from the moves on.
            if (event->type() == QEvent::DragEnter) {
                accept = true;
            } else if (tree == tlModbus) {
                QTreeWidgetItem *target = tlModbus->itemAt(drop->position().toPoint());
                accept = tlModbusDragOver(target);
                if (accept && event->type() == QEvent::Drop)
                    tlModbusDragDrop(target);
            } else {
                accept = treeDBDragOver();
                if (accept && event->type() == QEvent::Drop)
                    treeDBDragDrop();
            }
            if (accept)
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == tlModbus) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (tlModbusKeyDown(key->key(), key->modifiers()))
                return true;
        }
        break;
    default:
        break;
    }
    return false;
}
