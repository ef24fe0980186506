#include "pages/config/discreteinputs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "controls/Kcheckbox.h"
#include "controls/Kcheckbox32.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Kradiobutton.h"
#include "database/database.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/dialogs.h"

using namespace configpage;

namespace {

// Point ids of one input: Enable, Name, Actions, Triggers, Audit, Polarity.
struct InputPoints {
    TDbId enable, name, actions, triggers, audit, polarity;
};

const InputPoints kPoints[8] = {
    {263, 264, 265, 442, 533, 540}, {266, 267, 268, 443, 534, 541}, {269, 270, 271, 444, 535, 542},
    {272, 273, 274, 458, 536, 543}, {971, 974, 975, 976, 973, 972}, {977, 980, 981, 982, 979, 978},
    {983, 986, 987, 988, 985, 984}, {989, 992, 993, 994, 991, 990},
};

// The runs of one stream's six trigger bits (the second bit has no box).
struct Run {
    const char *caption;
    const char *prefix;  // name: prefix + stream + "_" + input
    int offset;
};
const Run kRuns[5] = {
    {"Sample", "chkRunSelectorSNR", 0}, {"Ref1", "chkRunSelectorSRR", 2}, {"Ref2", "chkRunSelectorSRR2", 3},
    {"Zero", "chkRunSelectorSZR", 4},   {"Cal", "chkRunSelectorSCR", 5},
};

// A scroll area that asks for the whole height of what it holds (a plain one asks for at most
// 24 lines): where the window has room every box shows, and only a window too low for them
// makes the list scroll.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

} // namespace

DiscreteInputPage::DiscreteInputPage(QWidget *owner, const char *objectName, const QString &pageName, int scanPage,
                                     const QString &groupCaption, int firstInput, TriggerSet triggerSet)
    : QFrame(owner), pageName_(pageName), scanPage_(scanPage), triggerSet_(triggerSet)
{
    setObjectName(QString::fromLatin1(objectName));
    setAccessibleName(pageName);
    auto *group = new QGroupBox(groupCaption, this);
    group->setObjectName(QStringLiteral("grpDiscreteInputs"));
    auto *groupLayout = new QHBoxLayout(group);
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QWidget(group);
        panel->setObjectName(QStringLiteral("pnlInput%1").arg(firstInput + i));
        Inputs[i].number = firstInput + i;
        BuildInput(panel, Inputs[i], i + 1);
        groupLayout->addWidget(panel);
    }
    lblStream2 = Named(Bind(new TKLabel(this), DataBase::kStreamsId), "lblStream2", QStringLiteral("Stream count"));
    lblStream2->hide();
    lblStream2->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        // The display and the run-selector boxes follow a count of 0 to 3 alike.
        bool shown = doDefault;
        if (const std::optional<int> v = pagehost::StreamValue(value, shown))
            ShowStreams(*v + 1);
        pagehost::ShowStreamCount(value, doDefault);
    };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
}

