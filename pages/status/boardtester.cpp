#include "pages/status/boardtester.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "commands/commandnames.h"
#include "commands/linkstate.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kimage.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "database/database.h"
#include "database/expressscan.h"
#include "pages/common/pagehelpers.h"
#include "pages/status/aocalibration.h"
#include "pages/status/maintenancecommands.h"
#include "pages/status/mergesteps.h"
#include "platform/dialogs.h"

namespace {

constexpr TDbId kRelays[6] = {334, 335, 336, 337, 338, 339};
constexpr TDbId kSolenoids[8] = {1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058};

// The points of the six analog-output frames: the six edits (zero mA, span mA, zero
// count, span count, fail-safe count, fail-safe mA), then the frame's own ids (raw
// bypass, raw output, scaling factor, zero offset, factory bypass, scaled output).
constexpr TDbId kFrames[6][12] = {
    {280, 281, 278, 279, 275, 544, 342, 446, 282, 409, 447, 343},
    {288, 289, 286, 287, 283, 545, 344, 448, 290, 445, 449, 345},
    {998, 999, 996, 997, 995, 1002, 1059, 1060, 1000, 1001, 1061, 1062},
    {1006, 1007, 1004, 1005, 1003, 1010, 1063, 1064, 1008, 1009, 1065, 1066},
    {1014, 1015, 1012, 1013, 1011, 1018, 1067, 1068, 1016, 1017, 1069, 1070},
    {1022, 1023, 1020, 1021, 1019, 1026, 1071, 1072, 1024, 1025, 1073, 1074},
};

const QString kDirectControlWarning = QStringLiteral(
    "You have selected Direct Board Control Mode. In this mode WARNING light will blink.\n"
    "This mode gives control of the Relays, Solenoids and Analog Outputs to the user.\n"
    "It is the user's responsibility to ensure that this mode is used carefully and with understanding of its "
    "application.\n"
    "The user may temporarily force changes to any of the outputs mentioned above.\n"
    "(This option is provided for testing of the wiring, and is mostly used during installation of new tape "
    "analyzers.)\n"
    "Please make sure that Direct Board Control Mode is disabled before you exit the application.\n"
    "Do you wish to continue?\n");

using pagehost::Bind;

// A handler of this file: nothing it throws leaves the slot.
void Guarded(const std::function<void()> &handler)
{
    maintenance::Guarded(handler, QStringLiteral("The Maintenance page stopped on an unexpected error."));
}

QFrame *Separator(QWidget *parent, bool vertical)
{
    auto *line = new QFrame(parent);
    line->setStyleSheet(QStringLiteral("background: black;"));
    if (vertical)
        line->setFixedWidth(3);
    else
        line->setFixedHeight(3);
    return line;
}

} // namespace

const std::vector<TDbId> &TfraBoardTester::ScanIds()
{
    static const std::vector<TDbId> ids = [] {
        std::vector<TDbId> v;
        auto add = [&v](TDbId id) {
            if (std::find(v.begin(), v.end(), id) == v.end())
                v.push_back(id);
        };
        add(kRelays[0]);
        add(kDirectControl);
        for (TDbId id : kRelays)
            add(id);
        for (TDbId id : kSolenoids)
            add(id);
        for (const auto &frame : kFrames)
            for (TDbId id : frame)
                add(id);
        add(kPulseCount);
        for (TDbId id : {0, 1, 2, 20})
            add(id);
        return v;
    }();
    return ids;
}

