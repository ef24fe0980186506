/*
 * Shows the sequencer block for editing: one automatic and eight manual lists of stream and run
 * entries, with their enables and digital inputs. A block image arrives through the observer and
 * LoadImage spreads it over the widgets, which then hold the working copy; CollectImage reads them
 * back and StoreSequencer hands the result to the database's Sequencer. New entries are dragged
 * from the run type tree, with eventFilter turning raw mouse, drag and key events into the
 * editor's own handlers. Hidden edits follow the live state and pointer into state_ and pointer_,
 * which LoadImage uses to mark the running entry. The observer is attached on the register
 * message, and the page must have been activated once before a post message stores anything.
 */
#include "pages/status/sequencereditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "commands/linkstate.h"
#include "controls/Kcheckbox.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Ktreelist.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "database/expressscan.h"
#include "database/sequencer.h"
#include "pages/common/pagehelpers.h"
#include "platform/named.h"

using pagehost::Bind;
using platform::Named;

namespace {

constexpr TDbId kStreams = DataBase::kStreamsId;
constexpr TDbId kSequencerState = 1431;
constexpr TDbId kSequencerPointer = 1432;
constexpr TDbId kManualRequest = 1609;
// Indexed by manual sequence, 0 to 7. The ids are not consecutive (1613 is followed by 1632), so
// they cannot be computed from the first one.
constexpr std::array<TDbId, 8> kRunRequest = {1610, 1611, 1612, 1613, 1632, 1633, 1634, 1635};

// The run types offered under every stream, in the order shown.
constexpr std::array<int, 5> kOfferedRuns = {0, 2, 3, 4, 5};

// Marks a drag as coming from this editor; the sequence list refuses drags without this format.
const char *const kMime = "application/x-korrin-runtype";

// Draws a small filled square with a black border on a transparent ground, used as a tree icon.
QIcon Swatch(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colour);
    painter.setPen(Qt::black);
    painter.drawRect(2, 2, 11, 11);
    return QIcon(pixmap);
}


} // namespace

TfrSequencer::TfrSequencer(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("frSequencer"));
    setAccessibleName(QStringLiteral("Sequencer"));
    // The position is the image index kept in kImageRole: 0 blue for headings, 1 white for an
    // ordinary entry, 2 green for the entry being run.
    TreePics = {Swatch(QColor(0, 0, 160)), Swatch(QColor(255, 255, 255)), Swatch(QColor(0, 200, 0))};
    BuildForm();
}

TfrSequencer::~TfrSequencer()
{
    // The observer component is a child of this frame and goes with it; the database's
    // image is deleted before the frames at exit, so nothing is detached here.
    ClearRunTypeTree();
}

