// The controls on the real point database, which talks through the real Lintrel over
// loopback TCP to the simulated analyzer: registration, reported values, the save and the
// write that follows it.
#include <QVBoxLayout>
#include <cstring>

#include "control_fixture.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcheckbox32.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Kradiobutton.h"
#include "controls/Kradiogroup.h"
#include "controls/Kscrollbar.h"
#include "controls/Kstatusbar.h"
#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "livelink.h"
#include "requests_model.h"
#include "simanalyzer.h"

namespace {

// Points of the catalogue, one per kind of value.
enum : TDbId {
    kUnitId = 0,        // text
    kUnitSite = 1,      // text
    kTapeDetect = 4,    // bool
    kPurgeTime = 10,    // unsigned 16-bit
    kBatteryAlarm = 11, // bool
    kTapeVolts = 12,    // float
    // Two check boxes and an image share this point, so a save has to merge the changes of both
    // boxes into one mask.
    kBatteryActions = 13, // 16-bit bit set
    kStreams = 20,      // unsigned 8-bit
    kBacklight = 67,    // bool
    kInputTriggers = 442, // 32-bit bit set
    kLowTape = 511,     // bool
    // Used for the control whose registration has to fail.
    kAbsent = 0xFFF0,   // not in the catalogue
};

// The simulated analyzer takes values as 32-bit words, so a float is passed by its bit pattern:
// 1.5f becomes 0x3FC00000. The memcpy copies the bits without converting the number.
uint32_t FloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Ties a control to a point before it is registered. The object name, such as "point12",
// identifies the control in failure messages. The control comes back with its own type, so
// creation and binding fit in one expression.
template <class T>
T *Bind(T *control, TDbId id)
{
    control->DbId = id;
    control->UseDatabase = true;
    control->setObjectName(QStringLiteral("point%1").arg(id));
    return control;
}

// Sets up the whole chain from the controls down to the simulated analyzer, with one form holding
// a control of each kind. A test registers the form first, then calls Synchronise to bring in
// known values, changes controls, saves into the database with Save and sends the changes with
// WriteChanges. The result is checked in the analyzer's memory and in the requests it recorded.
class LiveControls : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The address has to match the 7 given to ConnectBinding below.
        server.SetAddress(7);
        QString why;
        comm = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        ASSERT_TRUE(comm) << why.toStdString();
        // The facade is handed a plain pointer; comm keeps the ownership and must outlive it.
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(comm.get()));
        db = DataBase::Instance();

        auto *layout = new QVBoxLayout(&form);
        auto add = [&](QWidget *w) {
            // The layout belongs to the form, so adding a widget makes the form its parent and
            // owner.
            layout->addWidget(w);
            return w;
        };
        edit = Bind(new TKEdit, kTapeVolts);
        edit->SetDataType(dtFloat);
        edit->SetRangeEdit(true);
        edit->RangeLow = 0;
        // The upper limit that the 9999 of the invalid save exceeds.
        edit->RangeHigh = 5000;
        add(edit);
        labeled = Bind(new TKLabeledEdit, kUnitId);
        add(labeled);
        combo = Bind(new TKComboBox, kStreams);
        combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        add(combo);
        group = Bind(new TKRadioGroup, kBacklight);
        group->SetItems({QStringLiteral("Off"), QStringLiteral("On")});
        add(group);
        // Qt makes radio buttons exclusive among those with the same parent, so the pair gets a
        // widget of its own.
        auto *pair = add(new QWidget);
        auto *pairLayout = new QVBoxLayout(pair);
        radioOff = Bind(new TKRadioButton, kTapeDetect);
        // This button stands for the value False of the same bool, so exactly one of the two fits
        // any reported value.
        radioOff->TrueValue = QStringLiteral("False");
        radioOn = Bind(new TKRadioButton, kTapeDetect);
        pairLayout->addWidget(radioOff);
        pairLayout->addWidget(radioOn);
        check = Bind(new TKCheckBox, kBatteryAlarm);
        add(check);
        // Works on the common base of the 16-bit and 32-bit boxes and returns that base, which is
        // why the callers cast back to the type they created.
        auto bitBox = [&](KBitCheckBox *box, TBitNum bit) {
            box->WatchBitNumber = bit;
            add(box);
            return box;
        };
        bit2 = static_cast<TKCheckBox *>(bitBox(Bind(new TKCheckBox, kBatteryActions), bnBit2));
        bit0 = static_cast<TKCheckBox *>(bitBox(Bind(new TKCheckBox, kBatteryActions), bnBit0));
        bit31 = static_cast<TKCheckBox32 *>(bitBox(Bind(new TKCheckBox32, kInputTriggers), bnBit31));
        bit4 = static_cast<TKCheckBox32 *>(bitBox(Bind(new TKCheckBox32, kInputTriggers), bnBit4));
        label = Bind(new TKLabel, kUnitSite);
        add(label);
        image = Bind(new TKImage, kLowTape);
        add(image);
        image16 = Bind(new KTImage16, kBatteryActions);
        image16->WatchBitNumber = bnBit15;
        add(image16);
        scroll = Bind(new TKScrollBar, kPurgeTime);
        // Qt's default range of 0 to 99 would cut off the 120 and 300 used in the tests.
        scroll->setRange(0, 600);
        add(scroll);
        absent = Bind(new TKEdit, kAbsent);
        add(absent);
        bar = new TKStatusBar(&form);
        bar->AddPanel(100);
        layout->addWidget(bar);
    }
    void TearDown() override
    {
        // Taken down against the order of set-up: the database goes before the facade it talks
        // through, and the facade before the connection it points to.
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        comm.reset();
        ControlsTest::TearDown();
    }

    // The simulated analyzer is addressed by point index, not by id. The id must be in the
    // catalogue, because the result of FindPoint is used unchecked.
    uint16_t IndexOf(TDbId id) { return db->FindPoint(id)->GetIndex(); }
    // The analyzer's values, read by a synchronisation; then the page's scan list and its
    // first read, which let the controls' edits into the database.
    void Synchronise()
    {
        analyzer.SetValue(IndexOf(kTapeVolts), FloatBits(1.5f));
        analyzer.SetText(IndexOf(kUnitId), "KX-1");
        analyzer.SetText(IndexOf(kUnitSite), "North");
        analyzer.SetValue(IndexOf(kStreams), 2);
        analyzer.SetValue(IndexOf(kBacklight), 1);
        analyzer.SetValue(IndexOf(kTapeDetect), 1);
        analyzer.SetValue(IndexOf(kBatteryAlarm), 1);
        // Bits 15 and 0 are set, so bit0 and image16 should show as on and bit2 as off.
        analyzer.SetValue(IndexOf(kBatteryActions), 0x8001);
        // Only bit 4 is set, so bit4 starts checked and bit31 unchecked.
        analyzer.SetValue(IndexOf(kInputTriggers), 0x00000010);
        analyzer.SetValue(IndexOf(kLowTape), 1);
        analyzer.SetValue(IndexOf(kPurgeTime), 120);
        db->Synchronise();
        ExpressScan &scan = db->GetExpressScan();
        scan.Clear();
        for (TDbId id : {kTapeVolts, kUnitId, kStreams, kBacklight, kTapeDetect, kBatteryAlarm, kBatteryActions,
                         kInputTriggers, kPurgeTime})
            scan.AddPoint(id);
        // The page is set after its points are added and before ScanPage reads them.
        scan.SetPage(1, false, false);
        db->ScanPage(false); // the page's first read, which marks its points loaded
        // Drops the requests of the set-up, so Writes sees only what the test itself causes.
        server.ClearRequests();
    }
    // The single-point writes the analyzer received: request type byte and point index.
    std::vector<std::pair<int, int>> Writes() const
    {
        std::vector<std::pair<int, int>> out;
        // Requests shorter than four bytes carry no index and are passed over. The index comes low
        // byte first: 0x2C 0x01 is 0x012C, or 300. The casts to uint8_t keep bytes above 0x7F from
        // turning negative.
        for (const sim::RecordedRequest &r : server.Requests())
            if (r.block.size() >= 4 && (r.block[1] == 0x04 || r.block[1] == 0x06))
                out.emplace_back(uint8_t(r.block[1]), uint8_t(r.block[2]) | (uint8_t(r.block[3]) << 8));
        return out;
    }

    // Declared ahead of the model reference and the connection: the reference needs the server to
    // exist, and comm is destroyed before it.
    sim::SimAnalyzer server;
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> comm;
    DataBase *db = nullptr;

    QWidget form;
    TKEdit *edit, *absent;
    TKLabeledEdit *labeled;
    TKComboBox *combo;
    TKRadioGroup *group;
    TKRadioButton *radioOff, *radioOn;
    TKCheckBox *check, *bit2, *bit0;
    TKCheckBox32 *bit31, *bit4;
    TKLabel *label;
    TKImage *image;
    KTImage16 *image16;
    TKScrollBar *scroll;
    TKStatusBar *bar;
};

