#include "pages/config/modbuspage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/servicecommands.h"
#include "controls/Kcheckbox.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Ktreelist.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "database/pointtree.h"
#include "database/rosetta.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/dialogs.h"
#include "shell/printtarget.h"
#include "shell/smallforms.h"

using configpage::Named;

namespace {

constexpr TDbId kAddressId = 389;
constexpr TDbId kStreamsId = 20;
constexpr TDbId kEndianSwapId = 1630;
constexpr TDbId kRegisterSwapId = 1631;
constexpr int kDragDistance = 5;
const char *const kDragMime = "application/x-korrin-modbus-drag";
const char *const kMapFilter = "Veltranix Modbus List (*.640mb)|*.640MB";

struct GroupDef {
    const char *caption;
    int kind;  // -1: a register group made of subgroups
    int base;  // first register less one
};

// The top-level groups of each layout, in tree order.
const GroupDef kGroups[3][4] = {
    {{"Coils", mbkEnronCoil, 1000},
     {"Short Integers", mbkEnronShort, 3000},
     {"Long Integers", mbkEnronLong, 5000},
     {"Floating Point", mbkEnronFloat, 7000}},
    {{"Output \"Coils\" Status", mbkM16OutputStatus, 0},
     {"Input Status", mbkM16InputStatus, 10000},
     {"Input Register", mbkM16InputRegister, 30000},
     {"Output \"Holding\" Register", mbkM16HoldingRegister, 40000}},
    {{"Output \"Coils\" Status", mbkM32OutputStatus, 0},
     {"Input Status", mbkM32InputStatus, 10000},
     {"Input Register", -1, 30000},
     {"Output \"Holding\" Register", -1, 40000}},
};
// Subgroups of the two register groups of the 32-bit layout: Short, Long, Float.
const char *const kSubgroups[2][3] = {
    {"Input Register Short", "Input Register Long", "Input Register Float"},
    {"Holding Register Short", "Holding Register Long", "Holding Register Float"},
};
const char *const kModeTexts[3] = {"ENRON", "MODICON16", "MODICON32"};

bool KindInLayout(int mode, int kind)
{
    switch (mode) {
    case 0: return kind >= mbkEnronCoil && kind <= mbkEnronFloat;
    case 1: return kind >= mbkM16OutputStatus && kind <= mbkM16HoldingRegister;
    case 2: return kind >= mbkM32OutputStatus && kind <= mbkM32HoldingFloat;
    default: return false;
    }
}

int TypeOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, TfraModbus::NodeRole).toInt() : 0;
}

ExpressScan &Scan()
{
    return DataBase::Instance()->GetExpressScan();
}

} // namespace

