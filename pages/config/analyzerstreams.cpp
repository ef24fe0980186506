/*
 * Builds the page that edits the settings of each stream: an outer tab per stream, an inner tab
 * per analysis set, and below them a gain calculator. Nearly every control is bound to a database
 * point, so values travel through the binding, while the handlers here cover function lists,
 * stream count and run requests. The frames exist from construction, but the controls of the
 * analysis sets are made later, when the page is first shown or activated. Activation then fills
 * the shared source list and registers the points to scan. Attaching function sources before the
 * sets are built would fail, because the lists would not exist yet.
 */
#include "pages/config/analyzerstreams.h"

#include <QAbstractListModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "database/analogoutput.h"
#include "database/database.h"
#include "pages/common/lampicons.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/tabsheets.h"

using namespace configpage;
using streams::Field;

namespace {

// The analog-output source list as the function lists show it: item i is source list
// entry i (its description, with the source's point id as the item's data). Filled once,
// at the page's first activation, and shared by all 40 function lists.
class SourceListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void Fill()
    {
        // The reset brackets tell attached lists that every row changed. A reset also drops a
        // combo box's current choice, which is why the first activation fills the model before
        // handing it to the lists.
        beginResetModel();
        entries_.clear();
        const AnalogOutputCollection &sources = *AnalogOutputCollection::Instance();
        for (int i = 0; i < sources.Count(); ++i) {
            const ANALOGOUTPUT_INFO *entry = sources.At(i);
            entries_.push_back({QString::fromStdString(entry->description), entry->pointId});
        }
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: a valid parent means some row is being asked for children, and it has
        // none.
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Entry &entry = entries_[static_cast<size_t>(index.row())];
        // An editable combo box reads its text through EditRole and a plain one through
        // DisplayRole, so both must give the description.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entry.description;
        if (role == Qt::UserRole)
            return int(entry.pointId);
        return {};
    }

private:
    // A copy of what the lists need, so painting a list does not go back to the source collection
    // after Fill.
    struct Entry {
        QString description;
        uint16_t pointId;
    };
    std::vector<Entry> entries_;
};

// Selects the branch of MakeControl that creates the control. Mask is the exception: MakeControl
// creates nothing for it, since a mask is a row of boxes made by BuildMask.
enum class Kind { Check, LabeledEdit, Edit, Days, Channel, Function, StreamUsed, Mask };
struct FieldDef {
    Kind kind;
    const char *caption;  // the control's caption or accessible name
};
// Indexed by Field, so the entries must stand in the order of that enumeration. A missing entry at
// the end would still compile and become a Check with a null caption. Captions repeat, as
// "Enabled" does for both analog outputs, so object names come from streams::FieldName instead.
const FieldDef kFields[streams::FieldCount] = {
    {Kind::Check, "Time"},
    {Kind::LabeledEdit, "Name"},
    {Kind::LabeledEdit, "Consecutive Runs"},
    {Kind::LabeledEdit, "Runs to Average"},
    {Kind::LabeledEdit, "Cal. Gas Concentration"},
    {Kind::Days, "Day Of Week"},
    {Kind::Edit, "Hour"},
    {Kind::Edit, "Minute"},
    {Kind::Mask, "Switching"},
    {Kind::Check, "Enabled"},
    {Kind::Function, "Function"},
    {Kind::Channel, "Channel"},
    {Kind::Check, "Enabled"},
    {Kind::Function, "Function"},
    {Kind::Channel, "Channel"},
    {Kind::Check, "High Alarm Enable"},
    {Kind::Edit, "High Alarm Limit"},
    {Kind::Check, "%Deviation Enable"},
    {Kind::Edit, "%Deviation Limit"},
    {Kind::Check, "High High Alarm Enable"},
    {Kind::Edit, "High High Alarm Level"},
    {Kind::Mask, "High Alarm Actions"},
    {Kind::Mask, "High High Alarm Actions"},
    {Kind::Mask, "%Deviation Actions"},
    {Kind::LabeledEdit, "Sample Delay"},
    {Kind::LabeledEdit, "Sample Interval"},
    {Kind::LabeledEdit, "TSC(mV)"},
    {Kind::StreamUsed, "Stream Gain Used:"},
    {Kind::Edit, "High High Alarm Duration"},
    {Kind::Check, "Lock Stream Alarm Enable"},
    {Kind::Edit, "Lock Stream Alarm Level"},
    {Kind::Mask, "Lock Stream Alarm Actions"},
};

QString Caption(Field field)
{
    return QString::fromLatin1(kFields[field].caption);
}

void ApplyCheck(TKEdit *edit, const streams::InputCheck &check)
{
    // The limits are set before range checking is switched on. A check without a range leaves the
    // edit's range settings alone, and a maxLength of 0 or less leaves its length limit as it was.
    edit->SetDataType(check.type);
    if (check.range) {
        edit->RangeLow = check.low;
        edit->RangeHigh = check.high;
        edit->SetRangeEdit(true);
    }
    if (check.maxLength > 0)
        edit->setMaxLength(check.maxLength);
}

// A list without a choice until the analyzer reports one: nothing is posted for it.
void ShareModel(TKComboBox *list, QAbstractItemModel *model)
{
    // Setting a model makes a combo box select its first enabled entry by itself. The -1 undoes
    // that, otherwise the list would show a value nobody chose.
    list->setModel(model);
    list->setCurrentIndex(-1);
}