void TfrSequencer::BuildForm()
{
    auto *layout = new QHBoxLayout(this);

    treeRunType = Named(new QTreeWidget(this), "treeRunType", QStringLiteral("Available Run Types"));
    treeRunType->setHeaderHidden(true);
    treeRunType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeRunType->setMinimumWidth(170);
    // Mouse and drag events of an item view arrive at its viewport, so the filter goes there. Key
    // events go to the view itself, which is why tlSequencer gets a filter on both.
    treeRunType->viewport()->installEventFilter(this);
    layout->addWidget(treeRunType);

    tlSequencer = Named(new TKTreeList(this), "tlSequencer", QStringLiteral("Sequencer Items"));
    tlSequencer->setHeaderLabels({QStringLiteral("Sequencer Items")});
    tlSequencer->HelpContextTERVO = 600;
    tlSequencer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlSequencer->setAcceptDrops(true);
    tlSequencer->viewport()->setAcceptDrops(true);
    tlSequencer->setMinimumWidth(170);
    tlSequencer->viewport()->installEventFilter(this);
    tlSequencer->installEventFilter(this);
    layout->addWidget(tlSequencer);

    auto *right = new QVBoxLayout;
    layout->addLayout(right, 1);

    auto *top = new QGridLayout;
    right->addLayout(top);
    chkEnableSequencer = Named(new QCheckBox(QStringLiteral("Enables Entire Sequencer Operation"), this),
                               "chkEnableSequencer", QStringLiteral("Enables Entire Sequencer Operation"));
    top->addWidget(chkEnableSequencer, 0, 0);
    SequencerState = Bind(Named(new TKLabeledEdit(this), "SequencerState", QStringLiteral("Sequencer State")),
                           kSequencerState);
    SequencerState->EditLabel()->setText(QStringLiteral("Sequencer State"));
    SequencerState->setReadOnly(true);
    // The point's raw number is replaced by a text here, so this edit cannot serve as the source
    // for state_; the hidden labSequencerState does that for the same point.
    SequencerState->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        SequencerStateDBPointValueChanged(value, doDefault);
    };
    top->addWidget(SequencerState->EditLabel(), 1, 0);
    top->addWidget(SequencerState, 2, 0);
    chkManualSequencerOn = Bind(Named(new TKCheckBox(this), "chkManualSequencerOn",
                                       QStringLiteral("Manual Sequencer Request")),
                                 kManualRequest);
    chkManualSequencerOn->setText(QStringLiteral("Manual Sequencer Request"));
    top->addWidget(chkManualSequencerOn, 2, 1);

    // The digital-input request of the manual sequencer.
    auto *request = Named(new QGroupBox(QStringLiteral("Digital Input Manual Sequencer Request"), this),
                          "gbManualRequest", QStringLiteral("Digital Input Manual Sequencer Request"));
    // The enable on its own line and the inputs under it, so the page fits the window at
    // its opening size.
    auto *requestLines = new QVBoxLayout(request);
    chkManualModeEnable = Named(new QCheckBox(QStringLiteral("Digital Input Manual Sequencer Request Enable"), request),
                                "chkManualModeEnable",
                                QStringLiteral("Digital Input Manual Sequencer Request Enable"));
    requestLines->addWidget(chkManualModeEnable);
    auto *requestLayout = new QHBoxLayout;
    requestLines->addLayout(requestLayout);
    auto *inputsLabel = new QLabel(QStringLiteral("Digital Inputs:"), request);
    requestLayout->addWidget(inputsLabel);
    manualInputGroup = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        const QString caption = QString::number(i + 1);
        sel[i] = new QRadioButton(caption, request);
        sel[i]->setObjectName(QStringLiteral("sel%1").arg(i + 1));
        sel[i]->setAccessibleName(QStringLiteral("Digital Input %1").arg(caption));
        // The button ids 0 to 7 are the values stored in the image, so checkedId can be written
        // there directly; the captions are one higher.
        manualInputGroup->addButton(sel[i], i);
        requestLayout->addWidget(sel[i]);
    }
    inputsLabel->setBuddy(sel[0]);
    requestLayout->addWidget(new QLabel(QStringLiteral("( DRY:1 to 4      WET: 5 to 8 )"), request));
    requestLayout->addStretch(1);
    right->addWidget(request);

    // The eight manual sequences.
    auto *panels = new QGridLayout;
    right->addLayout(panels);
    for (int k = 0; k < 8; ++k) {
        const QString title = QStringLiteral("Manual Sequencer #%1").arg(k + 1);
        auto *panel = new QGroupBox(title, this);
        panel->setObjectName(QStringLiteral("pnlManual%1").arg(k + 1));
        panel->setAccessibleName(title);
        auto *grid = new QGridLayout(panel);
        grid->setHorizontalSpacing(2);
        grid->setVerticalSpacing(2);
        MSEnable[k] = new QCheckBox(QStringLiteral("Enable"), panel);
        MSEnable[k]->setObjectName(QStringLiteral("MSEnable%1").arg(k + 1));
        MSEnable[k]->setAccessibleName(title + QStringLiteral(" Enable"));
        MSLoopEnable[k] = new QCheckBox(QStringLiteral("Loop Enable"), panel);
        MSLoopEnable[k]->setObjectName(QStringLiteral("MSLoopEnable%1").arg(k + 1));
        MSLoopEnable[k]->setAccessibleName(title + QStringLiteral(" Loop Enable"));
        // toggled is also emitted when LoadImage changes the box, so the rule of one loop at a
        // time holds for loaded data as well as for clicks.
        connect(MSLoopEnable[k], &QCheckBox::toggled, this, [this, k](bool) { MSLoopEnable1Click(k); });
        chkRun[k] = pagehost::Bind(new TKCheckBox(panel), QStringLiteral("chkRun%1").arg(k + 1), kRunRequest[k]);
        chkRun[k]->setText(QStringLiteral("Run "));
        chkRun[k]->setAccessibleName(title + QStringLiteral(" Run"));
        grid->addWidget(MSEnable[k], 0, 0, 1, 3);
        grid->addWidget(MSLoopEnable[k], 0, 3, 1, 3);
        grid->addWidget(chkRun[k], 0, 6, 1, 2);
        auto *label = new QLabel(QStringLiteral("Digital Inputs:"), panel);
        grid->addWidget(label, 1, 0, 1, 8);
        seqInputGroup[k] = new QButtonGroup(this);
        for (int i = 0; i < 8; ++i) {
            auto *radio = new QRadioButton(QString::number(i + 1), panel);
            // The input comes first and the sequence second: "sel35" is digital input 3 of manual
            // sequencer 5.
            radio->setObjectName(QStringLiteral("sel%1%2").arg(i + 1).arg(k + 1));
            radio->setAccessibleName(title + QStringLiteral(" Digital Input %1").arg(i + 1));
            seqInput[k][i] = radio;
            seqInputGroup[k]->addButton(radio, i);
            grid->addWidget(radio, 2, i);
        }
        label->setBuddy(seqInput[k][0]);
        // Two panels to a row: sequences 1 and 2 share the first row, 7 and 8 the fourth.
        panels->addWidget(panel, k / 2, k % 2);
    }
    right->addStretch(1);

    // Hidden controls that follow the live points.
    streams = Bind(Named(new TKLabel(this), "streams", QStringLiteral("Streams")), kStreams);
    streams->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        streamsDBPointValueChanged(value, doDefault);
    };
    streams->hide();
    // Makes an invisible edit bound to a point, so that its text change signal reports the point's
    // live number.
    auto hiddenEdit = [this](const char *name, TDbId id) {
        auto *edit = Bind(Named(new TKLabeledEdit(this), name, QString::fromLatin1(name)), id);
        edit->SetDataType(dtInt);
        edit->hide();
        edit->EditLabel()->hide();
        return edit;
    };
    // A non-empty number in a hidden edit becomes the editor's state or pointer.
    auto follow = [this](TKLabeledEdit *edit, int &target) {
        // The lambda keeps a reference to a member of this frame. The frame is also the
        // connection's context, so the connection ends with it. Text that is not a number leaves
        // the last value in place.
        connect(edit, &QLineEdit::textChanged, this, [&target](const QString &text) {
            bool ok = false;
            const int v = text.trimmed().toInt(&ok);
            if (ok)
                target = v;
        });
    };
    labSequencerState = hiddenEdit("labSequencerState", kSequencerState);
    follow(labSequencerState, state_);
    lblSePointer = hiddenEdit("lblSePointer", kSequencerPointer);
    follow(lblSePointer, pointer_);

    // The observer is connected here but receives nothing until AttachObserver subscribes it to
    // the sequencer.
    KStructOberver1 = new TKStructOberver(this);
    KStructOberver1->setObjectName(QStringLiteral("KStructOberver1"));
    connect(KStructOberver1, &TKStructOberver::OnSChanged, this, &TfrSequencer::KStructOberver1SChanged);
}