TfraModbus::TfraModbus(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraModbus"));
    setAccessibleName(QStringLiteral("Modbus"));

    treeDB = Named(new QTreeWidget(this), "treeDB", QStringLiteral("Available points"));
    treeDB->setHeaderHidden(true);
    treeDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeDB->viewport()->setAcceptDrops(true);

    tlModbus = Named(new TKTreeList(this), "tlModbus", QStringLiteral("Modbus Items"));
    tlModbus->HelpContextTERVO = 600;
    tlModbus->setColumnCount(5);
    tlModbus->setHeaderLabels({QStringLiteral("Modbus Items"), QStringLiteral("Register"), QStringLiteral("Type"),
                               QStringLiteral("Permissions"), QStringLiteral("Value")});
    const int widths[5] = {300, 80, 70, 80, 100};
    for (int i = 0; i < 5; ++i)
        tlModbus->setColumnWidth(i, widths[i]);
    tlModbus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlModbus->viewport()->setAcceptDrops(true);

    lblMode = Named(new QLabel(QStringLiteral("Modbus Type"), this), "lblMode", QStringLiteral("Modbus Type"));
    lblMBModeText = Named(new QLabel(this), "lblMBModeText", QStringLiteral("Modbus mode"));
    lblMode->setBuddy(lblMBModeText);

    ledAddress = Named(new TKLabeledEdit(this), "ledAddress", QStringLiteral("Address"));
    ledAddress->EditLabel()->setText(QStringLiteral("Address"));
    ledAddress->DbId = kAddressId;
    ledAddress->UseDatabase = true;
    ledAddress->SetDataType(dtPosInt);
    ledAddress->Required = true;
    ledAddress->RangeLow = 1;
    ledAddress->RangeHigh = 255;
    ledAddress->SetRangeEdit(true);
    ledAddress->setText(QStringLiteral("1"));
    ledAddress->HelpContextTERVO = 604;

    chkEndianSwap = Named(new TKCheckBox(this), "chkEndianSwap", QStringLiteral("Endian Swap"));
    chkEndianSwap->setText(QStringLiteral("Endian Swap"));
    chkEndianSwap->DbId = kEndianSwapId;
    chkEndianSwap->UseDatabase = true;
    chkRegisterSwap = Named(new TKCheckBox(this), "chkRegisterSwap", QStringLiteral("Register Swap"));
    chkRegisterSwap->setText(QStringLiteral("Register Swap"));
    chkRegisterSwap->DbId = kRegisterSwapId;
    chkRegisterSwap->UseDatabase = true;

    lblStream2 = Named(new TKLabel(this), "lblStream2", QStringLiteral("Streams"));
    lblStream2->DbId = kStreamsId;
    lblStream2->UseDatabase = true;
    lblStream2->setVisible(false);
    lblStream2->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        lblStream2DBPointValueChanged(value, doDefault);
    };

    NewModbusList = Named(new QPushButton(QStringLiteral("New Modbus List"), this), "NewModbusList",
                          QStringLiteral("New Modbus List"));
    btnLoadModbus = Named(new QPushButton(QStringLiteral("Load Modbus List"), this), "btnLoadModbus",
                          QStringLiteral("Load Modbus List"));
    btnLoadModbus->setToolTip(QStringLiteral("Load Modbus List from Analyzer"));

    popModbus = Named(new QMenu(this), "popModbus", QStringLiteral("Modbus"));
    auto action = [this](const char *name, const char *caption) {
        QAction *a = popModbus->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuEditSelected = action("mnuEditSelected", "Load Modbus List from Analyzer");
    mnuDeleteSelected = action("mnuDeleteSelected", "Delete Selected Item");
    popModbus->addSeparator();
    mnuPrint = action("mnuPrint", "Print...");
    popModbus->addSeparator();
    mnuLoadModbusList = action("mnuLoadModbusList", "Load a Modbus List from a File");
    mnuSaveModbusList = action("mnuSaveModbusList", "Save This Modbus List to a File");

    MbObserver = new KModbusObserver(this);
    MbObserver->setObjectName(QStringLiteral("MbObserver"));
    connect(MbObserver, &KModbusObserver::OnMBChanged, this,
            [this](TMBGProfile profile, int index, const std::string &propertyId, int value) {
                OnMBChange(profile, index, propertyId, value);
            });

    // Layout: the two trees side by side, the bottom bar below.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(treeDB);
    splitter->addWidget(tlModbus);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    auto *bar = new QHBoxLayout;
    bar->addWidget(lblMode);
    bar->addWidget(lblMBModeText);
    bar->addSpacing(16);
    bar->addWidget(ledAddress->EditLabel());
    bar->addWidget(ledAddress);
    ledAddress->setMaximumWidth(60);
    bar->addWidget(chkEndianSwap);
    bar->addWidget(chkRegisterSwap);
    bar->addWidget(lblStream2);
    bar->addStretch(1);
    bar->addWidget(NewModbusList);
    bar->addWidget(btnLoadModbus);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bar);

    for (QWidget *w : std::initializer_list<QWidget *>{tlModbus, lblMode, lblMBModeText, ledAddress}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { popModbus->popup(w->mapToGlobal(pos)); });
    }
    // Every user action reports a failure in a box instead of leaving the handler.
    auto guarded = [this](const char *what, void (TfraModbus::*action)()) {
        return [this, what, action] { configpage::Guard(what, [this, action] { (this->*action)(); }); };
    };
    connect(mnuEditSelected, &QAction::triggered, this, guarded("Reading the Modbus list", &TfraModbus::btnLoadModbusClick));
    connect(btnLoadModbus, &QPushButton::clicked, this, guarded("Reading the Modbus list", &TfraModbus::btnLoadModbusClick));
    connect(mnuDeleteSelected, &QAction::triggered, this,
            guarded("Deleting the item", &TfraModbus::mnuDeleteSelectedClick));
    connect(mnuPrint, &QAction::triggered, this, guarded("Printing", &TfraModbus::mnuPrintClick));
    connect(mnuLoadModbusList, &QAction::triggered, this,
            guarded("Opening the Modbus list", &TfraModbus::mnuLoadModbusListClick));
    connect(mnuSaveModbusList, &QAction::triggered, this,
            guarded("Saving the Modbus list", &TfraModbus::mnuSaveModbusListClick));
    connect(NewModbusList, &QPushButton::clicked, this, guarded("A new Modbus list", &TfraModbus::NewModbusListClick));

    treeDB->viewport()->installEventFilter(this);
    tlModbus->viewport()->installEventFilter(this);
    tlModbus->installEventFilter(this);
}