TfraBoardTester::TfraBoardTester(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraBoardTester"));
    setAccessibleName(QStringLiteral("Maintenance"));
    auto *main = new QVBoxLayout(this);
    // Narrow top and bottom margins and close rows, so the page fits the window at its opening
    // size below two rows of tabs.
    const QMargins margins = main->contentsMargins();
    main->setContentsMargins(margins.left(), 4, margins.right(), 4);
    main->setSpacing(3);

    // Top row: the direct-control box with the pulse count under it, then the relays and
    // solenoids (a lamp above each box), so that the six calibration frames below fit the
    // window at its opening size.
    DirectControlEnable = Bind(new TKCheckBox(this), QStringLiteral("DirectControlEnable"), kDirectControl);
    DirectControlEnable->setText(QStringLiteral("Direct Board Control Enable"));
    DirectControlEnable->setAccessibleName(DirectControlEnable->text());
    DirectControlEnable->TrueValue = QStringLiteral("True");
    PulseCount = Bind(new TKLabeledEdit(this), QStringLiteral("PulseCount"), kPulseCount);
    PulseCount->setReadOnly(true);
    PulseCount->SetDataType(dtInt);
    PulseCount->setAccessibleName(QStringLiteral("Tape Encoder Test"));
    PulseCount->EditLabel()->hide();
    PulseCount->setMaximumWidth(120);
    auto *pulseCaption = new QLabel(QStringLiteral("Tape Encoder Test"), this);
    QFont bold = pulseCaption->font();
    bold.setBold(true);
    pulseCaption->setFont(bold);
    pulseCaption->setBuddy(PulseCount);
    auto *control = new QVBoxLayout;
    control->addWidget(DirectControlEnable);
    auto *pulse = new QHBoxLayout;
    pulse->addWidget(pulseCaption);
    pulse->addWidget(PulseCount);
    control->addLayout(pulse);
    control->addStretch(1);

    auto switches = [this](const QString &title, const char *name, auto &lamps, auto &boxes, const TDbId *ids,
                           const char *lampName, const char *boxName, const QString &kind) {
        auto *group = new QGroupBox(title, this);
        group->setObjectName(QString::fromLatin1(name));
        auto *grid = new QGridLayout(group);
        for (size_t i = 0; i < lamps.size(); ++i) {
            const QString n = QString::number(i + 1);
            auto *lamp = Bind(new TKImage(group), QString::fromLatin1(lampName) + n, ids[i]);
            lamp->TrueValue = QStringLiteral("True");
            lamp->setFixedSize(16, 16);
            lamp->setAccessibleName(kind + QStringLiteral(" ") + n + QStringLiteral(" lamp"));
            imlAlarms.Show(lamp, lamp::Grey);
            auto *box = new TKCheckBox(group);
            box->setObjectName(QString::fromLatin1(boxName) + n);
            box->setText(n);
            box->setAccessibleName(kind + QStringLiteral(" ") + n);
            box->DbId = ids[i];  // named, not bound: only the user's click writes
            grid->addWidget(lamp, 0, static_cast<int>(i), Qt::AlignHCenter);
            grid->addWidget(box, 1, static_cast<int>(i), Qt::AlignHCenter);
            lamps[i] = lamp;
            boxes[i] = box;
        }
        return group;
    };
    auto *top = new QHBoxLayout;
    top->addLayout(control);
    top->addWidget(Separator(this, true));
    top->addWidget(switches(QStringLiteral("Relays"), "gbRelays", imRelay, ckRelay, kRelays, "imRelay", "ckRelay",
                            QStringLiteral("Relay")));
    top->addWidget(Separator(this, true));
    top->addWidget(switches(QStringLiteral("Solenoids"), "gbSolenoids", imSolenoid, ckSolenoid, kSolenoids,
                            "imSolenoid", "ckSolenoid", QStringLiteral("Solenoid")));
    top->addStretch(1);
    main->addLayout(top);
    main->addWidget(Separator(this, false));

    // Six calibration frames in two rows of three.
    auto *frames = new QGridLayout;
    frames->setVerticalSpacing(3);
    for (int f = 0; f < 6; ++f) {
        auto *frame = new TfraAOCalibration(this, f + 1);
        const TDbId *ids = kFrames[f];
        Bind(frame->edRawZero, frame->edRawZero->objectName(), ids[0]);
        Bind(frame->edRawSpan, frame->edRawSpan->objectName(), ids[1]);
        Bind(frame->edScaledZero, frame->edScaledZero->objectName(), ids[2]);
        Bind(frame->edScaledSpan, frame->edScaledSpan->objectName(), ids[3]);
        Bind(frame->edFailSafePos, frame->edFailSafePos->objectName(), ids[4]);
        Bind(frame->edFailSafeCurrent, frame->edFailSafeCurrent->objectName(), ids[5]);
        frame->RawBypassId = ids[6];
        frame->RawOutputId = ids[7];
        frame->ScalingFactorId = ids[8];
        frame->ZeroOffsetId = ids[9];
        frame->FactoryBypassId = ids[10];
        frame->ScaledOutputId = ids[11];
        frames->addWidget(frame, f / 3, f % 3);
        fraAOCalibration[static_cast<size_t>(f)] = frame;
    }
    main->addLayout(frames);

    lblStream2 = Bind(new TKLabel(this), QStringLiteral("lblStream2"), 20);
    lblStream2->setText(QStringLiteral("Stream 2"));
    lblStream2->hide();

    // The firmware merge steps: created hidden and disabled, and never shown.
    gbUpgrade = new QGroupBox(QStringLiteral("Firmware Upgrade (Push Buttons Below to Initiate)"), this);
    gbUpgrade->setObjectName(QStringLiteral("gbUpgrade"));
    auto *steps = new QHBoxLayout(gbUpgrade);
    auto step = [this, steps](const char *name, const QString &caption, const QString &hint) {
        auto *button = new TKAdvToolButton(gbUpgrade);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setToolTip(hint);
        button->setAccessibleName(caption);
        steps->addWidget(button);
        return button;
    };
    btnReadOldConfig = step("btnReadOldConfig", QStringLiteral("Read Configuration"),
                            QStringLiteral("Upgrade Step 1: Read Old Configuration"));
    btnWriteFirmware = step("btnWriteFirmware", QStringLiteral("Write Firmware"),
                            QStringLiteral("Upgrade Step 2: Write New Firmware"));
    btnMergeFirmware = step("btnMergeFirmware", QStringLiteral("Merge Firmware"),
                            QStringLiteral("Upgrade Step 3: Merge Firmware"));
    gbUpgrade->setEnabled(false);
    gbUpgrade->hide();
    main->addWidget(gbUpgrade);
    main->addStretch(1);
    merge_ = std::make_unique<MergeSteps>(*this);

    // Handlers.
    connect(DirectControlEnable, &KBitCheckBox::Click, this, [this] { Guarded([this] { DirectControlEnableClick(); }); });
    DirectControlEnable->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        Guarded([&] { DirectControlEnableDBPointValueChanged(value, doDefault); });
    };
    for (int i = 0; i < 14; ++i) {
        // The user's click only: a box set from a reported value writes nothing.
        connect(Box(i), &QAbstractButton::clicked, this, [this, i] { Guarded([&] { SwitchClick(i); }); });
        TKImage *lamp = Lamp(i);
        lamp->OnDBPointValueChanged = [this, lamp](QObject *, const char *) {
            Guarded([&] { imRelayDBPointValueChanged(lamp); });
        };
    }
    lblStream2->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        Guarded([&] { lblStream2DBPointValueChanged(value, doDefault); });
    };
    connect(btnReadOldConfig, &QToolButton::clicked, this, [this] { merge_->btnReadOldConfigClick(); });
    connect(btnWriteFirmware, &QToolButton::clicked, this, [this] { merge_->btnWriteFirmwareClick(); });
    connect(btnMergeFirmware, &QToolButton::clicked, this, [this] { merge_->btnMergeFirmwareClick(); });

    // Nothing is switched until direct control is known to be on.
    SetFamilies(false);
}

