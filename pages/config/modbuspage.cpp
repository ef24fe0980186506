/*
 * Builds the Modbus configuration page, a tree of available points beside a tree of the map, and
 * ties it to the shell, the command engine and the database's Modbus list. User actions pass
 * through a guard that reports failures, and those that need the engine go on through
 * RunPageCommand, which blocks the other actions meanwhile. Changes of the list come back through
 * the observer, which is attached when the database is registered and released when it is
 * unregistered, and can rebuild the trees. The edited mark decides whether showing the page again
 * asks before the map is replaced; the lock state limits what may be edited.
 */
#include "pages/config/modbuspage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/servicecommands.h"
#include "controls/Kcheckbox.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Ktreelist.h"
#include "database/database.h"
#include "database/modbuslist.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/dialogs.h"
#include "shell/smallforms.h"

using configpage::Named;

namespace {

constexpr TDbId kAddressId = 389;
constexpr TDbId kStreamsId = 20;
constexpr TDbId kEndianSwapId = 1630;
constexpr TDbId kRegisterSwapId = 1631;

} // namespace

// Only builds and connects the controls; the trees stay empty until the first ActivatePage fills
// them. The widgets are children of the page and are deleted with it.
TfraModbus::TfraModbus(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraModbus"));
    setAccessibleName(QStringLiteral("Modbus"));

    treeDB = Named(new QTreeWidget(this), "treeDB", QStringLiteral("Available points"));
    treeDB->setHeaderHidden(true);
    treeDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An item view receives drag events through its viewport, so that is where drops must be
    // allowed.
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
    // The address is mandatory and must lie between 1 and 255; 0 and 256 are out of range.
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
    // Never meant to be seen: the label is bound to the stream count so that its callback can pass
    // each value on to the main window's display.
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
        // The returned handler keeps only the pointer to the text, so what must be a string
        // literal or otherwise outlive the page. It takes no arguments, which lets it serve both
        // triggered and clicked.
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

    // Installed last, because the filter compares against the viewports of both trees and needs
    // both to exist. The viewports deliver mouse and drag events, tlModbus itself the keys; treeDB
    // has no keys of its own to handle.
    treeDB->viewport()->installEventFilter(this);
    tlModbus->viewport()->installEventFilter(this);
    tlModbus->installEventFilter(this);
}

TfraModbus::~TfraModbus() = default;

// Registers only the way to make the page: a page comes into being when the factory is called,
// with the caller's owner as its parent.
void InstallModbusPage()
{
    SetPageFactory(page::Modbus, [](QWidget *owner) -> QWidget * { return new TfraModbus(owner); });
}

// Asked of the database anew at each use, not stored. The result can be null, and callers test it
// before use.
ModbusList *TfraModbus::List() const
{
    return DataBase::Instance()->GetModbusList();
}

// --- Shell side ------------------------------------------------------------------------

void TfraModbus::ActivatePage()
{
    // The scan is filled from scratch: emptied, given the page's own four points, and only then
    // switched to this page.
    ExpressScan &scan = Scan();
    scan.Clear();
    for (TDbId id : {kAddressId, kStreamsId, kEndianSwapId, kRegisterSwapId})
        scan.AddPoint(id);
    // Later activations keep the trees, so a map edited here is still shown when the user comes
    // back.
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
    // Cleared last, since the rebuild and the question above both depend on it: the first
    // activation fills the trees and asks nothing.
    firstActivation_ = false;
}

// Locking stops edits of the map, while reading, saving and printing stay available. The flag is
// kept because the drag, key and delete handlers test it themselves and EnableActions must respect
// it.
void TfraModbus::SetLocked(bool locked)
{
    locked_ = locked;
    mnuDeleteSelected->setEnabled(!locked);
    NewModbusList->setEnabled(!locked);
}

// Exists is asked first, so that Instance is reached only when there is an engine; without one,
// nothing can be running.
bool TfraModbus::CommandRunning()
{
    return MyActiveObjectEngine::Exists() && MyActiveObjectEngine::Instance().IsRunning();
}

