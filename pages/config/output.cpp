/*
 * Builds the controls for fourteen digital and six analog outputs, binds them to database points,
 * and lists those points for the scan whenever the page is activated. The constructor wires
 * everything once; after that, values arrive through the bound controls, with callbacks for the
 * latch lamps, the parameter lists and the hidden stream count. The parameter lists are filled
 * from AnalogOutputCollection at the first activation, keeping the source each one names. The id
 * table and formulas at the top serve both the constructor and ActivatePage, so what is shown and
 * what is scanned stay in step.
 */
#include "pages/config/output.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/commandnames.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Kradiobutton.h"
#include "database/analogoutput.h"
#include "database/database.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/dialogs.h"

using namespace configpage;

namespace {

// The point ids of one digital output. Its row in kDigital is also its index in Digital.
struct DigitalPoints {
    TDbId name, failSafe, latchEnable, latchState;
};

// Rows 0 to 5 are the relays and rows 6 to 13 the solenoids; first and count in the constructor
// depend on this split.
const DigitalPoints kDigital[14] = {
    {247, 248, 292, 410},   {249, 250, 293, 411},   {251, 252, 294, 412},   {253, 254, 295, 413},
    {955, 956, 296, 414},   {957, 958, 297, 415},   {255, 256, 1043, 1129}, {257, 258, 1044, 1130},
    {259, 260, 1045, 1131}, {261, 262, 1046, 1132}, {963, 964, 1047, 1133}, {965, 966, 1048, 1134},
    {967, 968, 1049, 1135}, {969, 970, 1050, 1136},
};

// In these four functions n runs from 1 to 6. Range, minimum and parameter lie side by side in
// steps of three: output 1 has 1245, 1246 and 1247, and output 2 starts at 1248. The descriptions
// have a run of their own from 1197.
TDbId AnalogDescription(int n) { return static_cast<TDbId>(1196 + n); }
TDbId AnalogRange(int n) { return static_cast<TDbId>(1242 + 3 * n); }
TDbId AnalogMinimum(int n) { return static_cast<TDbId>(1243 + 3 * n); }
TDbId AnalogParameter(int n) { return static_cast<TDbId>(1244 + 3 * n); }

QPixmap Lamp(const QColor &fill)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it must be filled before painting; the transparent
    // fill also lets the background show around the circle.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(fill);
    painter.drawEllipse(1, 1, 13, 13);
    return pixmap;
}

// A dynamic property that records on each lamp which icon it shows. The latch callback writes it,
// and both that callback and IconIndex read it.
const char *kIconProperty = "iconIndex";

} // namespace