// These five codes are the ones the run type tree offers; another code gives an empty name.
QString TfrSequencer::RunName(int run)
{
    switch (run) {
    case 0: return QStringLiteral("Sample");
    case 2: return QStringLiteral("Reference 1");
    case 3: return QStringLiteral("Reference 2");
    case 4: return QStringLiteral("Zero");
    case 5: return QStringLiteral("Calibrate");
    default: return {};
    }
}

// The stream is counted from 1 here: stream 2 with run 4 reads "Stream 2:Zero".
QString TfrSequencer::EntryText(int stream, int run)
{
    return QStringLiteral("Stream ") + QString::number(stream) + QStringLiteral(":") + RunName(run);
}

bool TfrSequencer::OffLine()
{
    return !LinkState::Instance().OnLine();
}

// The read-only flag counts only while on line; off line the lists can be edited whatever it says.
bool TfrSequencer::EditLocked() const
{
    return readOnly_ && !OffLine();
}

// Makes this page's points the scanned set: the old set is cleared first, and the points are added
// before the page is selected. Clearing neverShown_ lets a later KM_BEFOREPOST store the editor's
// contents.
void TfrSequencer::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    for (TDbId id : {kSequencerState, kSequencerPointer, kManualRequest})
        scan.AddPoint(id);
    for (TDbId id : kRunRequest)
        scan.AddPoint(id);
    scan.AddPoint(kStreams);
    scan.SetPage(kPage, false, true);
    neverShown_ = false;
    BuildRunTypeTree();
}