TEST_F(LiveControls, RegistrationBindsAndReportedValuesShow)
{
    // Registration comes before Synchronise, so the controls are already observing when the values
    // are reported.
    Register(&form, db);
    for (TKDataControl *c : std::initializer_list<TKDataControl *>{edit, labeled, combo, group, radioOff, radioOn, check,
                                                                   bit2, bit0, bit31, bit4, label, image, image16, scroll})
        EXPECT_TRUE(c->IsRegistered()) << c->Widget()->objectName().toStdString();
    EXPECT_FALSE(absent->IsRegistered());
    EXPECT_EQ(absent->text(), QStringLiteral("not available"));

    Synchronise();
    EXPECT_EQ(edit->text(), QStringLiteral("1.5"));
    EXPECT_EQ(labeled->text(), QStringLiteral("KX-1"));
    EXPECT_EQ(label->text(), QStringLiteral("North"));
    // The reported 2 is taken as an index, not as an item text; the item at index 2 reads "3".
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_TRUE(radioOn->isChecked());
    EXPECT_FALSE(radioOff->isChecked());
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(bit0->isChecked());
    EXPECT_FALSE(bit2->isChecked());
    EXPECT_TRUE(bit4->isChecked());
    EXPECT_FALSE(bit31->isChecked());
    EXPECT_EQ(image->State, 1);
    EXPECT_EQ(image16->State, 1);
    EXPECT_EQ(scroll->value(), 120);
}