// The highlight of the tab on display.
const QColor kHighlight(0, 0, 160);

void HighlightCurrent(QTabWidget *tabs)
{
    // An invalid QColor gives a tab its normal palette colour back, so the previously highlighted
    // tab needs no separate bookkeeping.
    QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabTextColor(i, i == tabs->currentIndex() ? kHighlight : QColor());
}

void FollowHighlight(QTabWidget *tabs)
{
    // The tab that is current already gets its colour here, because its change signal went out
    // before the connection existed. Call this after the tabs have been added.
    HighlightCurrent(tabs);
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs] { HighlightCurrent(tabs); });
}

// A function list follows its point: the value is the point id of the source the analog
// output transmits. A value that names no source (or is no number) selects nothing, so
// the list shows no wrong source and posts nothing.
void FollowFunction(TKComboBox *list, const char *value, bool &doDefault)
{
    doDefault = false;
    const std::optional<int> id = pagehost::IntValue(value);
    // Before the sources are attached the list has no rows, so even a known source, say entry 7,
    // fails the test against a count of 0 and gives -1. Selecting by code does not emit activated,
    // so following a value never posts it back.
    const int index = id ? AnalogOutputCollection::Instance()->IndexOfPoint(*id) : -1;
    list->setCurrentIndex(index < list->count() ? index : -1);
}

// The new gain factor of the calculator: gas x gain / reading with two decimals; "0" for
// an empty input, a text that is not (yet) a number, a zero reading or a result that is
// not finite.
QString NewGainText(const QString &gas, const QString &reading, const QString &gain)
{
    // With gas 10, reading 8 and gain 2 the result is 10 x 2 / 8, shown as "2.50". The zero
    // reading is refused before the division.
    double g = 0, r = 0, k = 0;
    if (!platform::TryStrToFloat(gas, g) || !platform::TryStrToFloat(reading, r) ||
        !platform::TryStrToFloat(gain, k) || r == 0)
        return QStringLiteral("0");
    const double value = g * k / r;
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 2);
    // A tiny negative result such as -0.001 rounds to "-0.00"; dropping the first character leaves
    // "0.00".
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return text;
}

} // namespace

// ---- analysis set ----------------------------------------------------------------------

TfraAnaSetDefn::TfraAnaSetDefn(int stream, int setIndex, const TfraAnaSetLists &lists, QWidget *parent)
    : QFrame(parent), stream_(stream), set_(setIndex), lists_(lists)
{
    // Only the identity of the frame is set here. The controls wait for Build, so methods that
    // reach into them, such as SetFunctionSources, must not run before it.
    setObjectName(QString::fromLatin1(streams::SetFrameName(setIndex)));
    setAccessibleName(streams::RequestCaption(setIndex, stream));
}

TKCheckBox *TfraAnaSetDefn::MaskBox(Field mask, int box) const
{
    // A negative number marks a field that is not a mask. Boxes count from 0: the first six are
    // the relays and the solenoids follow, as BuildMask stores them.
    const int n = streams::MaskNumber(mask);
    if (n < 0 || box < 0 || box >= streams::kMaskBoxes)
        return nullptr;
    return masks_[static_cast<size_t>(n)][static_cast<size_t>(box)];
}

TKComboBox *TfraAnaSetDefn::FunctionList(int row) const
{
    // Row 1 is the first override and any other value gives the second. The cast holds because
    // MakeControl stores a TKComboBox for both function fields.
    return static_cast<TKComboBox *>(controls_[row == 1 ? streams::AO1Function : streams::AO2Function]);
}

void TfraAnaSetDefn::AddScanPoints(ExpressScan &scan) const
{
    // The ids come from the point table and not from the controls, so this also works for a set
    // that has not been built. An id of 0 means that the set lacks the field, and it is skipped.
    for (int f = 0; f < streams::FieldCount; ++f)
        if (const TDbId id = streams::SetPoint(Field(f), set_, stream_))
            scan.AddPoint(id);
}

void TfraAnaSetDefn::SetFunctionSources(QAbstractItemModel *sources)
{
    // Changing the model clears the choice in both lists; the next reported value selects the
    // entry again.
    for (int row : {1, 2})
        ShareModel(FunctionList(row), sources);
}

void TfraAnaSetDefn::ChooseFunction(TKComboBox *list, int index)
{
    Guard("Function choice", [list, index] {
        DataBase *db = DataBase::Instance();
        // Nothing is posted without a database, for a list that has no point, or for a cleared
        // choice (-1).
        if (db && list->DbId > 0 && index != -1)
            db->SetPointText(list->DbId, std::to_string(index));
    });
}