TfraBoardTester::~TfraBoardTester() = default;

TKCheckBox *TfraBoardTester::Box(int index) const
{
    return index < 6 ? ckRelay[static_cast<size_t>(index)] : ckSolenoid[static_cast<size_t>(index - 6)];
}

TKImage *TfraBoardTester::Lamp(int index) const
{
    return index < 6 ? imRelay[static_cast<size_t>(index)] : imSolenoid[static_cast<size_t>(index - 6)];
}

void TfraBoardTester::Write(TDbId id, const QString &text, const std::function<void()> &undo)
{
    if (maintenance::WriteSinglePoint(id, text))
        return;
    if (undo)
        undo();
    throw maintenance::WriteFailed{};
}

void TfraBoardTester::ActivatePage()
{
    if (loading_)
        for (TKAdvToolButton *button : {btnReadOldConfig, btnWriteFirmware, btnMergeFirmware})
            button->setEnabled(true);
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    for (TDbId id : ScanIds())
        scan.AddPoint(id);
    scan.SetPage(kPage, false, true);
    loading_ = false;
    shown_ = true;
}

bool TfraBoardTester::IsCurrent() const
{
    return shown_ && DataBase::Instance()->GetExpressScan().GetPage() == kPage;
}

void TfraBoardTester::SetFamilies(bool on)
{
    for (int i = 0; i < 14; ++i)
        Box(i)->setEnabled(on);
    for (TfraAOCalibration *frame : fraAOCalibration)
        frame->SetDirectControl(on);
}

void TfraBoardTester::DirectControlEnableClick()
{
    if (quiet_)
        return;
    // A value the analyzer reported acts only on the page the user is looking at; before
    // the first show or on another page it changes what the page shows, nothing more.
    if (reported_ && (loading_ || !IsCurrent())) {
        SetFamilies(DirectControlEnable->isChecked());
        return;
    }
    if (DirectControlEnable->isChecked()) {
        if (!loading_) {
            const int answer = platform::Dialogs().MessageDlg(kDirectControlWarning, platform::MsgDlgType::Warning,
                                                              platform::mbYesNo);
            if (answer != platform::mrYes) {
                // The user's own tick switched nothing on, so nothing is written; direct
                // control that the analyzer reported is switched off.
                const bool reported = reported_;
                UntickQuietly();
                SetFamilies(false);
                if (reported)
                    Write(kDirectControl, QStringLiteral("False"));
                return;
            }
        }
        SetFamilies(true);
        // Not switched on: the page shows direct control off again.
        Write(kDirectControl, QStringLiteral("True"), [this] {
            UntickQuietly();
            SetFamilies(false);
        });
        maintenance::RunCommand(cmdname::ExpressRead);
    } else {
        for (TfraAOCalibration *frame : fraAOCalibration)
            frame->ReleaseBypass();
        Write(kDirectControl, QStringLiteral("False"));
        maintenance::RunCommand(cmdname::ExpressRead);
        SetFamilies(false);
    }
}