TEST_F(LiveControls, TypedValuePassesTheSaveAndReachesTheAnalyzer)
{
    Register(&form, db);
    Synchronise();
    // With the old "1.5" selected, the first typed character replaces it instead of adding to it.
    edit->selectAll();
    Type(edit, QStringLiteral("2.25"));
    labeled->setText(QStringLiteral("KX-2"));
    combo->SetItemIndex(3);
    // Checking this button means False, which reaches the analyzer as 0. Both buttons share one
    // point, so the pair accounts for one of the five writes counted below.
    radioOff->setChecked(true);
    scroll->setValue(300);

    // Save only puts the values into the database; the next call sends them to the analyzer.
    EXPECT_EQ(Save(&form), 0u);
    EXPECT_EQ(db->WriteChanges(), 0);

    EXPECT_EQ(analyzer.Value(IndexOf(kTapeVolts)), FloatBits(2.25f));
    EXPECT_EQ(analyzer.Text(IndexOf(kUnitId)), "KX-2");
    EXPECT_EQ(analyzer.Value(IndexOf(kStreams)), 3u);
    EXPECT_EQ(analyzer.Value(IndexOf(kTapeDetect)), 0u);
    EXPECT_EQ(analyzer.Value(IndexOf(kPurgeTime)), 300u);
    // Unchanged points are not written.
    EXPECT_EQ(Writes().size(), 5u);
    // The written values come back to the controls.
    EXPECT_EQ(edit->text(), QStringLiteral("2.25"));
    EXPECT_TRUE(radioOff->isChecked());
}