// Creates the control for one field, binds it to the field's point and records it in controls_. A
// field without a point in this set yields null; Build uses that to leave out settings and alarms
// the set does not have.
QWidget *TfraAnaSetDefn::MakeControl(Field field, QWidget *parent)
{
    const TDbId id = streams::SetPoint(field, set_, stream_);
    if (!id)
        return nullptr;
    const QString caption = Caption(field);
    const QByteArray name(streams::FieldName(field));
    QWidget *control = nullptr;
    switch (kFields[field].kind) {
    case Kind::Check: {
        auto *box = Named(Bind(new TKCheckBox(parent), id), name.constData(), caption);
        box->setText(caption);
        control = box;
        break;
    }
    case Kind::LabeledEdit: {
        auto *edit = Named(Bind(new TKLabeledEdit(parent), id), name.constData(), caption);
        edit->EditLabel()->setText(caption);
        // The check depends on the set as well as the field, so the same field can have other
        // limits in another set.
        ApplyCheck(edit, streams::CheckOf(field, set_));
        control = edit;
        break;
    }
    case Kind::Edit: {
        auto *edit = Named(Bind(new TKEdit(parent), id), name.constData(), caption);
        ApplyCheck(edit, streams::CheckOf(field, set_));
        control = edit;
        break;
    }
    case Kind::Days:
    case Kind::Channel:
    case Kind::StreamUsed: {
        auto *list = Named(Bind(new TKComboBox(parent), id), name.constData(), caption);
        const Kind kind = kFields[field].kind;
        // The models are shared by all sets, while each list keeps its own current index, so a
        // choice in one list does not move another.
        ShareModel(list, kind == Kind::Days      ? lists_.days
                         : kind == Kind::Channel ? lists_.channels
                                                 : lists_.streamsUsed);
        control = list;
        break;
    }
    case Kind::Function: {
        auto *list = Named(Bind(new TKComboBox(parent), id), name.constData(), caption);
        // The width follows the 18 characters set below and not the longest description, so long
        // source names do not stretch the page. The list is also still empty when it is laid out.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(18);
        list->OnDBPointValueChanged = [list](QObject *, const char *value, bool &doDefault) {
            FollowFunction(list, value, doDefault);
        };
        // Only the user's choice sets the point, never a change made by code.
        connect(list, &QComboBox::activated, this, [this, list](int index) { ChooseFunction(list, index); });
        if (streams::FunctionListEditable(set_, stream_)) {
            list->setEditable(true);
            // Typed text is a way to pick an entry and must not add one to the list.
            list->setInsertPolicy(QComboBox::NoInsert);
            // Typed text chooses the entry it names; text that names none chooses nothing
            // (and so posts nothing).
            connect(list->lineEdit(), &QLineEdit::editingFinished, this, [this, list] {
                // The text is read first because selecting index -1 clears the edit field, and the
                // text is needed afterwards to put it back.
                const QString typed = list->currentText();
                // This match takes the whole text but ignores case, so "flow" finds an entry named
                // "FLOW" while "flo" does not.
                const int match = list->findText(typed, Qt::MatchFixedString);
                // editingFinished also fires when the field merely loses focus. Without this test,
                // leaving the list untouched would post its value again.
                if (match == list->currentIndex())
                    return;
                list->setCurrentIndex(match);
                if (match < 0)
                    list->setEditText(typed);
                else
                    ChooseFunction(list, match);
            });
        }
        control = list;
        break;
    }
    case Kind::Mask:
        break;
    }
    // Recorded by field so that FunctionList and Build can find the control later. An absent field
    // returned earlier and never gets here.
    controls_[field] = control;
    return control;
}

// Creates the action boxes of one mask. They are all bound to the same point, and each watches a
// single bit of it. With captions the boxes fill two rows and carry numbers; without them they
// form one row under headings that the caller provides.
void TfraAnaSetDefn::BuildMask(Field mask, QWidget *parent, QGridLayout *grid, int row, int column, bool captions)
{
    const TDbId id = streams::SetPoint(mask, set_, stream_);
    if (!id)
        return;
    const QString caption = Caption(mask);
    auto &boxes = masks_[static_cast<size_t>(streams::MaskNumber(mask))];
    for (int k = 0; k < streams::kMaskBoxes; ++k) {
        // Relays and solenoids are each numbered from 1: k = 5 gives relay 6 and k = 6 gives
        // solenoid 1. The names end in R6 and S1 accordingly.
        const bool relay = k < 6;
        const int n = relay ? k + 1 : k - 5;
        const QString name = QStringLiteral("%1%2%3").arg(QLatin1String(streams::FieldName(mask)))
                                 .arg(relay ? QLatin1Char('R') : QLatin1Char('S'))
                                 .arg(n);
        auto *box = Named(Bind(new TKCheckBox(parent), id), name.toLatin1().constData(),
                          QStringLiteral("%1 %2 %3").arg(caption, relay ? QStringLiteral("Relay") : QStringLiteral("Solenoid")).arg(n));
        // The bit is looked up with MaskBit, since the position of a box need not be its bit
        // number. The sum relies on the TBitNum values following bnBit0 without gaps.
        box->WatchBitNumber = TBitNum(bnBit0 + streams::MaskBit(k));
        if (captions)
            box->setText(QString::number(n));
        boxes[static_cast<size_t>(k)] = box;
        // For k = 7 the captioned form uses the second row at column + 1, and the single-row form
        // uses column + 7.
        if (captions)
            grid->addWidget(box, row + (relay ? 0 : 1), column + (relay ? k : k - 6));
        else
            grid->addWidget(box, row, column + k, Qt::AlignHCenter);
    }
    // A mask has no single control, so its containing widget stands in for it. Several alarm masks
    // share one container, so use MaskBox to reach a particular box.
    controls_[mask] = parent;
}