// The two editing actions need both enabled and an unlocked page. With enabled true on a locked
// page, New and Delete stay off while reading, the file actions and printing come on.
void TfraModbus::EnableActions(bool enabled)
{
    NewModbusList->setEnabled(enabled && !locked_);
    mnuDeleteSelected->setEnabled(enabled && !locked_);
    for (QAction *action : {mnuEditSelected, mnuLoadModbusList, mnuSaveModbusList, mnuPrint})
        action->setEnabled(enabled);
    btnLoadModbus->setEnabled(enabled);
}

// Runs a named command with the page's actions off. They come on again on both ways out, and an
// exception is passed on, so the guard around the user action can show it and the caller's
// remaining steps are skipped.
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

// Follows the database's registration: the observer is attached when it is registered and released
// when it is unregistered. No exception leaves here; a failure is reported as Result 1, and other
// messages are ignored.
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

// observedList_ remembers which list holds the observer, so a repeated message for the same list
// does not attach it twice, and ReleaseNodeData knows where to detach it.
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
    // The nodes themselves stay; only the kind and offset that tie each of them to an entry of the
    // list are wiped.
    for (QTreeWidgetItemIterator it(tlModbus); *it; ++it) {
        (*it)->setData(0, KindRole, QVariant());
        (*it)->setData(0, OffsetRole, QVariant());
    }
}

// Reacts to a change of the list, one notification at a time under the page lock. The two tests
// are independent: a "loadFromUnit" with value 0 both clears the edited mark and rebuilds the
// trees, while one with value 1 only clears the mark.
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

// Gives 0 for a null node and also for one without a stored type, so callers can pass a parent or
// drop target without testing it first.
int TfraModbus::TypeOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, NodeRole).toInt() : 0;
}

// This is the database's one scan, which other configuration pages fill as well; hence the Clear
// at the start of ActivatePage.
ExpressScan &TfraModbus::Scan()
{
    return DataBase::Instance()->GetExpressScan();
}

// --- New list and the analyzer's list --------------------------------------------------

void TfraModbus::NewModbusListClick()
{
    if (CommandRunning())
        return;
    TNewModbusDlg *dialog = NewModbusDlg();
    const int result = dialog->exec();
    // The dialog is hidden, not deleted, and its choice is read only after it has closed.
    dialog->hide();
    if (result != QDialog::Accepted)
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    auto *command = dynamic_cast<NewModbusListCommand *>(engine.FindCommand(cmdname::NewModbusList));
    if (!command)
        return;
    int layout = dialog->ItemIndex();
    // Anything outside 0 to 2 falls back to layout 0, for example -1 or 3. The same value then
    // goes to the command and to the map image as its mode, so the two agree.
    if (layout < 0 || layout > 2)
        layout = 0;
    command->SetMapKind(static_cast<uint8_t>(layout));
    if (CommandRunning())
        return;  // a command began while the dialog was up
    // The command comes first: if it throws, the image and the tree keep the old map. Only after
    // it has returned is the image emptied and given its mode, and the tree built anew.
    RunPageCommand(cmdname::NewModbusList);
    ModmapAdapter::Instance()->Clear();
    ModmapAdapter::Instance()->SetMode(layout);
    BuildMapTree();
    MarkEdited();
}

// Shared by the button and the context menu entry. The test also covers commands begun elsewhere,
// during which this page's actions are not switched off.
void TfraModbus::btnLoadModbusClick()
{
    if (!CommandRunning())
        RunPageCommand(cmdname::LoadModbusList);
}

// Writes to every status bar found for the page's top-level window; the map file actions pass an
// empty text to remove their progress message after a failure.
void TfraModbus::ShowStatus(const QString &text)
{
    for (QStatusBar *bar : FormStatusBars(window()))
        SetStatusMessage(bar, text);
}