TfraModbus::~TfraModbus() = default;

void InstallModbusPage()
{
    SetPageFactory(page::Modbus, [](QWidget *owner) -> QWidget * { return new TfraModbus(owner); });
}

ModbusList *TfraModbus::List() const
{
    return DataBase::Instance()->GetModbusList();
}

// --- Shell side ------------------------------------------------------------------------

void TfraModbus::ActivatePage()
{
    ExpressScan &scan = Scan();
    scan.Clear();
    for (TDbId id : {kAddressId, kStreamsId, kEndianSwapId, kRegisterSwapId})
        scan.AddPoint(id);
    if (firstActivation_)
        RebuildTrees();
    scan.SetPage(kPage, true, true);
    // Showing the tab reads the analyzer's map: a map made here and not yet written is
    // replaced only when the user agrees.
    if (!firstActivation_ && mapEdited_ && configpage::Host().Connected() &&
        platform::Dialogs().MessageDlg(QStringLiteral("The Modbus list shown has not been written to the analyzer.\n"
                                                      "Read the analyzer's list and discard it?"),
                                       platform::MsgDlgType::Confirmation, platform::mbYesNo) != platform::mrYes)
        DataBase::Instance()->KeepModbusListOnce();
    firstActivation_ = false;
}

void TfraModbus::SetLocked(bool locked)
{
    locked_ = locked;
    mnuDeleteSelected->setEnabled(!locked);
    NewModbusList->setEnabled(!locked);
}

bool TfraModbus::CommandRunning()
{
    return MyActiveObjectEngine::Exists() && MyActiveObjectEngine::Instance().IsRunning();
}

void TfraModbus::EnableActions(bool enabled)
{
    NewModbusList->setEnabled(enabled && !locked_);
    mnuDeleteSelected->setEnabled(enabled && !locked_);
    for (QAction *action : {mnuEditSelected, mnuLoadModbusList, mnuSaveModbusList, mnuPrint})
        action->setEnabled(enabled);
    btnLoadModbus->setEnabled(enabled);
}

void TfraModbus::RunPageCommand(const char *name)
{
    EnableActions(false);
    try {
        configpage::RunCommand(name);
    } catch (...) {
        EnableActions(true);
        throw;
    }
    EnableActions(true);
}

void TfraModbus::Dispatch(platform::TMessage &message)
{
    try {
        if (message.Msg == platform::KM_REGISTERDATABASE)
            AttachMapObserver();
        else if (message.Msg == platform::KM_UNREGISTERDATABASE)
            ReleaseNodeData();
    } catch (...) {
        message.Result = 1;
    }
}