void TfraAnaSetDefn::Build()
{
    // A repeated call must stop here, or the frame would get a second set of controls bound to the
    // same points.
    if (Built())
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // Request button and the run, timing and gas settings, three labelled columns.
    auto *settings = new QWidget(this);
    auto *grid = new QGridLayout(settings);
    grid->setContentsMargins(0, 0, 0, 0);
    // The click is connected by the page after Build returns, because the request needs the page's
    // dialogs and connection check.
    btnRequest = Named(new TKAdvToolButton(settings), "btnRequest", streams::RequestCaption(set_, stream_));
    btnRequest->setText(streams::RequestCaption(set_, stream_));
    btnRequest->setToolTip(streams::RequestHint(set_, stream_));
    btnRequest->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid->addWidget(btnRequest, 0, 0, 1, 2, Qt::AlignLeft);
    // Each inner list is one column on screen, read from top to bottom. A field the set does not
    // have leaves its cell empty and the others do not move up.
    const Field columns[3][3] = {{streams::Name, streams::ConsecRuns, streams::Time},
                                 {streams::SampleDelay, streams::SampleInterval, streams::KFactor},
                                 {streams::RunsToAvg, streams::CalGasConc, streams::StreamCalUsed}};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            const Field field = columns[c][r];
            QWidget *control = MakeControl(field, settings);
            if (!control)
                continue;
            // Row 0 holds the button, and each column takes three grid columns for label, control
            // and unit. SampleInterval, at c = 1 and r = 1, has its label in row 2, column 3, its
            // edit in column 4 and the "s" in column 5.
            const int row = r + 1, column = 3 * c;
            // A labelled edit's label goes into its own grid cell so that the edits line up. A
            // check box carries its caption itself and therefore spans both cells.
            if (auto *edit = qobject_cast<TKLabeledEdit *>(control)) {
                grid->addWidget(edit->EditLabel(), row, column);
                grid->addWidget(edit, row, column + 1);
            } else if (field == streams::StreamCalUsed) {
                // Two functions share the name: the local Caption gives the text of a field, and
                // configpage::Caption makes the label for a control.
                grid->addWidget(configpage::Caption(Caption(field), control, settings), row, column);
                grid->addWidget(control, row, column + 1);
            } else {
                grid->addWidget(control, row, column, 1, 2);
            }
            if (field == streams::SampleDelay || field == streams::SampleInterval)
                grid->addWidget(new QLabel(QStringLiteral("s"), settings), row, column + 2);
        }
    }
    if (auto *kFactor = controls_[streams::KFactor])
        kFactor->setToolTip(QStringLiteral("Tape Saturation Cutoff "));
    auto *top = new QHBoxLayout;
    top->addWidget(settings);

    auto *frequency = new QGroupBox(QStringLiteral("Frequency"), this);
    auto *frequencyGrid = new QGridLayout(frequency);
    // These three are used without a null test, so every set must have points for day, hour and
    // minute. They are created before their labels because a label is made for an existing
    // control.
    QWidget *days = MakeControl(streams::Days, frequency);
    QWidget *hours = MakeControl(streams::Hours, frequency);
    QWidget *minute = MakeControl(streams::Minute, frequency);
    frequencyGrid->addWidget(configpage::Caption(Caption(streams::Days), days, frequency), 0, 0);
    frequencyGrid->addWidget(days, 0, 1, 1, 3);
    frequencyGrid->addWidget(hours, 1, 1);
    frequencyGrid->addWidget(new QLabel(QStringLiteral("o'clock"), frequency), 1, 2);
    frequencyGrid->addWidget(configpage::Caption(Caption(streams::Minute), minute, frequency), 2, 0);
    frequencyGrid->addWidget(minute, 2, 1);
    hours->setMaximumWidth(48);
    minute->setMaximumWidth(48);
    top->addWidget(frequency, 0, Qt::AlignTop);
    top->addStretch();
    layout->addLayout(top);

    // Switching and the analog output override side by side.
    auto *middle = new QHBoxLayout;

    auto *switching = new QGroupBox(QStringLiteral("Switching"), this);
    auto *switchingGrid = new QGridLayout(switching);
    switchingGrid->addWidget(new QLabel(QStringLiteral("Relays"), switching), 0, 0);
    switchingGrid->addWidget(new QLabel(QStringLiteral("Solenoids"), switching), 1, 0);
    // Starting at row 0, column 1 puts the relay boxes beside the first label and the solenoid
    // boxes beside the second.
    BuildMask(streams::SwitchingMask, switching, switchingGrid, 0, 1, true);
    middle->addWidget(switching);

    // Analog output override: two rows of enable, function and channel.
    auto *override = new QGroupBox(QStringLiteral("Analog Output Override"), this);
    auto *overrideGrid = new QGridLayout(override);
    const Field rows[2][3] = {{streams::AO1Enable, streams::AO1Function, streams::AO1Channel},
                              {streams::AO2Enable, streams::AO2Function, streams::AO2Channel}};
    for (int r = 0; r < 2; ++r) {
        const QString number = QString::number(r + 1);
        overrideGrid->addWidget(new QLabel(number, override), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            QWidget *control = MakeControl(rows[r][c], override);
            // Both rows use the same captions, so the number is added for screen readers: "Analog
            // Output Override 2 Channel".
            control->setAccessibleName(QStringLiteral("Analog Output Override %1 %2").arg(number, Caption(rows[r][c])));
            overrideGrid->addWidget(control, r + 1, c + 1);
            // The headings are made once, from the first row. Column 0 needs none because its
            // check box shows its own caption.
            if (r == 0 && c > 0)
                overrideGrid->addWidget(configpage::Caption(Caption(rows[r][c]), control, override), 0, c + 1);
        }
    }
    overrideGrid->setColumnStretch(2, 1);
    middle->addWidget(override, 1);
    layout->addLayout(middle);

    // Alarms: enable, limit and the relay and solenoid actions of each alarm.
    auto *alarms = new QGroupBox(QStringLiteral("Alarms"), this);
    auto *alarmGrid = new QGridLayout(alarms);
    alarmGrid->setHorizontalSpacing(4);
    alarmGrid->setVerticalSpacing(2);
    // Columns 0 to 2 hold the enable box, the limit and a short text. The headings and BuildMask
    // must both start at this column, or the boxes would stand under the wrong relay or solenoid.
    constexpr int kBoxColumn = 3;
    alarmGrid->addWidget(new QLabel(QStringLiteral("Actions:"), alarms), 0, kBoxColumn - 1, Qt::AlignRight);
    for (int k = 0; k < streams::kMaskBoxes; ++k)
        alarmGrid->addWidget(new QLabel(k < 6 ? QStringLiteral("R%1").arg(k + 1) : QStringLiteral("S%1").arg(k - 5), alarms),
                             0, kBoxColumn + k, Qt::AlignHCenter);
    struct AlarmRow {
        Field enable, limit, mask;
    };
    const AlarmRow alarmRows[] = {{streams::DevEnable, streams::DevLimit, streams::DevMask},
                                  {streams::Alarm1Enable, streams::Alarm1Limit, streams::Alarm1Mask},
                                  {streams::PAAEnable, streams::PAALimit, streams::PAAMask},
                                  {streams::LockEnable, streams::LockLimit, streams::LockMask}};
    // Row 0 is the heading. The row advances only for alarms that exist, so a missing alarm leaves
    // no gap. With all four present they take rows 1, 2, 3 and 5.
    int row = 1;
    for (const AlarmRow &a : alarmRows) {
        QWidget *enable = MakeControl(a.enable, alarms);
        if (!enable)
            continue;  // the set has no such alarm
        QWidget *limit = MakeControl(a.limit, alarms);
        limit->setMaximumWidth(72);
        alarmGrid->addWidget(enable, row, 0);
        alarmGrid->addWidget(limit, row, 1);
        BuildMask(a.mask, alarms, alarmGrid, row, kBoxColumn, false);
        ++row;
        // The duration belongs to this alarm alone and takes a row of its own below it, which is
        // row 4 when no alarm is missing.
        if (a.enable == streams::PAAEnable) {
            QWidget *duration = MakeControl(streams::Duration, alarms);
            duration->setMaximumWidth(72);
            alarmGrid->addWidget(configpage::Caption(Caption(streams::Duration), duration, alarms), row, 0, Qt::AlignRight);
            alarmGrid->addWidget(duration, row, 1);
            alarmGrid->addWidget(new QLabel(QStringLiteral("(0-255) s"), alarms), row, 2);
            ++row;
        }
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(alarms);
    bottom->addStretch();
    layout->addLayout(bottom);
    layout->addStretch();
}