void DiscreteInputPage::BuildInput(QWidget *panel, Input &input, int label)
{
    const InputPoints &points = kPoints[input.number - 1];
    const QString n = QString::number(input.number);
    const QByteArray suffix = QByteArray::number(input.number);
    auto *layout = new QVBoxLayout(panel);

    input.enable = Named(Bind(new TKCheckBox(panel), points.enable), ("chkDIEnable" + suffix).constData(),
                         QStringLiteral("Input %1 Enable").arg(label));
    input.enable->setText(QStringLiteral("Enable"));
    input.audit = Named(Bind(new TKCheckBox(panel), points.audit), ("DiscreteInputAudit" + suffix).constData(),
                        QStringLiteral("Input %1 Alarm").arg(label));
    input.audit->setText(QStringLiteral("Alarm"));
    auto *switches = new QHBoxLayout;
    switches->addWidget(input.enable);
    switches->addWidget(input.audit);
    layout->addLayout(switches);

    const QString nameCaption = QStringLiteral("Discrete Input %1 Name:").arg(label);
    input.name = Named(Bind(new TKLabeledEdit(panel), points.name), ("edDI" + suffix + "Name").constData(), nameCaption);
    input.name->EditLabel()->setText(nameCaption);
    input.name->setMaxLength(6);
    layout->addWidget(input.name->EditLabel());
    layout->addWidget(input.name);

    input.polarityGroup = new QGroupBox(QStringLiteral("Polarity"), panel);
    input.polarityGroup->setObjectName(QStringLiteral("grpPolarity") + n);
    auto *polarity = new QHBoxLayout(input.polarityGroup);
    input.polarityOn = Named(Bind(new TKRadioButton(input.polarityGroup), points.polarity),
                             ("PolarityOn" + suffix).constData(), QStringLiteral("Input %1 Active On").arg(label));
    input.polarityOn->setText(QStringLiteral("Active On"));
    input.polarityOff = Named(Bind(new TKRadioButton(input.polarityGroup), points.polarity),
                              ("PolarityOff" + suffix).constData(), QStringLiteral("Input %1 Active Off").arg(label));
    input.polarityOff->setText(QStringLiteral("Active Off"));
    input.polarityOff->TrueValue = QStringLiteral("False");
    polarity->addWidget(input.polarityOn);
    polarity->addWidget(input.polarityOff);
    layout->addWidget(input.polarityGroup);

    // Four streams give twenty boxes: where the window is too low for them they scroll inside
    // their group, so that the input's other settings stay in view.
    input.runSelectorGroup = new QGroupBox(QStringLiteral("Run Selector"), panel);
    input.runSelectorGroup->setObjectName(QStringLiteral("grpRunSelector") + n);
    auto *frame = new QVBoxLayout(input.runSelectorGroup);
    frame->setContentsMargins(4, 4, 4, 4);
    input.runSelectorList = new FittingScrollArea(input.runSelectorGroup);
    input.runSelectorList->setObjectName(QStringLiteral("scrRunSelector") + n);
    input.runSelectorList->setFrameShape(QFrame::NoFrame);
    input.runSelectorList->setWidgetResizable(true);
    input.runSelectorList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(input.runSelectorList);
    auto *runs = new QVBoxLayout(list);
    runs->setContentsMargins(0, 0, 0, 0);
    runs->setSpacing(2);
    for (int s = 0; s < 4; ++s)
        for (int r = 0; r < 5; ++r) {
            const QString caption = QStringLiteral("Stream %1 %2 Reading").arg(s + 1).arg(QString::fromLatin1(kRuns[r].caption));
            const QByteArray name = QByteArray(kRuns[r].prefix) + QByteArray::number(s + 1) + "_" + suffix;
            auto *box = Named(Bind(new TKCheckBox32(list), points.triggers), name.constData(),
                              QStringLiteral("Input %1 %2").arg(label).arg(caption));
            box->setText(caption);
            box->WatchBitNumber = static_cast<TBitNum>(bnBit0 + 6 * s + kRuns[r].offset);
            input.runSelector[5 * s + r] = box;
            runs->addWidget(box);
        }
    runs->addStretch();
    input.runSelectorList->setWidget(list);
    // The boxes sit on the group's own background, like every other group's.
    list->setAutoFillBackground(false);
    input.runSelectorList->viewport()->setAutoFillBackground(false);
    frame->addWidget(input.runSelectorList);
    layout->addWidget(input.runSelectorGroup);

    input.actionsGroup = new QGroupBox(QStringLiteral("Actions"), panel);
    input.actionsGroup->setObjectName(QStringLiteral("grpActions") + n);
    auto *actions = new QGridLayout(input.actionsGroup);
    actions->setVerticalSpacing(2);  // rows as close as the run selector's, which gets the room
    for (int k = 0; k < 14; ++k) {
        const bool relay = k < 6;
        const int number = relay ? k + 1 : k - 5;
        const QString caption = QStringLiteral("%1 %2").arg(relay ? QStringLiteral("Relay") : QStringLiteral("Solenoid")).arg(number);
        const QByteArray name = QByteArray(relay ? "chkDIAR" : "chkDIAS") + QByteArray::number(number) + "_" + suffix;
        auto *box = Named(Bind(new TKCheckBox(input.actionsGroup), points.actions), name.constData(),
                          QStringLiteral("Input %1 %2").arg(label).arg(caption));
        box->setText(caption);
        box->WatchBitNumber = static_cast<TBitNum>(bnBit0 + (relay ? k : k + 2));
        input.actions[k] = box;
        actions->addWidget(box, relay ? k : k - 6, relay ? 0 : 1);
    }
    layout->addWidget(input.actionsGroup);
    layout->addStretch();

    // Enable and Alarm: written at once while the page's scan page is current.
    for (TKCheckBox *box : {input.enable, input.audit})
        connect(box, &KBitCheckBox::Click, this, [this, box] {
            if (CurrentScanPage() == scanPage_)
                WriteSinglePoint(static_cast<int16_t>(box->DbId), box->isChecked() ? "True" : "False");
        });
    // Polarity: written when a button becomes selected, once the page has been shown.
    for (TKRadioButton *button : {input.polarityOn, input.polarityOff})
        connect(button, &TKRadioButton::Click, this, [this, button] {
            if (!loading_ && CurrentScanPage() == scanPage_)
                WriteSinglePoint(static_cast<int16_t>(button->DbId), button->TrueValue == QLatin1String("True") ? "True" : "False");
        });
    // Bit boxes write their own bit as an order to set or clear it.
    auto bitWrite = [this](KBitCheckBox *box, int maskBits, bool commandSide) {
        if (loading_ || CurrentScanPage() != scanPage_)
            return;
        Guard("Input write", [box, maskBits, commandSide] {
            const std::string text = BitText(box->WatchBitNumber - bnBit0, box->isChecked(), maskBits);
            if (commandSide)
                DataBase::Instance()->SetPointText(box->DbId, text);
            else
                static_cast<IDatabaseGlue *>(DataBase::Instance())->PutText(box->DbId, text);
            WriteSinglePoint(static_cast<int16_t>(box->DbId), nullptr);
        });
    };
    for (TKCheckBox32 *box : input.runSelector)
        connect(box, &KBitCheckBox::Click, this,
                [bitWrite, box, this] { bitWrite(box, 32, triggerSet_ == TriggerSet::Command); });
    for (TKCheckBox *box : input.actions)
        connect(box, &KBitCheckBox::Click, this, [bitWrite, box] { bitWrite(box, 16, false); });

    // An enabled input's settings are locked; the lock follows the Enable value as reported.
    const int index = label - 1;
    input.enable->OnDBPointValueChanged = [this, index](QObject *, const char *value, bool &) {
        Lock(Inputs[index], QString::fromUtf8(value) == Inputs[index].enable->TrueValue);
    };
}