void TfraModbus::AttachMapObserver()
{
    ModbusList *list = List();
    if (list && list != observedList_) {
        list->AttachObserver(MbObserver);
        observedList_ = list;
    }
}

void TfraModbus::ReleaseNodeData()
{
    // The list keeps the observer's address: it must not outlive the page's attachment.
    if (observedList_) {
        observedList_->Detach(MbObserver);
        observedList_ = nullptr;
    }
    for (QTreeWidgetItemIterator it(tlModbus); *it; ++it) {
        (*it)->setData(0, KindRole, QVariant());
        (*it)->setData(0, OffsetRole, QVariant());
    }
}

void TfraModbus::OnMBChange(TMBGProfile, int, const std::string &propertyId, int value)
{
    platform::ScopedLock lock(pageLock_);
    if (propertyId == "loadFromUnit")
        mapEdited_ = false;  // the analyzer's map (or a configuration file's) is what shows
    if (value == 0)
        RebuildTrees();
}

// The hidden label keeps its caption; the main window's display names one or two streams.
void TfraModbus::lblStream2DBPointValueChanged(const char *value, bool &doDefault)
{
    pagehost::ShowOneOrTwoStreams(value, doDefault);
}

// --- Trees -----------------------------------------------------------------------------

void TfraModbus::RebuildTrees()
{
    // A failure leaves the trees as far as they got; the page stays usable.
    try {
        BuildAvailablePoints();
        BuildMapTree();
    } catch (...) {
    }
}

void TfraModbus::BuildAvailablePoints()
{
    treeDB->clear();
    PointTreeAdapter(treeDB, "ModbusUsePoint.xml", QStringLiteral("Avaiable Points")).Build();
}

int TfraModbus::Mode() const
{
    return ModmapAdapter::Instance()->GetMode();
}

void TfraModbus::BuildMapTree()
{
    tlModbus->clear();
    ModmapAdapter *image = ModmapAdapter::Instance();
    const int mode = image->GetMode();
    lblMBModeText->setText(mode >= 0 && mode <= 2 ? QString::fromLatin1(kModeTexts[mode]) : QString());
    if (mode < 0 || mode > 2)
        return;
    for (int g = 0; g < 4; ++g) {
        QTreeWidgetItem *group =
            tlModbus->AddNode(nullptr, QString::fromLatin1(kGroups[mode][g].caption) + QStringLiteral(" (0);;;;"));
        group->setData(0, NodeRole, GroupNode);
        if (mode == 2 && g >= 2) {
            for (const char *caption : kSubgroups[g - 2]) {
                QTreeWidgetItem *sub = tlModbus->AddNode(group, QString::fromLatin1(caption) + QStringLiteral(" (0);;;;"));
                sub->setData(0, NodeRole, SubgroupNode);
            }
        }
    }
    // Item offsets follow the items actually shown: the list skips entries whose point the
    // database does not know, so counting them here would make later items name the wrong
    // register of the list when they are removed or moved.
    const int count = std::min(image->GetEntryCount(), static_cast<int>(ModbusMaxEntries));
    for (int i = 0; i < count; ++i) {
        const int kind = image->KindOfEntry(i);
        if (!KindInLayout(mode, kind))
            continue;
        DatabasePoint *point = image->EntryPoint(i);
        if (!point)
            continue;
        for (QTreeWidgetItemIterator it(tlModbus); *it; ++it) {
            QTreeWidgetItem *node = *it;
            if (TypeOf(node) != ItemNode && KindOfGroup(node) == kind) {
                AddItemNode(node, point, kind, node->childCount() * StepOf(kind));
                break;
            }
        }
    }
    tlModbus->expandAll();
}