// ---- stream ----------------------------------------------------------------------------

TfraStream::TfraStream(int stream, const TfraAnaSetLists &lists, QWidget *parent) : QFrame(parent), stream_(stream)
{
    // Streams count from 0 in the code and from 1 in names and captions: stream 0 is "fraStream1".
    setObjectName(QStringLiteral("fraStream%1").arg(stream + 1));
    setAccessibleName(QStringLiteral("Stream %1").arg(stream + 1));
    // Must agree with the picture the tabs get below; afterwards Dispatch changes the record and
    // the icon together.
    tabImages_.fill(kTabImage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *settings = new QWidget(this);
    auto *row = new QHBoxLayout(settings);
    row->setContentsMargins(0, 0, 0, 0);
    // The member is passed by reference because the lambda creates the control and stores it
    // there. A trailing colon stays in the visible label but is cut from the accessible name, so
    // "Analysis Units:" is announced as "Analysis Units".
    auto edit = [&](TKLabeledEdit *&member, const char *name, const QString &caption, TDbId id, bool number) {
        member = Named(Bind(new TKLabeledEdit(settings), id), name, caption.chopped(caption.endsWith(QLatin1Char(':')) ? 1 : 0));
        member->EditLabel()->setText(caption);
        if (number)
            ApplyCheck(member, streams::FloatCheck());
        row->addWidget(member->EditLabel());
        row->addWidget(member);
    };
    edit(ledZeroOffset, "ledZeroOffset", QStringLiteral("Zero Offset"), streams::ZeroPoint(stream), true);
    edit(ledGainFactor, "ledGainFactor", QStringLiteral("Gain Factor"), streams::GainPoint(stream), true);
    edit(glAnalysisUnit, "glAnalysisUnit", QStringLiteral("Analysis Units:"), streams::UnitsPoint(stream), false);
    row->addStretch();
    layout->addWidget(settings);

    PageControlAnaSetDefns = new QTabWidget(this);
    PageControlAnaSetDefns->setObjectName(QStringLiteral("PageControlAnaSetDefns"));
    PageControlAnaSetDefns->setAccessibleName(QStringLiteral("Stream %1 analysis sets").arg(stream + 1));
    const QPixmap picture = ImageListTabs()[kTabImage];
    for (int s = 0; s < streams::kSets; ++s) {
        // The frame is still empty here but already serves as the tab's page, so BuildSets can
        // fill it later without touching the tabs.
        sets_[static_cast<size_t>(s)] = new TfraAnaSetDefn(stream, s, lists, PageControlAnaSetDefns);
        const int tab = PageControlAnaSetDefns->addTab(sets_[static_cast<size_t>(s)], picture, streams::TabCaption(s));
        // The frame already uses its object name for itself, so the name of the sheet is kept in a
        // property.
        PageControlAnaSetDefns->widget(tab)->setProperty("sheetName", QString::fromLatin1(streams::SetSheetName(s)));
    }
    FollowHighlight(PageControlAnaSetDefns);
    layout->addWidget(PageControlAnaSetDefns);
}

void TfraStream::AddScanPoints(ExpressScan &scan) const
{
    // Collects the stream's own points, then those of its sets, then its request points. No
    // controls are needed for this, only the stream number.
    scan.AddPoint(streams::GainPoint(stream_));
    scan.AddPoint(streams::ZeroPoint(stream_));
    scan.AddPoint(streams::UnitsPoint(stream_));
    for (const TfraAnaSetDefn *set : sets_)
        set->AddScanPoints(scan);
    for (int r = 0; r < streams::kRequestPoints; ++r)
        scan.AddPoint(streams::RequestPoint(stream_, r));
}

void TfraStream::SetEditorsEnabled(bool enabled)
{
    // The set frames are disabled and not the tab widget, so the user can still switch tabs and
    // read the values. Controls built later inside a disabled frame are disabled too.
    for (TfraAnaSetDefn *set : sets_)
        set->setEnabled(enabled);
    for (QWidget *edit : {static_cast<QWidget *>(ledGainFactor), static_cast<QWidget *>(ledZeroOffset),
                          static_cast<QWidget *>(glAnalysisUnit)})
        edit->setEnabled(enabled);
}

std::array<QPixmap, 3> TfraStream::ImageListTabs()
{
    // The order is part of the tab message: 0 is red, 1 is green and 2 is grey.
    return {LampPicture(12, QColor(220, 0, 0)), LampPicture(12, QColor(0, 200, 0)), LampPicture(12, QColor(200, 200, 200))};
}

void TfraStream::Dispatch(platform::TMessage &message)
{
    if (message.Msg != platform::KM_SETTABIMAGE)
        return;
    // WParam is the tab and LParam the picture, both counted from 0: 1 and 0 turn the second tab
    // red. A value out of range is ignored and the tab keeps its picture.
    const auto tab = static_cast<int>(message.WParam);
    const auto image = static_cast<int>(message.LParam);
    const std::array<QPixmap, 3> images = ImageListTabs();
    if (tab < 0 || tab >= streams::kSets || image < 0 || image >= int(images.size()))
        return;
    tabImages_[static_cast<size_t>(tab)] = image;
    PageControlAnaSetDefns->setTabIcon(tab, images[static_cast<size_t>(image)]);
}

// ---- page ------------------------------------------------------------------------------

TfraAnalyzerStreams::TfraAnalyzerStreams(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraAnalyzerStreams"));
    setAccessibleName(QStringLiteral("Streams"));

    // Empty until the first activation. The member holds it by a more general type, and
    // FillFunctionLists casts it back, so nothing but a SourceListModel may be stored there.
    auto *sources = new SourceListModel(this);
    sources_ = sources;
    QStringList days = {QStringLiteral("Everyday"), QStringLiteral("Sunday"), QStringLiteral("Monday"),
                        QStringLiteral("Tuesday"), QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                        QStringLiteral("Friday"), QStringLiteral("Saturday")};
    QStringList channels, streamsUsed;
    for (int i = 1; i <= 6; ++i)
        channels << QStringLiteral("Analog Output #%1").arg(i);
    for (int i = 1; i <= streams::kStreams; ++i)
        streamsUsed << QStringLiteral("Stream #%1").arg(i);
    // Made once and shared by every set of every stream. The page is their parent, so they live as
    // long as the page does.
    const TfraAnaSetLists lists{new QStringListModel(days, this), new QStringListModel(channels, this),
                                new QStringListModel(streamsUsed, this)};

    PageControlStreams = new QTabWidget(this);
    PageControlStreams->setObjectName(QStringLiteral("PageControlStreams"));
    PageControlStreams->setAccessibleName(QStringLiteral("Streams"));
    const char *const sheetNames[streams::kStreams] = {"TabSheet9", "TabSheet10", "TabSheet3", "TabSheet4"};
    for (int s = 0; s < streams::kStreams; ++s) {
        auto *sheet = new QWidget(PageControlStreams);
        sheet->setObjectName(QString::fromLatin1(sheetNames[s]));
        auto *column = new QVBoxLayout(sheet);
        column->setContentsMargins(4, 4, 4, 4);
        auto *boxes = new QHBoxLayout;
        // These boxes belong to the stream as a whole and are created at once, unlike the controls
        // inside the sets. The stream number is added to the name, as in "chkCalCorrEnable1".
        auto box = [&](TKCheckBox *&member, const char *name, const char *caption, TDbId id) {
            member = Named(Bind(new TKCheckBox(sheet), id), QStringLiteral("%1%2").arg(QLatin1String(name)).arg(s + 1).toLatin1().constData(),
                           QString::fromLatin1(caption));
            member->setText(QString::fromLatin1(caption));
            boxes->addWidget(member);
        };
        box(chkCalCorrEnable[s], "chkCalCorrEnable", "Cal. Correction Enable", streams::CalCorrectionPoint(s));
        box(chkZeroCorrEnable[s], "chkZeroCorrEnable", "Zero Correction Enable", streams::ZeroCorrectionPoint(s));
        box(TimedAnalysisEnable[s], "TimedAnalysisEnable", "Timed Analysis Enable", streams::TimedAnalysisPoint(s));
        boxes->addStretch();
        column->addLayout(boxes);
        streams_[static_cast<size_t>(s)] = new TfraStream(s, lists, sheet);
        column->addWidget(streams_[static_cast<size_t>(s)]);
        PageControlStreams->addTab(sheet, QStringLiteral("Stream %1").arg(s + 1));
        // Kept in stream order because ShowStreamCount takes sheets out of the tabs and must still
        // be able to find them and know their position.
        sheets_[static_cast<size_t>(s)] = sheet;
    }
    FollowHighlight(PageControlStreams);

    // Never visible: the label is there to receive the stream count from its point, and its
    // handler adapts the tabs.
    lblStream2 = Named(Bind(new TKLabel(this), DataBase::kStreamsId), "lblStream2", QStringLiteral("Stream count"));
    lblStream2->hide();
    lblStream2->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        ShowStreamCount(value, doDefault);
    };

    // The calibration gain calculator: reads and writes no point.
    auto *calculator = new QGroupBox(QStringLiteral("Calibration Gain Calculator"), this);
    calculator->setObjectName(QStringLiteral("grpGainCalculator"));
    auto *calcLayout = new QGridLayout(calculator);
    auto calcEdit = [&](TKLabeledEdit *&member, const char *name, const QString &caption, const QString &start) {
        member = Named(new TKLabeledEdit(calculator), name, caption.chopped(1));
        member->EditLabel()->setText(caption);
        member->SetDataType(dtFloat);
        member->setText(start);
        member->setMaximumWidth(100);
        // Each call adds two items, a label and an edit, so the item count is also the next free
        // column: 0, 2, 4 and 6. Adding any other item to this layout before the last call would
        // shift the columns.
        const int column = calcLayout->count();
        calcLayout->addWidget(member->EditLabel(), 0, column);
        calcLayout->addWidget(member, 0, column + 1);
    };
    calcEdit(edtCalGas, "edtCalGas", QStringLiteral("Calibration Gas:"), QStringLiteral("0"));
    calcEdit(edtAnaReading, "edtAnaReading", QStringLiteral("Analyzer Reading:"), QStringLiteral("0"));
    calcEdit(edtCurrGainFactor, "edtCurrGainFactor", QStringLiteral("Current Gain Factor:"), QStringLiteral("0"));
    calcEdit(edtNewGainFactor, "edtNewGainFactor", QStringLiteral("New Gain Factor:"), QString());
    edtNewGainFactor->setReadOnly(true);
    // Connected after all four edits exist and have their starting texts, because CalculateGain
    // uses every one of them. The result edit is not connected, so writing it does not start
    // another calculation. It stays empty until an input changes.
    for (TKLabeledEdit *input : {edtCalGas, edtAnaReading, edtCurrGainFactor})
        connect(input, &QLineEdit::textChanged, this, [this] { CalculateGain(); });

    // The column count is one past the last used column, so an empty column takes the spare width
    // and the edits stay together on the left.
    calcLayout->setColumnStretch(calcLayout->columnCount(), 1);

    // Narrow top and bottom margins, so the page fits the window at its opening size below two
    // rows of tabs.
    const QMargins margins = calcLayout->contentsMargins();
    calcLayout->setContentsMargins(margins.left(), 2, margins.right(), 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margins.left(), 4, margins.right(), 4);
    layout->addWidget(PageControlStreams, 1);
    layout->addWidget(calculator);
}

