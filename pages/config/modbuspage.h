#pragma once
// The Modbus page: edits the analyzer's Modbus slave map. The left tree lists the points
// that may be mapped; the right tree shows the map of the point database as register groups
// whose items carry register number, type, permission and value. Points are dragged from
// left to right, items are removed and moved with the keyboard or the context menu, and the
// map is made new, read from the analyzer, saved to and opened from a map file, and printed.
// The page changes the map only through the database's ModbusList, re-exports the list to
// the map image after every change and builds its tree from the image.
//
// One class, its roles in their own files: the page and its commands (modbuspage.cpp), the
// trees (modbustrees.cpp), the edits (modbusediting.cpp), drag and drop (modbusdragdrop.cpp),
// the map files (modbusmapfile.cpp) and the print job (modbusprintjob.cpp).
#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/modbusgroups.h"
#include "pages/config/modbusprint.h"
#include "platform/messages.h"
#include "platform/sync.h"
#include "shell/framereg.h"

class KModbusObserver;
class ModbusList;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKCheckBox;
class TKLabel;
class TKLabeledEdit;
class TKTreeList;
class DatabasePoint;
class ExpressScan;

class TfraModbus : public QFrame, public ShellPage, public platform::MessageHandler {
    Q_OBJECT
public:
    // Scan page of the Modbus page.
    static constexpr int kPage = 7;
    // Node data of the map tree.
    static constexpr int NodeRole = Qt::UserRole;        // node type: group, subgroup or item
    static constexpr int KindRole = Qt::UserRole + 1;    // item: ModbusGroupKind of its group
    static constexpr int OffsetRole = Qt::UserRole + 2;  // item: register offset in its group
    enum NodeType { GroupNode = 1, SubgroupNode = 2, ItemNode = 3 };

    explicit TfraModbus(QWidget *owner = nullptr);
    ~TfraModbus() override;

    // Shell side.
    void ActivatePage() override;
    void SetLocked(bool locked) override;
    bool IsLocked() const { return locked_; }
    // The map shown holds changes the analyzer does not have yet.
    bool MapEdited() const { return mapEdited_; }
    void Dispatch(platform::TMessage &message) override;

    // Chooses the printer of a print job; false cancels. By default the print dialog, or,
    // when the system has no printer, a PDF file chosen in a save dialog.
    std::function<bool(QPrinter &)> ChoosePrinter;

    // Page operations.
    void RebuildTrees();
    void BuildAvailablePoints();
    void BuildMapTree();
    // Register number of an item node, from its place in the tree.
    int RegisterOf(QTreeWidgetItem *item) const;
    // Adds the point of a catalogue index to a group or subgroup node; false when nothing
    // was added.
    bool AddPointToGroup(QTreeWidgetItem *group, int catalogueIndex);
    void RemoveItem(QTreeWidgetItem *item, int step);
    // Moves an item one place up (Qt::Key_Up) or down; false when the key was consumed
    // without a move (first item up, last item down).
    bool MoveItem(QTreeWidgetItem *item, int key, int step);

    // Drag and drop, as the trees report it. The source of a drag over the map tree is the
    // available-points tree and the reverse.
    void treeDBStartDrag();
    void tlModbusStartDrag();
    bool tlModbusDragOver(QTreeWidgetItem *target);
    void tlModbusDragDrop(QTreeWidgetItem *target);
    bool treeDBDragOver() const;
    void treeDBDragDrop();

    // User actions.
    void mnuDeleteSelectedClick();
    // Alt+Up / Alt+Down move the selected item, Delete removes it; true when the key was
    // taken by the page.
    bool tlModbusKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void NewModbusListClick();
    void btnLoadModbusClick();
    void mnuSaveModbusListClick();
    void mnuLoadModbusListClick();
    void mnuPrintClick();

    // The listing rows of the map tree as shown, in tree order.
    std::vector<ModbusListingRow> ListingRows() const;
    // The dragged point's catalogue index (-1 none) and whether a map item is dragged.
    int DraggedPoint() const { return draggedPoint_; }
    bool ItemDragged() const { return draggedItem_; }

    // Controls, each under its object name.
    QTreeWidget *treeDB;
    TKTreeList *tlModbus;
    TKLabeledEdit *ledAddress;
    TKCheckBox *chkEndianSwap;
    TKCheckBox *chkRegisterSwap;
    TKLabel *lblStream2;
    QLabel *lblMode;
    QLabel *lblMBModeText;
    QPushButton *NewModbusList;
    QPushButton *btnLoadModbus;
    QMenu *popModbus;
    QAction *mnuEditSelected;
    QAction *mnuDeleteSelected;
    QAction *mnuPrint;
    QAction *mnuLoadModbusList;
    QAction *mnuSaveModbusList;
    KModbusObserver *MbObserver;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The trees' mouse, drag and key events the page takes; true when one was taken.
    bool TreeEvent(QObject *watched, QEvent *event);

private:
    void OnMBChange(TMBGProfile profile, int index, const std::string &propertyId, int value);
    void AttachMapObserver();
    void ReleaseNodeData();
    void lblStream2DBPointValueChanged(const char *value, bool &doDefault);

    // Layout helpers.
    int Mode() const;
    QTreeWidgetItem *AddItemNode(QTreeWidgetItem *group, DatabasePoint *point, int kind, int offset);
    // The group or subgroup node holding an item, the top-level group of any node.
    static QTreeWidgetItem *TopLevelOf(QTreeWidgetItem *node);
    // The group paired with a group or subgroup in the Modicon layouts; null otherwise.
    QTreeWidgetItem *PairedGroup(QTreeWidgetItem *group) const;
    // The item at the same position in the paired group; null when there is none.
    QTreeWidgetItem *PairedItem(QTreeWidgetItem *item) const;
    // The kind of the items of a group or subgroup node; -1 for a register group with
    // subgroups and for an unknown layout.
    int KindOfGroup(QTreeWidgetItem *group) const;
    static int StepOf(int kind);
    void Recaption(QTreeWidgetItem *group);
    // Renumbers the register column and item offsets of every item in a top-level group.
    void Renumber(QTreeWidgetItem *topLevel);
    QTreeWidgetItem *SelectedItemNode() const;
    void RemoveSelected();
    void ShowStatus(const QString &text);
    bool DefaultChoosePrinter(QPrinter &printer);
    void StartDrag(QTreeWidget *tree);
    QString ItemText(DatabasePoint *point) const;
    ModbusList *List() const;
    // The node type of a map tree node (0 for none).
    static int TypeOf(const QTreeWidgetItem *node);
    static ExpressScan &Scan();

    platform::CriticalSection pageLock_;
    // True while a command runs: the page's actions wait for it (a new list made during a
    // read would be overwritten by it, or erase what it read).
    static bool CommandRunning();
    // The page's actions on or off (the lock still holds the editing ones).
    void EnableActions(bool enabled);
    // Runs a command of the page with its actions off until it has run.
    void RunPageCommand(const char *name);
    // The map was changed on this page and not yet read from or written to the analyzer.
    void MarkEdited() { mapEdited_ = true; }

    bool locked_ = false;
    bool firstActivation_ = true;
    bool mapEdited_ = false;
    int draggedPoint_ = -1;
    bool draggedItem_ = false;
    QTreeWidget *dragTree_ = nullptr;
    ModbusList *observedList_ = nullptr;
    QPoint pressPos_;
    QPointer<QTreeWidget> pressTree_;
};

// Gives the main window the Modbus page: its frame is created under the Modbus tab.
void InstallModbusPage();