QString TfraModbus::ItemText(DatabasePoint *point) const
{
    const bool online = configpage::Host().Connected();
    const QString value = online ? QString::fromUtf8(point->GetText()) : QStringLiteral("0");
    return QString::fromStdString(point->GetDescription()) + QStringLiteral(";;") +
           QString::fromStdString(point->GetTypeName()) + QLatin1Char(';') +
           (point->IsWritable() ? QStringLiteral("Writable") : QStringLiteral("Read Only")) + QLatin1Char(';') + value +
           QLatin1Char(';');
}

QTreeWidgetItem *TfraModbus::AddItemNode(QTreeWidgetItem *group, DatabasePoint *point, int kind, int offset)
{
    if (!point || !group)
        return nullptr;
    Scan().AddPoint(point->GetId());
    QTreeWidgetItem *item = tlModbus->AddNode(group, ItemText(point));
    item->setData(0, NodeRole, ItemNode);
    item->setData(0, KindRole, kind);
    item->setData(0, OffsetRole, offset);
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    QTreeWidgetItem *top = TopLevelOf(group);
    Recaption(group);
    if (top != group)
        Recaption(top);
    Renumber(top);
    return item;
}

QTreeWidgetItem *TfraModbus::TopLevelOf(QTreeWidgetItem *node)
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

int TfraModbus::KindOfGroup(QTreeWidgetItem *group) const
{
    const int mode = Mode();
    if (!group || mode < 0 || mode > 2)
        return -1;
    const int type = TypeOf(group);
    if (type == GroupNode) {
        const int g = tlModbus->indexOfTopLevelItem(group);
        return g >= 0 && g < 4 ? kGroups[mode][g].kind : -1;
    }
    if (type == SubgroupNode && mode == 2) {
        const int g = tlModbus->indexOfTopLevelItem(group->parent());
        const int s = group->parent()->indexOfChild(group);
        if ((g == 2 || g == 3) && s >= 0 && s < 3)
            return (g == 2 ? mbkM32InputShort : mbkM32HoldingShort) + s;
    }
    return -1;
}

int TfraModbus::StepOf(int kind)
{
    switch (kind) {
    case mbkM32InputLong:
    case mbkM32InputFloat:
    case mbkM32HoldingLong:
    case mbkM32HoldingFloat: return 2;
    default: return 1;
    }
}

void TfraModbus::Recaption(QTreeWidgetItem *group)
{
    int count = 0;
    if (TypeOf(group) == GroupNode && KindOfGroup(group) < 0) {
        for (int i = 0; i < group->childCount(); ++i)
            count += group->child(i)->childCount();
    } else {
        count = group->childCount();
    }
    QString caption = group->text(0);
    const int open = caption.indexOf(QLatin1Char('('));
    if (open >= 0)
        caption.truncate(open);
    group->setText(0, caption + QStringLiteral("(%1)").arg(count));
}

int TfraModbus::RegisterOf(QTreeWidgetItem *item) const
{
    QTreeWidgetItem *group = item ? item->parent() : nullptr;
    if (!group)
        return 0;
    QTreeWidgetItem *top = TopLevelOf(group);
    const int mode = Mode();
    const int g = tlModbus->indexOfTopLevelItem(top);
    if (mode < 0 || mode > 2 || g < 0 || g > 3)
        return 0;
    const int base = kGroups[mode][g].base;
    const int p = group->indexOfChild(item);
    if (TypeOf(group) != SubgroupNode)
        return base + p + 1;
    const int s = top->child(0)->childCount();
    const int l = top->child(1)->childCount();
    switch (top->indexOfChild(group)) {
    case 0: return base + p + 1;
    case 1: return base + s + 2 * p + 1;
    default: return base + s + 2 * l + 2 * p + 1;
    }
}

void TfraModbus::Renumber(QTreeWidgetItem *top)
{
    if (!top)
        return;
    auto renumber = [this](QTreeWidgetItem *group) {
        const int step = StepOf(KindOfGroup(group));
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem *item = group->child(i);
            if (TypeOf(item) != ItemNode)
                continue;
            item->setText(1, QString::number(RegisterOf(item)));
            item->setData(0, OffsetRole, i * step);
        }
    };
    renumber(top);
    for (int i = 0; i < top->childCount(); ++i)
        if (TypeOf(top->child(i)) == SubgroupNode)
            renumber(top->child(i));
}