void DiscreteInputPage::Lock(const Input &input, bool locked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{input.polarityGroup, input.runSelectorGroup, input.actionsGroup, input.audit})
        w->setEnabled(!locked);
    // Disabled, the locked controls are drawn grey by the platform, as every control of the
    // page is in read-only mode; no colour of their own keeps them looking editable.
}

void DiscreteInputPage::ShowStreams(int streams)
{
    for (Input &input : Inputs) {
        for (int s = 0; s < 4; ++s)
            for (int r = 0; r < 5; ++r)
                input.runSelector[5 * s + r]->setVisible(s < streams);
        input.runSelectorList->updateGeometry();  // it asks for the height of the boxes shown
    }
}

void DiscreteInputPage::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    for (const Input &input : Inputs) {
        const InputPoints &p = kPoints[input.number - 1];
        for (TDbId id : {p.name, p.enable, p.audit, p.polarity, p.triggers, p.actions})
            scan.AddPoint(id);
    }
    scan.AddPoint(DataBase::kStreamsId);
    scan.SetPage(scanPage_, false, true);
    loading_ = false;
    ShowEntryWarning(pageName_);
}

TfraIO::TfraIO(QWidget *owner)
    : DiscreteInputPage(owner, "fraIO", QStringLiteral("Inputs-DRY"), kScanPage,
                        QStringLiteral("Discrete Inputs (DRY CONTACT) #1 to #4"), 1, TriggerSet::Command)
{
}

TfrmInput2::TfrmInput2(QWidget *owner)
    : DiscreteInputPage(owner, "frmInput2", QStringLiteral("Inputs-WET"), kScanPage,
                        QStringLiteral("Discrete Inputs (WET CONTACT) #1 to #4"), 5, TriggerSet::Control)
{
}