// The tree is emptied first, so repeated calls do not add a second root. All four streams are
// listed whatever the analyzer has; tlSequencerDragOver refuses the ones beyond its count.
void TfrSequencer::BuildRunTypeTree()
{
    treeRunType->setUpdatesEnabled(false);
    ClearRunTypeTree();
    auto *root = new QTreeWidgetItem(treeRunType, {QStringLiteral("Available Run Types")});
    root->setIcon(0, TreePics[0]);
    root->setData(0, kImageRole, 0);
    for (int s = 1; s <= 4; ++s) {
        auto *stream = new QTreeWidgetItem(root, {QStringLiteral("Stream %1").arg(s)});
        stream->setIcon(0, TreePics[0]);
        stream->setData(0, kImageRole, 0);
        for (int run : kOfferedRuns) {
            auto *leaf = new QTreeWidgetItem(stream, {RunName(run)});
            // Only the leaves carry a stream and a run. treeRunTypeStartDrag relies on this to
            // tell a run type from a heading.
            leaf->setData(0, kStreamRole, s);
            leaf->setData(0, kRunRole, run);
            leaf->setData(0, kImageRole, 1);
            leaf->setIcon(0, TreePics[1]);
        }
    }
    treeRunType->expandAll();
    treeRunType->setUpdatesEnabled(true);
}

void TfrSequencer::ClearRunTypeTree()
{
    if (treeRunType)
        treeRunType->clear();
}

void TfrSequencer::AttachObserver()
{
    // A second register broadcast must not attach the observer twice: every notification
    // would then load the editor twice.
    Sequencer *sequencer = DataBase::Instance()->GetSequencer();
    if (sequencer == attached_)
        return;
    sequencer->Subscribe(KStructOberver1);
    // Set after Subscribe has returned: if that throws, Dispatch reports it and the next register
    // message tries again.
    attached_ = sequencer;
}