// Called from both showEvent and ActivatePage, and whichever comes first does the work.
void TfraAnalyzerStreams::BuildSets()
{
    if (built_)
        return;
    // Set before the loop, so a call that arrives while the sets are being built returns at once.
    built_ = true;
    for (int s = 0; s < streams::kStreams; ++s) {
        for (int set = 0; set < streams::kSets; ++set) {
            TfraAnaSetDefn *frame = streams_[static_cast<size_t>(s)]->Set(set);
            frame->Build();
            // Build creates the button, so the connection must follow it. The stream and set
            // numbers are captured by value because the loop variables are gone when the click
            // comes.
            connect(frame->btnRequest, &QToolButton::clicked, this, [this, s, set] { RequestRun(s, set); });
            if (activated_)
                frame->SetFunctionSources(sources_);
            // Controls built now were not there when the database was announced. The remembered
            // message is sent again to this frame so that they learn of it as well.
            if (database_) {
                platform::TMessage message{platform::KM_REGISTERDATABASE, 0, database_, 0};
                platform::Broadcast(frame, message);
            }
        }
    }
}

void TfraAnalyzerStreams::Dispatch(platform::TMessage &message)
{
    // The value is only remembered, for sets that are built later; 0 means that no database is
    // registered at present.
    if (message.Msg == platform::KM_REGISTERDATABASE)
        database_ = message.LParam;
    else if (message.Msg == platform::KM_UNREGISTERDATABASE)
        database_ = 0;
}