void TfraBoardTester::DirectControlEnableDBPointValueChanged(const char *value, bool &doDefault)
{
    // The box takes the value here, marked as reported, so that its click handler knows
    // the change is not the user's.
    doDefault = false;
    SetFamilies(DirectControlEnable->isChecked());
    const bool on = QString::fromUtf8(value) == DirectControlEnable->TrueValue;
    reported_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{reported_};
    DirectControlEnable->setChecked(on);
}

void TfraBoardTester::SwitchClick(int index)
{
    if (loading_)
        return;
    TKCheckBox *box = Box(index);
    TKImage *lamp = Lamp(index);
    const int held = lamp->State;
    lamp->State = box->isChecked() ? 1 : 0;
    if (!DirectControlEnable->isChecked())
        return;
    // Not switched: the box and its lamp show again what the analyzer holds.
    Write(lamp->DbId, box->isChecked() ? QStringLiteral("True") : QStringLiteral("False"), [box, lamp, held] {
        lamp->State = held;
        box->setChecked(held == 1);
    });
    maintenance::RunCommand(cmdname::DirectControlConfirm);
    maintenance::ReadSinglePoint(lamp->DbId);
}

void TfraBoardTester::imRelayDBPointValueChanged(TKImage *lamp)
{
    imlAlarms.Show(lamp, lamp->State == 1 ? lamp::Red : lamp::Grey);
    // The boxes follow the lamps; setting them writes nothing (only a click does).
    for (int i = 0; i < 14; ++i)
        Box(i)->setChecked(Lamp(i)->State == 1);
    if (!DirectControlEnable->isChecked())
        imlAlarms.Show(lamp, lamp::Grey);
}

void TfraBoardTester::lblStream2DBPointValueChanged(const char *value, bool &doDefault)
{
    pagehost::ShowStreamCount(value, doDefault);
}

void TfraBoardTester::UntickQuietly()
{
    quiet_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{quiet_};
    DirectControlEnable->setChecked(false);
}

bool TfraBoardTester::DirectControlActive() const
{
    if (DirectControlEnable->isChecked())
        return true;
    for (const TfraAOCalibration *frame : fraAOCalibration)
        if (frame->BypassSet())
            return true;
    return false;
}

void TfraBoardTester::ClearDirectControl()
{
    shown_ = false;
    // Off line nothing can be written, and nothing is to be told: a logoff ended direct
    // control before the link went, and a link lost under it was told as it went.
    if (!LinkState::Instance().OnLine()) {
        SwitchOffQuietly();
        return;
    }
    // The writes go first, with the page still showing direct control on: a write that finds
    // the link down takes the program off line, and DirectControlLost tells the user once.
    bool released = true;
    for (TfraAOCalibration *frame : fraAOCalibration)
        released = frame->ReleaseBypass() && released;
    released = maintenance::WriteSinglePoint(kDirectControl, QStringLiteral("False"), true) && released;
    const bool lost = !LinkState::Instance().OnLine();
    SwitchOffQuietly();
    if (!released && !lost)
        maintenance::Warn(QStringLiteral("Direct Board Control could not be switched off: the analyzer did not take "
                                         "the write.\n") +
                          QStringLiteral("Its relays, solenoids or analog outputs may still be forced; check the link "
                                         "and the analyzer."));
}

void TfraBoardTester::SwitchOffQuietly()
{
    for (TfraAOCalibration *frame : fraAOCalibration) {
        frame->RawBypassOn = false;
        frame->FactoryBypassOn = false;
    }
    UntickQuietly();
    SetFamilies(false);
}

void TfraBoardTester::DirectControlLost()
{
    if (!DirectControlActive())
        return;
    shown_ = false;
    SwitchOffQuietly();
    maintenance::Warn(QStringLiteral("The link to the analyzer was lost while Direct Board Control was on.\n") +
                      QStringLiteral("The analyzer may still hold its relays, solenoids and analog outputs as they "
                                     "were forced.\n") +
                      QStringLiteral("Log on again and switch Direct Board Control off, or check the analyzer."));
}