TfraOutput::TfraOutput(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraOutput"));
    setAccessibleName(QStringLiteral("Outputs"));
    // The order matters: kLatchedIcon is 2, the red lamp, and kNotLatchedIcon is 3, the grey one.
    imlAlarms = {Lamp(Qt::green), Lamp(Qt::yellow), Lamp(QColor(220, 0, 0)), Lamp(QColor(200, 200, 200))};

    auto *digital = new QGroupBox(QStringLiteral("Digital Outputs"), this);
    auto *digitalLayout = new QVBoxLayout(digital);
    for (int group = 0; group < 2; ++group) {
        const bool relays = group == 0;
        auto *box = new QGroupBox(relays ? QStringLiteral("Relays") : QStringLiteral("Solenoids"), digital);
        auto *grid = new QGridLayout(box);
        // Two-line headings keep the columns narrow, so that the analog outputs beside have
        // room for their source names.
        const QStringList headings = {QStringLiteral("Description"), QStringLiteral("Fail-Safe Position\nOff       On"),
                                      QStringLiteral("Latch\nEnable"), QStringLiteral("Latch\nState"),
                                      QStringLiteral("Acknowledge")};
        for (int c = 0; c < headings.size(); ++c)
            grid->addWidget(new QLabel(headings[c], box), 0, c);
        const int first = relays ? 0 : 6, count = relays ? 6 : 8;
        for (int i = 0; i < count; ++i) {
            // k counts through all fourteen outputs while n restarts at 1 for the solenoids: the
            // third solenoid has i = 2, k = 8, n = 3 and latch number 11.
            const int k = first + i;
            const int n = i + 1;          // number within relays or solenoids
            const int latchNo = relays ? n : n + 8;  // the latch components of solenoids run 9 to 16
            const DigitalPoints &p = kDigital[k];
            DigitalOutput &out = Digital[k];
            const QString kind = relays ? QStringLiteral("Relay") : QStringLiteral("Solenoid");
            out.label = QStringLiteral("%1%2").arg(relays ? QLatin1Char('R') : QLatin1Char('S')).arg(n);

            out.name = Named(Bind(new TKLabeledEdit(box), p.name), QStringLiteral("%1Name%2").arg(kind).arg(n).toLatin1().constData(),
                             QStringLiteral("%1 %2 Description").arg(kind).arg(n));
            out.name->setMaxLength(6);
            out.name->setMinimumWidth(70);
            out.name->EditLabel()->setText(QStringLiteral("%1 %2").arg(kind).arg(n));
            auto *row = new QHBoxLayout;
            row->addWidget(out.name->EditLabel());
            row->addWidget(out.name);
            grid->addLayout(row, n, 0);

            // Radio buttons with the same parent exclude each other, so without a widget for each
            // row, a choice in one row would clear the choice in another.
            auto *pair = new QWidget(box);  // its own exclusive pair
            auto *pairLayout = new QHBoxLayout(pair);
            pairLayout->setContentsMargins(0, 0, 0, 0);
            out.failSafeOff = Named(Bind(new TKRadioButton(pair), p.failSafe),
                                    QStringLiteral("%1FSPOff%2").arg(kind).arg(n).toLatin1().constData(),
                                    QStringLiteral("%1 %2 Fail-Safe Off").arg(kind).arg(n));
            // Both buttons are bound to the same fail-safe point. This one stands for the point's
            // False, so its true value is set to that; failSafeOn keeps its default.
            out.failSafeOff->TrueValue = QStringLiteral("False");
            out.failSafeOn = Named(Bind(new TKRadioButton(pair), p.failSafe),
                                   QStringLiteral("%1FSPOn%2").arg(kind).arg(n).toLatin1().constData(),
                                   QStringLiteral("%1 %2 Fail-Safe On").arg(kind).arg(n));
            pairLayout->addWidget(out.failSafeOff);
            pairLayout->addWidget(out.failSafeOn);
            grid->addWidget(pair, n, 1);

            out.latchEnable = Named(Bind(new TKCheckBox(box), p.latchEnable),
                                    QStringLiteral("ckLatchEnable%1").arg(latchNo).toLatin1().constData(),
                                    QStringLiteral("%1 %2 Latch Enable").arg(kind).arg(n));
            grid->addWidget(out.latchEnable, n, 2);

            out.latchState = Named(Bind(new TKImage(box), p.latchState), QStringLiteral("Lat%1").arg(latchNo).toLatin1().constData(),
                                   QStringLiteral("%1 %2 Latch State").arg(kind).arg(n));
            out.latchState->setFixedSize(16, 16);
            TKImage *image = out.latchState;
            // Each lamp's callback captures its own image. A State other than 1 is shown as not
            // latched.
            image->OnDBPointValueChanged = [this, image](QObject *, const char *) {
                const int icon = image->State == 1 ? kLatchedIcon : kNotLatchedIcon;
                // The picture shown already is not set again: that would repaint the lamp.
                const QVariant shown = image->property(kIconProperty);
                // Before the first value the property is not valid, so the first picture is set
                // whatever the state.
                if (shown.isValid() && shown.toInt() == icon)
                    return;
                image->setPixmap(imlAlarms[icon]);
                image->setProperty(kIconProperty, icon);
            };
            grid->addWidget(image, n, 3);

            out.acknowledge = Named(new QPushButton(QStringLiteral("Latch ") + out.label, box),
                                    QStringLiteral("btnLatch%1").arg(latchNo).toLatin1().constData(),
                                    QStringLiteral("Latch ") + out.label);
            const TDbId latchState = p.latchState;
            // Writes False to the latch state point and then asks for an express read. The lamp is
            // not touched here: it changes through its own callback once a new value is reported.
            connect(out.acknowledge, &QPushButton::clicked, this, [latchState] {
                Guard("Acknowledge", [latchState] {
                    WriteSinglePoint(static_cast<int16_t>(latchState), "False");
                    RunCommand(cmdname::ExpressRead);
                });
            });
            grid->addWidget(out.acknowledge, n, 4);
        }
        // Room to spare goes under the rows, so the headings stay on top of their columns.
        grid->setRowStretch(count + 1, 1);
        // The rows run from 1 to count, so the stretch set above falls on the first empty row.
        digitalLayout->addWidget(box);
    }

    auto *analog = new QGroupBox(QStringLiteral("Analog Outputs"), this);
    auto *grid = new QGridLayout(analog);
    const QStringList headings = {QStringLiteral("Description"), QStringLiteral("Minimum"), QStringLiteral("Range"),
                                  QStringLiteral("Parameter")};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(new QLabel(headings[c], analog), 0, c);
    // The ids, names and captions count from 1, the Analog array from 0.
    for (int n = 1; n <= 6; ++n) {
        AnalogOutput &ao = Analog[n - 1];
        const QString caption = QStringLiteral("Analog Output %1").arg(n);
        ao.description = Named(Bind(new TKLabeledEdit(analog), AnalogDescription(n)),
                               QStringLiteral("edAODesc%1").arg(n).toLatin1().constData(), caption + QStringLiteral(" Description"));
        ao.description->setMaxLength(6);
        ao.description->setMinimumWidth(70);
        ao.description->EditLabel()->setText(QStringLiteral("AO%1").arg(n));
        auto *row = new QHBoxLayout;
        row->addWidget(ao.description->EditLabel());
        row->addWidget(ao.description);
        grid->addLayout(row, n, 0);
        ao.minimum = Named(Bind(new TKEdit(analog), AnalogMinimum(n)), QStringLiteral("edAOMin%1").arg(n).toLatin1().constData(),
                           caption + QStringLiteral(" Minimum"));
        ao.minimum->SetDataType(dtFloat);
        ao.minimum->setMaximumWidth(WidthForCharacters(ao.minimum, 8));
        grid->addWidget(ao.minimum, n, 1);
        ao.range = Named(Bind(new TKEdit(analog), AnalogRange(n)), QStringLiteral("edAORange%1").arg(n).toLatin1().constData(),
                         caption + QStringLiteral(" Range"));
        ao.range->SetDataType(dtFloat);
        ao.range->setMaximumWidth(WidthForCharacters(ao.range, 8));
        grid->addWidget(ao.range, n, 2);
        ao.parameter = Named(Bind(new TKComboBox(analog), AnalogParameter(n)),
                             QStringLiteral("cbAOMgrFunction%1").arg(n).toLatin1().constData(), caption + QStringLiteral(" Parameter"));
        ao.parameter->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // its hint: the longest name
        const int output = n - 1;
        // The callback captures the output's index, by which FollowParameter finds both the combo
        // and the source remembered for it.
        ao.parameter->OnDBPointValueChanged = [this, output](QObject *, const char *value, bool &doDefault) {
            FollowParameter(output, value, doDefault);
        };
        grid->addWidget(ao.parameter, n, 3);
    }

    lblStream2 = Named(Bind(new TKLabel(this), DataBase::kStreamsId), "lblStream2", QStringLiteral("Stream count"));
    lblStream2->hide();
    lblStream2->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        doDefault = false;  // the hidden label keeps its caption
        // Until the first activation has finished, the stream count is not passed on to the page
        // host.
        if (!refillPending_)
            pagehost::ShowStreamCount(value, doDefault);
    };

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(digital);
    auto *right = new QVBoxLayout;
    right->addWidget(analog);
    right->addStretch();
    layout->addLayout(right);
}