QTreeWidgetItem *TfraModbus::PairedGroup(QTreeWidgetItem *group) const
{
    const int mode = Mode();
    if (!group || (mode != 1 && mode != 2))
        return nullptr;
    if (TypeOf(group) == GroupNode) {
        const int g = tlModbus->indexOfTopLevelItem(group);
        return g >= 0 ? tlModbus->topLevelItem(g ^ 1) : nullptr;
    }
    if (TypeOf(group) == SubgroupNode) {
        const int g = tlModbus->indexOfTopLevelItem(group->parent());
        QTreeWidgetItem *other = g >= 0 ? tlModbus->topLevelItem(g ^ 1) : nullptr;
        const int s = group->parent()->indexOfChild(group);
        return other ? other->child(s) : nullptr;
    }
    return nullptr;
}

QTreeWidgetItem *TfraModbus::PairedItem(QTreeWidgetItem *item) const
{
    if (TypeOf(item) != ItemNode)
        return nullptr;
    QTreeWidgetItem *paired = PairedGroup(item->parent());
    const int p = item->parent()->indexOfChild(item);
    return paired && p < paired->childCount() ? paired->child(p) : nullptr;
}

QTreeWidgetItem *TfraModbus::SelectedItemNode() const
{
    QTreeWidgetItem *node = tlModbus->currentItem();
    return TypeOf(node) == ItemNode ? node : nullptr;
}

// --- Adding, removing, moving ----------------------------------------------------------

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
    tlModbus->setCurrentItem(item);
    return true;
}

// --- Drag and drop ---------------------------------------------------------------------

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
    QTreeWidgetItem *group = TypeOf(target) == ItemNode ? target->parent() : target;
    const int mode = Mode();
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
    mime->setData(QString::fromLatin1(kDragMime), QByteArray());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    // A drag that ended anywhere else leaves nothing behind.
    draggedPoint_ = -1;
    draggedItem_ = false;
}