void TfraAnalyzerStreams::showEvent(QShowEvent *event)
{
    // Built before the event is passed on, so the sets have their controls when the page appears.
    // On later showings this returns immediately.
    BuildSets();
    QFrame::showEvent(event);
}

bool TfraAnalyzerStreams::TabHighlighted(const QTabWidget *tabs, int index)
{
    // Reads back the colour that HighlightCurrent sets, so it reports what is actually displayed
    // and not merely which tab is current.
    return tabs->tabBar()->tabTextColor(index) == kHighlight;
}

void TfraAnalyzerStreams::FillFunctionLists()
{
    // Filled before it is attached, so the lists receive complete rows. The sets must already be
    // built.
    static_cast<SourceListModel *>(sources_)->Fill();
    for (TfraStream *stream : streams_)
        for (int s = 0; s < streams::kSets; ++s)
            stream->Set(s)->SetFunctionSources(sources_);
}

void TfraAnalyzerStreams::ActivatePage()
{
    // The order matters: the sets must exist before their function lists can be attached, and the
    // lists need their sources before the scan brings values to select.
    BuildSets();
    if (!activated_)
        FillFunctionLists();
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    // The scan list belongs to the database and not to this page, so earlier entries are removed
    // before this page adds its own. It is rebuilt at every activation.
    scan.Clear();
    for (const TfraStream *stream : streams_)
        stream->AddScanPoints(scan);
    for (int s = 0; s < streams::kStreams; ++s) {
        scan.AddPoint(streams::CalCorrectionPoint(s));
        scan.AddPoint(streams::ZeroCorrectionPoint(s));
    }
    scan.AddPoint(DataBase::kStreamsId);
    for (int s = 0; s < streams::kStreams; ++s)
        scan.AddPoint(streams::TimedAnalysisPoint(s));
    scan.SetPage(streams::kScanPage, false, true);
    // From here on ShowStreamCount accepts values, and later activations do not refill the source
    // list, which would clear the choices.
    activated_ = true;
}