// Exceptions end here with a warning, so a failing handler does not reach whoever sent the
// message.
void TfrSequencer::Dispatch(platform::TMessage &message)
{
    try {
        switch (message.Msg) {
        case platform::KM_REGISTERDATABASE:
            AttachObserver();
            break;
        case platform::KM_BEFOREPOST:
            // A page that was never activated has nothing the user edited, so a post leaves the
            // sequencer's image alone.
            if (!neverShown_)
                StoreSequencer();
            break;
        case platform::KM_UNREGISTERDATABASE:
            ClearRunTypeTree();
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        qWarning("Sequencer page: message 0x%x failed: %s", message.Msg, e.what());
    }
}

void TfrSequencer::KStructOberver1SChanged(int, void *data)
{
    if (!data)
        return;
    SequencerImage image{};
    // data must point to at least a whole image. The bytes are copied first, so LoadImage works on
    // a snapshot of its own.
    std::memcpy(image.data(), data, image.size());
    LoadImage(image);
}

// List 0 is the automatic sequence and 1 to 8 are the manual ones. Before the first load there are
// no headings and the answer is null.
QTreeWidgetItem *TfrSequencer::Heading(int list) const
{
    if (list < 0 || list >= tlSequencer->topLevelItemCount())
        return nullptr;
    return tlSequencer->topLevelItem(list);
}

// The stream counts from 1 here, whereas the image and AppendLoaded count from 0. The numbers are
// kept in the item's roles, and CollectImage reads those and not the text.
void TfrSequencer::AppendEntry(QTreeWidgetItem *heading, int streamNumber, int run, int image)
{
    tlSequencer->setUpdatesEnabled(false);
    QTreeWidgetItem *entry = tlSequencer->AddNode(heading, EntryText(streamNumber, run));
    entry->setData(0, kStreamRole, streamNumber);
    entry->setData(0, kRunRole, run);
    entry->setData(0, kImageRole, image);
    entry->setIcon(0, TreePics[image]);
    tlSequencer->setUpdatesEnabled(true);
}

// With state_ 5 the active list is 3, as 3 + 2 = 5. State 2 is excluded by name because list 0
// would otherwise match it through 0 + 2.
void TfrSequencer::AppendLoaded(int list, int stream, int run)
{
    // State 1 runs the automatic sequence, states 3..10 the manual sequences 1..8.
    const bool active = state_ != 0 && state_ != 2 && (state_ == list + 2 || (state_ == 1 && list == 0));
    bool marked = false;
    if (active) {
        // pointer_ counts from 1 and counter_ holds the entries already added to the active list.
        // With pointer_ 3 the third entry is marked, when counter_ is 2.
        marked = counter_ + 1 == pointer_;
        ++counter_;
    }
    AppendEntry(Heading(list), stream + 1, run, marked ? 2 : 1);
}

// Replaces everything the editor shows, including edits not yet stored. The nine headings are
// created before any entry, since AppendLoaded looks its parent up by position.
void TfrSequencer::LoadImage(const SequencerImage &image)
{
    using namespace seqimage;
    BuildRunTypeTree();
    tlSequencer->clear();
    tlSequencer->AddNode(nullptr, QStringLiteral("Automatic Entries"));
    for (int k = 1; k <= ManualCount; ++k)
        tlSequencer->AddNode(nullptr, QStringLiteral("Manual Entries #%1").arg(k));
    for (int t = 0; t <= ManualCount; ++t) {
        Heading(t)->setIcon(0, TreePics[0]);
        Heading(t)->setData(0, kImageRole, 0);
    }

    counter_ = 0;
    chkEnableSequencer->setChecked(image[Enable] != 0);
    // With the sequencer disabled, the live values are overridden so that no entry is marked as
    // running.
    if (image[Enable] == 0) {
        pointer_ = -1;
        state_ = 0;
    }
    // A depth beyond the block's capacity is cut to it, so the load never reads past it.
    const int depth = std::min<int>(image[Depth], AutomaticSteps);
    // Each step is two bytes, stream then run: step 3 is at Automatic + 6 and + 7. A pair out of
    // range is skipped, not ended at, so the list can come out shorter than the depth.
    for (int i = 0; i < depth; ++i) {
        const uint8_t stream = image[Automatic + 2 * i];
        const uint8_t run = image[Automatic + 2 * i + 1];
        if (stream < 4 && run < 6)
            AppendLoaded(0, stream, run);
    }

    chkManualModeEnable->setChecked(image[ManualEnable] != 0);
    // An input number of 8 or more has no button; the current choice then stays as it was.
    if (image[ManualDigitalInput] < 8)
        sel[image[ManualDigitalInput]]->setChecked(true);

    for (int k = 0; k < ManualCount; ++k) {
        const std::size_t block = ManualAt(k);
        // The running position is counted within one list, so each manual sequence starts again
        // from 0.
        counter_ = 0;
        MSEnable[k]->setChecked(image[block + MEnable] != 0);
        // Checking a loop box clears the others through MSLoopEnable1Click. If the image enables
        // loops 2 and 5, only 5 is left checked after the load.
        MSLoopEnable[k]->setChecked(image[block + MLoopEnable] != 0);
        if (image[block + MDigitalInput] < 8)
            seqInput[k][image[block + MDigitalInput]]->setChecked(true);
        const int steps = std::min<int>(image[block + MDepth], ManualSteps);
        for (int i = 0; i < steps; ++i) {
            const uint8_t stream = image[block + MSequence + 2 * i];
            const uint8_t run = image[block + MSequence + 2 * i + 1];
            if (stream < 4 && run < 6)
                AppendLoaded(k + 1, stream, run);
        }
    }
    tlSequencer->expandAll();
    counter_ = 0;
}

// The reverse of LoadImage: it builds a complete image from the widgets and changes nothing
// itself.
SequencerImage TfrSequencer::CollectImage() const
{
    using namespace seqimage;
    // Starts as all zeros, so the steps behind each list's depth are zero instead of keeping older
    // entries.
    SequencerImage image{};
    image[Enable] = chkEnableSequencer->isChecked() ? 1 : 0;
    auto entries = [this](int list, std::size_t at, int capacity, uint8_t &depth, SequencerImage &out) {
        QTreeWidgetItem *heading = Heading(list);
        // A missing heading counts as an empty list, and entries beyond the block's capacity are
        // left out.
        const int count = heading ? std::min(heading->childCount(), capacity) : 0;
        for (int i = 0; i < count; ++i) {
            const QTreeWidgetItem *entry = heading->child(i);
            // The image counts streams from 0, so "Stream 3" is stored as 2. Run codes are stored
            // unchanged.
            out[at + 2 * i] = static_cast<uint8_t>(entry->data(0, kStreamRole).toInt() - 1);
            out[at + 2 * i + 1] = static_cast<uint8_t>(entry->data(0, kRunRole).toInt());
        }
        // The depth is the number of steps really written, so it cannot exceed the capacity.
        depth = static_cast<uint8_t>(count);
    };
    entries(0, Automatic, AutomaticSteps, image[Depth], image);
    image[ManualEnable] = chkManualModeEnable->isChecked() ? 1 : 0;
    const int input = manualInputGroup->checkedId();
    // checkedId is -1 while no button is chosen; that is stored as 0, the value of the button
    // captioned 1.
    image[ManualDigitalInput] = static_cast<uint8_t>(input < 0 ? 0 : input);
    for (int k = 0; k < ManualCount; ++k) {
        const std::size_t block = ManualAt(k);
        image[block + MEnable] = MSEnable[k]->isChecked() ? 1 : 0;
        image[block + MLoopEnable] = MSLoopEnable[k]->isChecked() ? 1 : 0;
        const int in = seqInputGroup[k]->checkedId();
        image[block + MDigitalInput] = static_cast<uint8_t>(in < 0 ? 0 : in);
        entries(k + 1, block + MSequence, ManualSteps, image[block + MDepth], image);
    }
    return image;
}

void TfrSequencer::StoreSequencer()
{
    // Before the first load the entry lists do not exist: storing then would replace the
    // block's image with empty lists, so the image is left as it is.
    if (tlSequencer->topLevelItemCount() == 0)
        return;
    DataBase::Instance()->GetSequencer()->SetImage(CollectImage());
}

// Lets at most one manual sequence loop; having none is allowed. Clearing the others calls this
// method again for each box that changes, and those calls return at once because their box is
// unchecked.
void TfrSequencer::MSLoopEnable1Click(int sequence)
{
    if (!MSLoopEnable[sequence]->isChecked())
        return;
    for (int k = 0; k < 8; ++k)
        if (k != sequence)
            MSLoopEnable[k]->setChecked(false);
}

void TfrSequencer::treeRunTypeMouseDown(Qt::MouseButton button, QTreeWidgetItem *node)
{
    if (!node)
        return;
    // The drag starts from the tree's current item, so the pressed node is made current before the
    // pointer moves.
    if (button == Qt::RightButton || button == Qt::LeftButton)
        treeRunType->setCurrentItem(node);
}

void TfrSequencer::treeRunTypeStartDrag()
{
    if (EditLocked())
        return;
    QTreeWidgetItem *node = treeRunType->currentItem();
    if (!node)
        return;
    // The root and the stream nodes have children and cannot be dragged; -1 in dragKind_ means no
    // drag is going on.
    if (node->childCount() > 0) {
        dragKind_ = -1;
        return;
    }
    // A node without a stream role gives an invalid value, which keeps a plain heading from being
    // taken as a run type.
    const QVariant stream = node->data(0, kStreamRole);
    if (!stream.isValid())
        return;
    dragged_ = RunType{stream.toInt(), node->data(0, kRunRole).toInt()};
    dragKind_ = dragged_->stream;
}

// Decides whether the dragged run type may go on the target. tlSequencerDragDrop asks again, so
// the rules for hovering and dropping are the same.
bool TfrSequencer::tlSequencerDragOver(QObject *source, QTreeWidgetItem *target)
{
    if (EditLocked())
        return false;
    if (dragKind_ == -1 || !dragged_) {
        dragged_.reset();
        return false;
    }
    // The point holds the number of streams less one. The text "1" means two streams, so stream 2
    // is accepted and stream 3 refused because 1 + 1 < 3. A missing point or a text that is not a
    // number refuses the drop.
    DatabasePoint *point = DataBase::Instance()->FindPoint(kStreams);
    const std::optional<int> n = point ? pagehost::IntValue(point->GetText()) : std::nullopt;
    if (!n || *n + 1 < dragged_->stream)
        return false;
    // The source is null for a drag from another application, and the cast then fails too.
    if (!qobject_cast<QTreeView *>(source))
        return false;
    // Only a heading takes a drop; an entry or the empty area below the lists does not.
    if (!target || target->parent())
        return false;
    const int list = tlSequencer->indexOfTopLevelItem(target);
    const int capacity = list == 0 ? kAutomaticCapacity : kManualCapacity;
    return target->childCount() < capacity;
}

void TfrSequencer::tlSequencerDragDrop(QObject *source, QTreeWidgetItem *target)
{
    if (EditLocked() || !dragged_ || !tlSequencerDragOver(source, target))
        return;
    // New entries go to the end of the list with the ordinary icon. The running mark is given only
    // when an image is loaded.
    AppendEntry(target, dragged_->stream, dragged_->run, 1);
    if (!target->isExpanded())
        target->setExpanded(true);
    dragKind_ = -1;
    dragged_.reset();
    // Off line the change goes into the sequencer's image at once; on line it stays in the widgets
    // until KM_BEFOREPOST.
    if (OffLine())
        StoreSequencer();
}

// Returns true when the key was used, and eventFilter then keeps it from the tree's own key
// handling.
bool TfrSequencer::tlSequencerKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (EditLocked())
        return false;
    QTreeWidgetItem *entry = tlSequencer->currentItem();
    // Headings have no parent, so they can be neither deleted nor moved; the positions of the nine
    // lists depend on them.
    if (!entry || !entry->parent())
        return false;
    QTreeWidgetItem *heading = entry->parent();
    const int at = heading->indexOfChild(entry);
    const bool alt = modifiers & Qt::AltModifier;
    if (key == Qt::Key_Delete) {
        // takeChild hands the item over to the caller, so it has to be deleted here.
        delete heading->takeChild(at);
        return true;
    }
    if (alt && key == Qt::Key_Up) {
        // At the top of the list nothing moves, but the key still counts as used, so the tree does
        // not move the selection instead.
        if (at > 0) {
            heading->insertChild(at - 1, heading->takeChild(at));
            // Taking the entry out loses its selection. Making it current again lets repeated key
            // presses move the same entry.
            tlSequencer->setCurrentItem(entry);
        }
        return true;
    }
    if (alt && key == Qt::Key_Down) {
        if (at + 1 < heading->childCount()) {
            // Removing the entry shifts those behind it up by one, so at + 1 lands after the next
            // one: from A, B, C, moving A leaves B, C and inserting at 1 gives B, A, C.
            heading->insertChild(at + 1, heading->takeChild(at));
            tlSequencer->setCurrentItem(entry);
        }
        return true;
    }
    return false;
}