bool TfraModbus::eventFilter(QObject *watched, QEvent *event)
{
    try {
        QTreeWidget *tree = watched == treeDB->viewport() ? treeDB : watched == tlModbus->viewport() ? tlModbus : nullptr;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (tree) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                const QPoint pos = mouse->position().toPoint();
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
    } catch (...) {
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// --- New list, analyzer, file ----------------------------------------------------------

void TfraModbus::NewModbusListClick()
{
    if (CommandRunning())
        return;
    TNewModbusDlg *dialog = NewModbusDlg();
    const int result = dialog->exec();
    dialog->hide();
    if (result != QDialog::Accepted)
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    auto *command = dynamic_cast<NewModbusListCommand *>(engine.FindCommand(cmdname::NewModbusList));
    if (!command)
        return;
    int layout = dialog->ItemIndex();
    if (layout < 0 || layout > 2)
        layout = 0;
    command->SetMapKind(static_cast<uint8_t>(layout));
    if (CommandRunning())
        return;  // a command began while the dialog was up
    RunPageCommand(cmdname::NewModbusList);
    ModmapAdapter::Instance()->Clear();
    ModmapAdapter::Instance()->SetMode(layout);
    BuildMapTree();
    MarkEdited();
}

void TfraModbus::btnLoadModbusClick()
{
    if (!CommandRunning())
        RunPageCommand(cmdname::LoadModbusList);
}

void TfraModbus::ShowStatus(const QString &text)
{
    for (QStatusBar *bar : FormStatusBars(window()))
        SetStatusMessage(bar, text);
}

void TfraModbus::mnuSaveModbusListClick()
{
    platform::FileDialogSpec spec;
    spec.Filter = QString::fromLatin1(kMapFilter);
    spec.DefaultExt = QStringLiteral("640mb");
    spec.Title = QStringLiteral("Save Veltranix Modbus Configuration");
    if (!platform::Dialogs().SaveDialog(spec))
        return;
    // Make sure the chosen file can be created, without emptying a file that is there: the
    // map is written through a temporary file and replaces the old one only when complete.
    {
        QFile probe(spec.FileName);
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
            probe.close();
    }
    if (!QFileInfo::exists(spec.FileName) && !platform::Dialogs().SaveDialog(spec))
        return;
    ShowStatus(QStringLiteral("Saving Modbus List to file"));
    ModbusList *list = List();
    const int result = list ? list->SaveToFile(spec.FileName.toStdString()) : mbfCannotWrite;
    if (result == mbfOk) {
        ShowStatus(QStringLiteral("Modbus List successfully saved to file"));
        return;
    }
    ShowStatus(QString());
    QString why = QString::fromStdString(ModbusFileResultText(result));
    if (list && !list->WriteError().empty())
        why += QLatin1Char('\n') + QString::fromStdString(list->WriteError());
    platform::Dialogs().MessageDlg(QStringLiteral("Error saving file \"%1\"\n%2").arg(spec.FileName, why),
                                   platform::MsgDlgType::Error, platform::mbOK);
}

void TfraModbus::mnuLoadModbusListClick()
{
    platform::FileDialogSpec spec;
    spec.Filter = QString::fromLatin1(kMapFilter);
    spec.DefaultExt = QStringLiteral("640mb");
    if (CommandRunning() || !platform::Dialogs().OpenDialog(spec))
        return;
    ShowStatus(QStringLiteral("Reading Modbus list from file"));
    int result = mbfCannotRead;
    QString reason;
    try {
        ModbusList *list = List();
        result = list ? list->LoadFromFile(spec.FileName.toStdString()) : mbfCannotRead;
        reason = QString::fromStdString(ModbusFileResultText(result));
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (result == mbfOk) {
        BuildMapTree();
        MarkEdited();
        ShowStatus(QStringLiteral("Loaded Modbus list from file"));
        return;
    }
    ShowStatus(QString());
    QString text = QStringLiteral("Error opening file \"%1\"").arg(spec.FileName);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}

// --- Printing --------------------------------------------------------------------------

std::vector<ModbusListingRow> TfraModbus::ListingRows() const
{
    std::vector<ModbusListingRow> rows;
    for (QTreeWidgetItemIterator it(tlModbus); *it; ++it) {
        const QTreeWidgetItem *node = *it;
        ModbusListingRow row;
        switch (TypeOf(node)) {
        case GroupNode:
            row.kind = ModbusListingRow::Group;
            row.caption = node->text(0);
            break;
        case SubgroupNode:
            row.kind = ModbusListingRow::Subgroup;
            row.caption = node->text(0);
            break;
        default:
            row.kind = ModbusListingRow::Item;
            row.registerText = node->text(1);
            row.name = node->text(0);
            row.type = node->text(2);
            row.permission = node->text(3);
            row.value = node->text(4);
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

bool TfraModbus::DefaultChoosePrinter(QPrinter &printer)
{
    if (const PrintTarget target = PdfWhenNoPrinter(printer); target != PrintTarget::Printer)
        return target == PrintTarget::Pdf;
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void TfraModbus::mnuPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(600);
    if (!(ChoosePrinter ? ChoosePrinter(printer) : DefaultChoosePrinter(printer)))
        return;
    ModbusListingTitle title{QStringLiteral("Modbus "), lblMBModeText->text(), ledAddress->text()};
    // The caption of the tab that hosts the page.
    for (QWidget *w = this; w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(w);
            if (index >= 0) {
                title.tabCaption = tabs->tabText(index);
                break;
            }
        }
    }
    if (!PrintModbusListing(printer, title, ListingRows()))
        platform::Dialogs().MessageDlg(QStringLiteral("The register listing could not be printed."),
                                       platform::MsgDlgType::Error, platform::mbOK);
}