TEST_F(LiveControls, InvalidValueStopsTheSaveAndSendsNothing)
{
    Register(&form, db);
    Synchronise();
    edit->setText(QStringLiteral("9999"));
    labeled->setText(QStringLiteral("changed"));
    // The save stops at KM_EDIT, so KM_PUT is not broadcast and the valid change in labeled is
    // held back as well.
    EXPECT_EQ(Save(&form), platform::KM_EDIT);
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("Out of range.  Range is 0 to 5000."));
    EXPECT_EQ(edit->Color(), edit->AlarmColor);
    EXPECT_EQ(beeps, 1);

    // With no put made there is nothing to write, and the call still returns 0.
    EXPECT_EQ(db->WriteChanges(), 0);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(analyzer.Value(IndexOf(kTapeVolts)), FloatBits(1.5f));
    EXPECT_EQ(analyzer.Text(IndexOf(kUnitId)), "KX-1");
}

TEST_F(LiveControls, BitBoxesSetAndClearExactlyTheirBit)
{
    Register(&form, db);
    Synchronise();
    // 16-bit mask 0x8001: set bit 2, clear bit 0, bit 15 stays.
    bit2->setChecked(true);
    // Both boxes change the same mask, so neither may overwrite the other: 0x8001 with bit 2 set
    // and bit 0 cleared is 0x8004.
    bit0->setChecked(false);
    // 32-bit mask 0x00000010: set bit 31, clear bit 4.
    bit31->setChecked(true);
    // 0x00000010 with bit 31 set and bit 4 cleared leaves 0x80000000.
    bit4->setChecked(false);
    EXPECT_EQ(Save(&form), 0u);
    EXPECT_EQ(db->WriteChanges(), 0);
    EXPECT_EQ(analyzer.Value(IndexOf(kBatteryActions)), 0x8004u);
    EXPECT_EQ(analyzer.Value(IndexOf(kInputTriggers)), 0x80000000u);

    // The reported masks (bit 31 as a negative text) show in every box bound to them.
    EXPECT_TRUE(bit2->isChecked());
    EXPECT_FALSE(bit0->isChecked());
    // As a signed 32-bit number the mask 0x80000000 reads -2147483648, and the box must still find
    // bit 31 in it.
    EXPECT_TRUE(bit31->isChecked());
    EXPECT_FALSE(bit4->isChecked());
    EXPECT_EQ(image16->State, 1);
}

TEST_F(LiveControls, TextsTravelInTheAnalyzersCodePageAndACharacterItLacksIsRefused)
{
    Register(&form, db);
    Synchronise();
    // The analyzer holds its texts one byte per character.
    analyzer.SetText(IndexOf(kUnitSite), "Z\xFCrich S\xFC" "d");
    // In the Windows-1252 code page the byte 0xFC is the letter ü.
    db->Synchronise();
    EXPECT_EQ(label->text(), QStringLiteral("Zürich Süd"));

    // A character the analyzer cannot store is refused with a message; nothing is sent.
    labeled->selectAll();
    Type(labeled, QStringLiteral("Łódź"));
    EXPECT_EQ(Save(&form), platform::KM_EDIT);
    // The message names the first character that does not fit. The ź later in the word is missing
    // from the code page too, but is not mentioned.
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("The analyzer cannot store the character \"Ł\"."));
    EXPECT_EQ(db->WriteChanges(), 0);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(analyzer.Text(IndexOf(kUnitId)), "KX-1");

    // Twenty characters of the code page fill the point exactly.
    labeled->selectAll();
    // In UTF-8 this text would take 25 bytes: one extra for each of the three accented letters and
    // two for the dash. It fits the twenty places only at one byte per character.
    Type(labeled, QStringLiteral("Genève Süd – Zürich!"));
    EXPECT_EQ(Save(&form), 0u);
    EXPECT_EQ(db->WriteChanges(), 0);
    // The literal is split after \xFC because a hex escape would take the following d as another
    // digit. The dash is the byte 0x96 of the code page.
    EXPECT_EQ(analyzer.Text(IndexOf(kUnitId)), "Gen\xE8ve S\xFC" "d \x96 Z\xFCrich!");
    // Reads the text back from the analyzer, so the next check covers the decoding as well.
    db->Synchronise();
    EXPECT_EQ(labeled->text(), QStringLiteral("Genève Süd – Zürich!"));
}

} // namespace