void TfrSequencer::SequencerStateDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;
    // A value without a known text leaves the last state on display.
    if (const std::optional<QString> text = pagehost::SequencerStateText(value))
        SequencerState->setText(*text);
}

void TfrSequencer::streamsDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;  // the hidden label never shows the raw count, not even an empty one
    pagehost::ShowStreamCount(value, doDefault);
}

void TfrSequencer::StartQtDrag()
{
    treeRunTypeStartDrag();
    // Nothing was picked up: the page is locked, or the node is no run type.
    if (!dragged_)
        return;
    auto *drag = new QDrag(treeRunType);
    auto *mime = new QMimeData;
    // The drop side only checks that this format is present. The stream and run themselves travel
    // in dragged_, not in this payload.
    mime->setData(QString::fromLatin1(kMime), QByteArray::number(dragged_->stream));
    drag->setMimeData(mime);
    // exec returns only when the drag is over, so the lines after it also clean up after a
    // cancelled or refused drag.
    drag->exec(Qt::CopyAction);
    dragKind_ = -1;
    dragged_.reset();
}

bool TfrSequencer::eventFilter(QObject *watched, QEvent *event)
{
    try {
        if (watched == treeRunType->viewport()) {
            switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto *mouse = static_cast<QMouseEvent *>(event);
                QTreeWidgetItem *node = treeRunType->itemAt(mouse->position().toPoint());
                treeRunTypeMouseDown(mouse->button(), node);
                // Only a left press on a node can become a drag; a press on empty space leaves
                // this false.
                pressed_ = node && mouse->button() == Qt::LeftButton;
                pressPos_ = mouse->position().toPoint();
                return false;  // the tree still takes the press: its expand arrows open and close
            }
            case QEvent::MouseMove: {
                auto *mouse = static_cast<QMouseEvent *>(event);
                // The drag starts once the pointer has moved 5 pixels with the button held.
                if (pressed_ && (mouse->buttons() & Qt::LeftButton) &&
                    (mouse->position().toPoint() - pressPos_).manhattanLength() >= 5) {
                    // Cleared before the drag starts, because the button's release may go to the
                    // drag and not to this tree. The distance is horizontal plus vertical, so 3
                    // pixels right and 2 down are enough.
                    pressed_ = false;
                    StartQtDrag();
                    return true;
                }
                break;
            }
            case QEvent::MouseButtonRelease:
                pressed_ = false;
                break;
            default:
                break;
            }
        } else if (watched == tlSequencer->viewport()) {
            switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // A drag enter event is also a drag move event in Qt, so one cast serves both
                // types.
                auto *drag = static_cast<QDragMoveEvent *>(event);
                // The format is tested first, so a foreign drag does not reach
                // tlSequencerDragOver, which may clear dragged_.
                const bool accept = drag->mimeData()->hasFormat(QString::fromLatin1(kMime)) &&
                                    tlSequencerDragOver(drag->source(), tlSequencer->itemAt(drag->position().toPoint()));
                // A drag enter must be accepted for move events to follow; the drop itself
                // is refused through the move's answer.
                if (event->type() == QEvent::DragEnter)
                    drag->acceptProposedAction();
                else
                    drag->setAccepted(accept);
                if (!accept && event->type() == QEvent::DragMove)
                    drag->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto *drop = static_cast<QDropEvent *>(event);
                // The target is looked up again at the drop position; if it is refused there,
                // nothing is added.
                tlSequencerDragDrop(drop->source(), tlSequencer->itemAt(drop->position().toPoint()));
                drop->acceptProposedAction();
                return true;
            }
            default:
                break;
            }
        } else if (watched == tlSequencer && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (tlSequencerKeyDown(key->key(), key->modifiers()))
                return true;
        }
    } catch (const std::exception &e) {
        // An exception must not travel through Qt's event loop. It is reported here and the event
        // counts as handled.
        qWarning("Sequencer page: event failed: %s", e.what());
        return true;
    }
    // Events not fully handled above go on to the base class and from there to the watched widget.
    return QFrame::eventFilter(watched, event);
}