int TfraOutput::IconIndex(const TKImage *image)
{
    const QVariant v = image->property(kIconProperty);
    return v.isValid() ? v.toInt() : -1;
}

// Turns a reported point id into a selection. The combo holds its items in the order of the
// collection, so an index found in the collection is used directly in the combo.
void TfraOutput::FollowParameter(int output, const char *value, bool &doDefault)
{
    // An empty value leaves the selection and doDefault as they were.
    if (!*value)
        return;
    const int id = static_cast<int>(LeadingInteger(value));
    const int index = AnalogOutputCollection::Instance()->IndexOfPoint(id);
    // The reported text is a point id, while the combo lists descriptions, so the default handling
    // is switched off and the row is chosen by index instead.
    doDefault = false;
    if (index == -1) {
        // A value that names no source selects nothing (and so posts nothing).
        Analog[output].parameter->setCurrentIndex(-1);
        return;
    }
    reportedSource_[output] = id;
    Analog[output].parameter->setCurrentIndex(index);
}

void TfraOutput::RefillAnalogOutputFunctions()
{
    const AnalogOutputCollection &sources = *AnalogOutputCollection::Instance();
    for (int output = 0; output < 6; ++output) {
        TKComboBox *combo = Analog[output].parameter;
        // The choice on display survives the refill: the source it names is chosen again
        // in the new list (or the source last reported, when nothing could be shown yet).
        int source = reportedSource_[output];
        // This has to be read before clear(), which drops the items and the selection with them.
        const QVariant data = combo->currentData();
        if (combo->currentIndex() >= 0 && data.isValid())
            source = data.toInt();
        combo->clear();
        for (int i = 0; i < sources.Count(); ++i) {
            const ANALOGOUTPUT_INFO *entry = sources.At(i);
            // The point id goes in as item data, which currentData gives back at the next refill.
            // Adding in collection order keeps the two indexes equal, as the setCurrentIndex calls
            // here and in FollowParameter need.
            combo->addItem(QString::fromStdString(entry->description), int(entry->pointId));
        }
        // A source that the new list does not hold leaves the combo with nothing selected.
        combo->setCurrentIndex(source >= 0 ? sources.IndexOfPoint(source) : -1);
        // Never narrower than its longest source name, so that a chosen name shows whole.
        combo->setMinimumWidth(combo->sizeHint().width());
    }
}

// Runs on each visit to the page, but fills the parameter lists only while a refill is pending.
// That comes before the scan is set up, so that the values it brings find their sources in the
// combos.
void TfraOutput::ActivatePage()
{
    if (refillPending_)
        RefillAnalogOutputFunctions();
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    // The scan belongs to the database object, not to this page, so what it held before is cleared
    // out first.
    scan.Clear();
    for (const DigitalPoints &p : kDigital)
        for (TDbId id : {p.name, p.failSafe, p.latchEnable})
            scan.AddPoint(id);
    // The latch states go in as a second pass, after the settings of all fourteen outputs.
    for (const DigitalPoints &p : kDigital)
        scan.AddPoint(p.latchState);
    for (int n = 1; n <= 6; ++n)
        for (TDbId id : {AnalogDescription(n), AnalogMinimum(n), AnalogRange(n), AnalogParameter(n)})
            scan.AddPoint(id);
    scan.AddPoint(DataBase::kStreamsId);
    scan.SetPage(kScanPage, false, true);
    // Cleared only now: until this line a stream count is held back, and if a step above throws,
    // the next activation fills the lists again.
    refillPending_ = false;
    ShowEntryWarning(QStringLiteral("Outputs"));
}