void TfraAnalyzerStreams::SetEditorsEnabled(bool enabled)
{
    for (TfraStream *stream : streams_)
        stream->SetEditorsEnabled(enabled);
}

void TfraAnalyzerStreams::ShowStreamCount(const char *value, bool &doDefault)
{
    if (!activated_)
        return;  // ignored until the page was shown; its first read brings the value again
    pagehost::ShowStreamCount(value, doDefault);
    // A value that gives no stream number leaves the tabs as they are.
    const std::optional<int> v = pagehost::StreamValue(value, doDefault);
    if (!v)
        return;
    // The streams the analyzer does not have are taken out of the tabs, out of reach of
    // every key and of screen readers too.
    std::vector<platform::TabSheet> sheets;
    // The full list is passed every time, including sheets now out of the tabs, so a stream can
    // return to its place when the value rises. The captions repeat those given at construction.
    for (int s = 0; s < streams::kStreams; ++s)
        sheets.push_back({sheets_[static_cast<size_t>(s)], QStringLiteral("Stream %1").arg(s + 1)});
    platform::ShowSheets(PageControlStreams, sheets, [this, count = *v](const QWidget *sheet) {
        // Position counts from 0 and the comparison includes the value itself: 0 keeps the first
        // sheet, and 2 keeps the first three.
        return std::find(sheets_.begin(), sheets_.end(), sheet) - sheets_.begin() <= count;
    });
}

void TfraAnalyzerStreams::RequestRun(int stream, int setIndex)
{
    // The connection is checked first, so nobody is asked to confirm a run that cannot be sent.
    // The numbers are captured by value, and the guard covers the dialogs as well as the command.
    Guard("Run request", [stream, setIndex] {
        platform::DialogService &dialogs = platform::Dialogs();
        // Off line the request could not reach the analyzer: say so rather than queue it.
        if (!configpage::Host().Connected()) {
            dialogs.MessageDlg(QStringLiteral("No analyzer is connected. Log on before requesting a run."),
                               platform::MsgDlgType::Information, platform::mbOK);
            return;
        }
        // The warning text depends on the set. Any answer other than Yes ends here and sends
        // nothing.
        if (dialogs.MessageDlg(streams::RequestWarning(setIndex), platform::MsgDlgType::Warning, platform::mbYesNo, 0) !=
            platform::mrYes)
            return;
        // Every set uses the same command; the request point, passed as text, tells which run is
        // meant. SetRequestPoint takes the set before the stream, the reverse of this method's own
        // parameters.
        MyActiveObjectEngine::Instance().RunCommand(cmdname::Calibrate,
                                                    std::to_string(streams::SetRequestPoint(setIndex, stream)));
    });
}

void TfraAnalyzerStreams::CalculateGain()
{
    // Runs at every change of an input, so a half-typed number briefly shows "0". The result is
    // for reading only; the user enters it as the gain factor of a stream.
    edtNewGainFactor->setText(NewGainText(edtCalGas->text(), edtAnaReading->text(), edtCurrGainFactor->text()));
}
