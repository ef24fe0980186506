// The "Communications Setup" dialog: what it shows from the stored settings, the states
// that follow its boxes and the connection type, OK and the close box, refused numbers,
// the proxy dialog and its password, the trace log controls; end to end through the
// library against the simulated analyzer.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "commlib/comm.h"
#include "commlib/commsettings.h"
#include "commlib/commsetup.h"
#include "commlib/commsetup_proxy.h"
#include "commlib/connection.h"
#include "controls/Kbitbtn.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kgroupbox.h"
#include "controls/Klabelededit.h"
#include "controls/Kstatusbar.h"
#include "linkfixture.h"
#include "platform/dialogs.h"
#include "platform/mainform.h"
#include "platform/settings.h"
#include "support/grab.h"
#include "support/waits.h"

using commlib::CommSettings;

namespace {

// Checks the setup dialog in two settings. SetupTest builds an engine and its dialog alone, while
// SetupLinkTest goes through the library's interface to a simulated analyzer. Stored settings flow
// into the dialog when the engine is created and the dialog shown, edits flow back into
// comm->Settings() at once, and OK or the close box writes them to the file that KeyFile() names.
// A test therefore stores its settings and address book before it calls Open(). Message boxes are
// answered by a scripted service, whose records show what the user would have been told.
QString KeyFile()
{
    return platform::RegistryIni(QString::fromLatin1(CommSettings::kRegistryKey)).FileName();
}

// Types text into a control through its key handling, as a user would.
void Type(QWidget *widget, const QString &text)
{
    widget->setFocus();
    for (const QChar c : text) {
        // The event carries the character as text with key code 0, so the control can judge it by
        // its text alone. sendEvent() returns after the control has dealt with it, and the next
        // line may check the result.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

void Retype(TKEdit *edit, const QString &text)
{
    // With the old text selected, the first character the field accepts replaces it. If the field
    // refuses every character, the old text stays.
    edit->selectAll();
    Type(edit, text);
}

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        // An empty hook takes the place of the beep, so refused input makes no sound during the
        // run.
        SetBeepHook([] {});
    }
    void TearDown() override
    {
        // The engine goes before the hook and the dialog service, as closing it down may still
        // need them.
        comm.reset();
        SetBeepHook({});
        platform::SetDialogs(nullptr);
    }
    // A new engine with its dialog, as the library's start-up builds them.
    TfrmCommSetup *Open()
    {
        // The old engine has to be gone before the new one is made. Assigning straight from
        // make_unique would build the second while the first still exists. From here on the former
        // form must not be used.
        comm.reset();
        comm = std::make_unique<TComm>();
        form = new TfrmCommSetup(*comm);
        // The folder is set before the dialog is shown, because showing it fills the address boxes
        // from the book.
        form->AddressBook().SetFolder(bookFolder.path());
        comm->show();
        return form;
    }

    // Ethernet settings with the stored address and port, and an address book of two lines,
    // "10.0.0.1" (port 4001) and "10.0.0.2" (port 502); gives the book's path.
    QString StoreEthernet(const QString &address, const QString &port)
    {
        CommSettings stored;
        stored.connectType = 3;
        stored.wsAddress = address;
        stored.wsPort = port;
        // The engine takes the stored values when it is created, so this helper has an effect only
        // if it runs before Open().
        EXPECT_TRUE(stored.Save());
        const QString book = QDir(bookFolder.path()).filePath(QStringLiteral("addrInfo.cfg"));
        QFile file(book);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10.0.0.1,Line one,4001\n10.0.0.2,Line two,502\n");
        return book;
    }

    platform::ScriptedDialogService *dialogs = nullptr;
    QTemporaryDir bookFolder;
    std::unique_ptr<TComm> comm;
    TfrmCommSetup *form = nullptr;
};

TEST_F(SetupTest, FirstStartShowsTheDefaultValuesAndClosingWritesEveryValue)
{
    Open();
    EXPECT_EQ(comm->windowTitle(), QStringLiteral("Communications Setup"));
    // No connection type has been chosen yet; -1 leaves the box empty and is saved as it is.
    EXPECT_EQ(form->cbConnectType->currentIndex(), -1);
    EXPECT_EQ(form->edBackoffTimer->text(), QStringLiteral("5"));
    EXPECT_EQ(form->edRetries->text(), QStringLiteral("2"));
    EXPECT_TRUE(form->ckAllStations->isChecked());
    // With all stations addressed, a single node address has no use and its field is locked.
    EXPECT_FALSE(form->ledModbusNodeAddress->isEnabled());
    EXPECT_EQ(form->cbBaudRate->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(form->cbDataBits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(form->cbParity->currentText(), QStringLiteral("None"));
    EXPECT_EQ(form->cbStopBits->currentText(), QStringLiteral("1"));
    EXPECT_EQ(form->ledPort->text(), QStringLiteral("telnet"));
    EXPECT_FALSE(form->btnCCIDetect->isEnabled());
    EXPECT_FALSE(form->gbLogging->isVisible());
    EXPECT_FALSE(form->btnProxy->isVisible());
    EXPECT_FALSE(form->btnDiagnostics->isVisible());
    EXPECT_TRUE(form->ckAllHex->isChecked());
    EXPECT_FALSE(form->btnStartStopLog->isEnabled());

    comm->close();  // the close box saves
    // The file is read with QSettings directly, so the check does not lean on the code that wrote
    // it.
    QSettings ini(KeyFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.allKeys().size(), 31);  // the 32 values less the password, kept apart
    EXPECT_EQ(ini.value(QStringLiteral("Comm/ConnectType")).toInt(), -1);
    EXPECT_EQ(ini.value(QStringLiteral("Comm/LogFileName")).toString(), QStringLiteral(".\\Logs\\TervoComm.LOG"));
}

TEST_F(SetupTest, StoredSettingsAreShown)
{
    CommSettings stored;
    stored.connectType = 3;
    stored.baud = 19200;
    stored.parity = 2;
    stored.allStations = false;
    stored.modbusNodeAddress = QStringLiteral("17");
    stored.wsAddress = QStringLiteral("10.1.2.3");
    stored.wsPort = QStringLiteral("4001");
    stored.retries = QStringLiteral("4");
    stored.createLog = true;
    ASSERT_TRUE(stored.Save());

    Open();
    // Type 3 is the position in the list as well as the stored number, and it brings up the
    // Ethernet group instead of the serial one.
    EXPECT_EQ(form->cbConnectType->currentText(), QStringLiteral("Ethernet (TCP)"));
    EXPECT_TRUE(form->gbEthernetSetup->isVisible());
    EXPECT_FALSE(form->gbPortSetup->isVisible());
    EXPECT_EQ(form->ethAddr->currentText(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(form->ledPort->text(), QStringLiteral("4001"));
    EXPECT_TRUE(form->ledModbusNodeAddress->isEnabled());
    EXPECT_EQ(form->ledModbusNodeAddress->text(), QStringLiteral("17"));
    EXPECT_EQ(form->cbBaudRate->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(form->cbParity->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(form->edRetries->text(), QStringLiteral("4"));
    // Gateway detection needs an address to connect to, and of the four types it is offered for
    // Ethernet alone.
    EXPECT_TRUE(form->btnCCIDetect->isEnabled());
    EXPECT_EQ(form->StatusBar()->PanelText(1), QStringLiteral("Winsock Status:"));
    // Icon 1 is the lamp without a connection; 2 appears once the socket is connected.
    EXPECT_EQ(comm->WinsockIcon(), 1);
    // A created log can be started; its options stay open until it runs.
    EXPECT_TRUE(form->btnStartStopLog->isEnabled());
    EXPECT_FALSE(form->btnPauseLog->isEnabled());
}

TEST_F(SetupTest, ConnectionTypeShowsItsGroup)
{
    Open();
    struct Case {
        int type;
        const char *shot;
        // A pointer to member lets the table name a group without holding the address of a widget,
        // since form changes with every Open().
        TKGroupBox *TfrmCommSetup::*group;
        bool addressesEnabled;
        bool dialUpEnabled;
        bool cciDetect;
        const char *winsockCaption;
    };
    // Types 2 and 3 share one group box. What tells them apart is the part that can be used: the
    // dial-up box for 2, the address and port for 3.
    const Case cases[] = {
        {0, "commsetup_com_port.png", &TfrmCommSetup::gbPortSetup, false, false, false, ""},
        {1, "commsetup_modem.png", &TfrmCommSetup::gbModemSetup, false, false, false, ""},
        {2, "commsetup_dialup.png", &TfrmCommSetup::gbEthernetSetup, false, true, false, "Winsock Status:"},
        {3, "commsetup_ethernet.png", &TfrmCommSetup::gbEthernetSetup, true, false, true, "Winsock Status:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Choosing a type changes the engine's settings straight away, without OK.
        form->cbConnectTypeSelect(c.type);
        EXPECT_EQ(comm->Settings().connectType, c.type);
        // One group shows at a time; the comparison expects true for the group of this type and
        // false for the other two.
        for (TKGroupBox *group : {form->gbPortSetup, form->gbModemSetup, form->gbEthernetSetup})
            EXPECT_EQ(group->isVisible(), group == form->*c.group) << group->objectName().toStdString();
        // The address fields and the dial-up box sit in the Ethernet group, so their state is
        // checked for the types that show it.
        if (c.type >= 2) {
            EXPECT_EQ(form->ethAddr->isEnabled(), c.addressesEnabled);
            EXPECT_EQ(form->ledPort->isEnabled(), c.addressesEnabled);
            EXPECT_EQ(form->gbRAS->isEnabled(), c.dialUpEnabled);
        }
        EXPECT_EQ(form->btnCCIDetect->isEnabled(), c.cciDetect);
        EXPECT_EQ(form->StatusBar()->PanelText(1), QString::fromLatin1(c.winsockCaption));
        // The groups differ in size, so the window is fitted again before its picture is taken.
        comm->adjustSize();
        const testsupport::Picture shot(comm.get(), QString::fromLatin1(c.shot));
        ASSERT_TRUE(shot.Saved());
        EXPECT_TRUE(shot.ShowsWhole(form->*c.group));
    }
    // The same button shows and hides the log group, and its caption names what the next click
    // will do.
    form->btnDiagnosticsClick();
    comm->adjustSize();
    const testsupport::Picture diagnostics(comm.get(), QStringLiteral("commsetup_diagnostics.png"));
    EXPECT_TRUE(diagnostics.ShowsWhole(form->gbLogging));
    EXPECT_EQ(form->btnDiagnostics->text(), QStringLiteral("Hide Diagnostics"));
    form->btnDiagnosticsClick();
    EXPECT_FALSE(form->gbLogging->isVisible());
}

TEST_F(SetupTest, AStoredTypeOutsideTheListChoosesNothing)
{
    CommSettings stored;
    // The list ends at 3, so 4 is the first number outside it. The box stays empty and the serial
    // group is shown.
    stored.connectType = 4;
    ASSERT_TRUE(stored.Save());
    Open();
    EXPECT_EQ(form->cbConnectType->currentIndex(), -1);
    EXPECT_TRUE(form->gbPortSetup->isVisible());
    EXPECT_FALSE(form->gbEthernetSetup->isVisible());
}

TEST_F(SetupTest, BoxesRuleTheFieldsTheyGovern)
{
    Open();
    form->ckAllStations->setChecked(false);
    EXPECT_TRUE(form->ledModbusNodeAddress->isEnabled());
    // The address 1 is the default, in use as soon as the box for all stations is cleared.
    EXPECT_EQ(comm->Settings().StationAddress(), 1);
    form->ckAllStations->setChecked(true);
    EXPECT_FALSE(form->ledModbusNodeAddress->isEnabled());
    // With the box set, the address becomes 0xFF whatever the field holds.
    EXPECT_EQ(comm->Settings().StationAddress(), 0xFF);

    form->ckProxy->setChecked(true);
    EXPECT_TRUE(form->btnProxy->isEnabled());
    EXPECT_TRUE(comm->Settings().useProxy);
    form->ckProxy->setChecked(false);
    EXPECT_FALSE(form->btnProxy->isEnabled());
}

TEST_F(SetupTest, EditsReachTheLinkAtOnceAndRefusedNumbersKeepTheDialogOpen)
{
    Open();
    // Digits only: letters never reach the field.
    Retype(form->edRetries, QStringLiteral("4x"));
    EXPECT_EQ(form->edRetries->text(), QStringLiteral("4"));
    EXPECT_EQ(comm->Settings().RetriesValue(), 4);

    struct Case {
        TKEdit *TfrmCommSetup::*edit;
        const char *text;
        const char *message;
    };
    // The texts lie just outside the allowed ranges, 0 below 1 and 10001 above 10000, or are
    // empty. An empty field is refused as missing, not as out of range.
    const Case refused[] = {
        {&TfrmCommSetup::edRetries, "0", "Out of range.  Range is 1 to 100."},
        {&TfrmCommSetup::edBackoffTimer, "", "This field is required."},
        {&TfrmCommSetup::edBackoffTimer, "10001", "Out of range.  Range is 1 to 10000."},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.text);
        TKEdit *edit = form->*c.edit;
        const QString before = edit->text();
        // setText() goes round the key handling, so text that could not be typed still reaches the
        // check made on closing.
        edit->setText(QString::fromLatin1(c.text));
        form->btnOK->click();
        EXPECT_TRUE(comm->isVisible());
        EXPECT_EQ(form->StatusBar()->PanelText(0), QString::fromLatin1(c.message));
        // No settings file exists before the first successful close, so finding one here would
        // mean that a refused value had been saved.
        EXPECT_FALSE(QFile::exists(KeyFile()));
        comm->close();  // the close box refuses it too
        EXPECT_TRUE(comm->isVisible());
        EXPECT_FALSE(QFile::exists(KeyFile()));
        // The good text is put back so that the next case has a single wrong field and gets its
        // own message.
        edit->setText(before);
    }
    // A field the user cannot reach (the log is not created) shows the value in use again.
    form->edMaxLogSize->setText(QStringLiteral("99999999"));
    form->btnOK->click();
    // The wrong log size does not keep the dialog open, because its field is disabled; the value
    // in use, 20000, is what gets saved.
    EXPECT_FALSE(comm->isVisible());
    EXPECT_EQ(form->edMaxLogSize->text(), QStringLiteral("20000"));
    QSettings ini(KeyFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Comm/Retries")).toString(), QStringLiteral("4"));
    EXPECT_EQ(ini.value(QStringLiteral("Comm/MaxLogSize")).toString(), QStringLiteral("20000"));
}

TEST_F(SetupTest, ResetDefaultsFollowsTheLastOk)
{
    Open();
    // Type 3 is confirmed with OK and type 0 is chosen later without it. The reset goes back to 3,
    // the last confirmed one.
    form->cbConnectTypeSelect(3);
    form->ethAddr->setEditText(QStringLiteral("10.0.0.5"));
    form->btnOK->click();
    ASSERT_FALSE(comm->isVisible());

    comm->show();
    form->ckAllStations->setChecked(false);
    Retype(form->ledModbusNodeAddress, QStringLiteral("42"));
    Retype(form->edRetries, QStringLiteral("9"));
    form->cbConnectTypeSelect(0);
    comm->Settings().proxyPassword = QStringLiteral("kept?");
    form->btnResetDefaultsClick();
    EXPECT_EQ(form->cbConnectType->currentIndex(), 3);
    EXPECT_EQ(comm->Settings().connectType, 3);
    // Retries return to the default 2, not to the 9 typed since the last OK.
    EXPECT_EQ(form->edRetries->text(), QStringLiteral("2"));
    EXPECT_TRUE(form->ckAllStations->isChecked());
    // The node address keeps its 42 although the box for all stations is set again and its field
    // is locked.
    EXPECT_EQ(comm->Settings().modbusNodeAddress, QStringLiteral("42"));  // the address stays
    EXPECT_TRUE(comm->Settings().proxyPassword.isEmpty());
    EXPECT_TRUE(comm->Settings().wsAddress.isEmpty());  // as loaded at start
}

TEST_F(SetupTest, AddressBookFillsTheEthernetBoxes)
{
    const QString book = StoreEthernet(QStringLiteral("10.0.0.2"), QStringLiteral("502"));
    Open();
    EXPECT_EQ(form->ethAddr->count(), 2);
    EXPECT_EQ(form->comDesc->currentText(), QStringLiteral("Line two"));

    // Choosing an entry by its description puts its address and port into the link's settings.
    form->comDesc->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so the signal is sent by hand.
    emit form->comDesc->activated(0);
    EXPECT_EQ(form->ethAddr->currentText(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(form->ledPort->text(), QStringLiteral("4001"));
    EXPECT_EQ(comm->Settings().wsAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(comm->Settings().wsPort, QStringLiteral("4001"));

    // OK with an address the book does not hold adds it, the address as its description.
    form->ethAddr->setEditText(QStringLiteral("10.0.0.9"));
    form->btnOK->click();
    EXPECT_EQ(comm->Settings().wsAddress, QStringLiteral("10.0.0.9"));
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The new line takes its port from the field, which still shows the 4001 of the entry chosen
    // before.
    EXPECT_TRUE(file.readAll().contains("10.0.0.9,10.0.0.9,4001\n"));
}

// A settings file QSettings cannot read: set aside with a message when the library reads
// it, the dialog shows the defaults, and OK saves a good file instead of failing every time.
TEST_F(SetupTest, AnUnreadableSettingsFileIsSetAsideAndOkSavesAGoodOne)
{
    // The broken file has to be in place before Open(), as the settings are read while the engine
    // is built.
    const QString path = KeyFile();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Comm\n\x01\x02 garbage\n[[\n");
    }
    Open();
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_TRUE(dialogs->Texts().first().contains(QStringLiteral("could not be read")) && dialogs->Texts().first().contains(path))
        << qPrintable(dialogs->Texts().first());
    // The file is renamed, not deleted, so its content stays available under the added ending.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".unreadable")));
    EXPECT_EQ(form->edRetries->text(), QStringLiteral("2"));

    Retype(form->edRetries, QStringLiteral("5"));
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    // The count is still one, so OK saved without a second message.
    EXPECT_EQ(dialogs->Records().size(), 1u) << qPrintable(dialogs->Texts().join(QLatin1Char('|')));
    QSettings ini(path, QSettings::IniFormat);
    EXPECT_EQ(ini.status(), QSettings::NoError);
    EXPECT_EQ(ini.value(QStringLiteral("Comm/Retries")).toString(), QStringLiteral("5"));
}

// A book the dialog cannot read whole (more entries than it takes, or more bytes) is
// refused with a message when the dialog opens, and OK never writes over it.
TEST_F(SetupTest, ABookTooLargeToReadWholeIsRefusedAndNeverWrittenOver)
{
    struct Case {
        const char *name;
        QByteArray content;
        const char *why;
    };
    QByteArray manyEntries;
    for (int i = 0; i <= commlib::PortAddrMgr::kMaxEntries; ++i)
        manyEntries += "10.1." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256) + ",Line,502\n";
    // The second book begins with a good line of 18 bytes followed by 1048576 filler bytes.
    // Reading just the part that fits would yield an entry, which the check for an empty address
    // box would catch.
    const Case cases[] = {
        {"10,001 entries", manyEntries, "holds more than 10000 entries"},
        {"over 1 MB", "10.0.0.1,Line,502\n" + QByteArray(commlib::PortAddrMgr::kMaxFileBytes, '#'),
         "is larger than 1048576 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This stores the settings and a small valid book, which the block below replaces with the
        // oversized one.
        const QString book = StoreEthernet(QStringLiteral("10.0.0.1"), QStringLiteral("502"));
        {
            QFile file(book);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        // The service collects messages across both cases, so the refusal is found by its place
        // after the earlier ones.
        const qsizetype before = dialogs->Records().size();
        Open();
        ASSERT_GT(dialogs->Records().size(), before);
        const platform::ScriptedDialogService::Record &refusal = dialogs->Records()[before];
        EXPECT_EQ(refusal.caption, QStringLiteral("Attention"));
        EXPECT_TRUE(refusal.text.contains(QDir::toNativeSeparators(book)) && refusal.text.contains(QLatin1String(c.why)))
            << qPrintable(refusal.text);
        // Nothing of the book is shown, not even the lines that would have fitted.
        EXPECT_EQ(form->ethAddr->count(), 0);

        // OK with an address the book does not hold would add it: the book is not written.
        form->ethAddr->setEditText(QStringLiteral("10.0.0.9"));
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The book must be unchanged to the last byte. Comparing inside EXPECT_TRUE keeps a
        // mismatch from printing the whole content.
        EXPECT_TRUE(file.readAll() == c.content);
        EXPECT_TRUE(dialogs->Texts().last().contains(QStringLiteral("not written over"))) << qPrintable(dialogs->Texts().last());
    }
}

TEST_F(SetupTest, DeletingAnEntryShowsThePortOfTheEntryThatTakesItsPlace)
{
    StoreEthernet(QStringLiteral("10.0.0.1"), QStringLiteral("4001"));
    Open();
    ASSERT_EQ(form->ethAddr->currentText(), QStringLiteral("10.0.0.1"));

    // The boxes move to the next entry; its port, not the deleted one's, goes with it, so
    // OK connects to the entry the boxes show.
    QTest::mouseClick(form->btnDelete, Qt::LeftButton);
    // Deleting the first of two entries leaves the second at index 0, and the boxes show that one,
    // description included.
    EXPECT_EQ(form->ethAddr->currentText(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(form->comDesc->currentText(), QStringLiteral("Line two"));
    EXPECT_EQ(form->ledPort->text().toStdString(), "502");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(comm->Settings().wsAddress.toStdString(), "10.0.0.2");
    EXPECT_EQ(comm->Settings().wsPort.toStdString(), "502");
}

TEST_F(SetupTest, DeviceDialUpAndGatewayButtonsReportWhatTheyCannotDo)
{
    Open();
    // The modem is a serial device: a system port is kept by its number, any other by path.
    dialogs->PushText(QStringLiteral("/dev/ttyS2"));
    form->btnSelDeviceClick();
    // System ports count from 0 in their path and from 1 in the settings: /dev/ttyS2 is number 3.
    EXPECT_EQ(comm->Settings().comNumber, 3);
    EXPECT_EQ(form->lblSelDevice->text(), QStringLiteral("/dev/ttyS2"));
    dialogs->PushText(QStringLiteral("/dev/ttyUSB0"));
    form->btnSelDeviceClick();
    // A path of another kind has no such number and is kept as text.
    EXPECT_EQ(comm->Settings().SerialDevice(), QStringLiteral("/dev/ttyUSB0"));

    // No dial-up networking here: the phonebook buttons say so; a cancelled choice of
    // phonebook gives "Default".
    dialogs->PushCancel();
    form->PhonebookBtnClick();
    EXPECT_EQ(form->PhonebookEdit->text(), QStringLiteral("Default"));
    const size_t before = dialogs->Records().size();
    // Each of the three buttons has to add exactly one message, hence the count taken before the
    // loop.
    for (TKBitBtn *button : {form->btnPBAddEntry, form->btnPBEditEntry, form->btnPBDeleteEntry})
        button->click();
    ASSERT_EQ(dialogs->Records().size(), before + 3);
    EXPECT_EQ(dialogs->Records().back().text, commlib::kDialUpUnavailable);
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error);

    // A gateway that cannot be reached: the reason in the status bar, the setup stays open.
    QTcpServer closed;
    // Listening without a given port lets the system pick a free one. Once the server is closed,
    // nothing answers there and the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    form->cbConnectTypeSelect(3);
    form->ethAddr->setEditText(QStringLiteral("127.0.0.1"));
    form->ledPort->setText(QString::number(port));
    form->btnCCIDetect->click();
    EXPECT_FALSE(form->StatusBar()->PanelText(0).isEmpty());
    // The group is usable again after the failure, so the user can correct the address; with no
    // gateway found, the list of its connections stays locked.
    EXPECT_TRUE(form->gbEthernetSetup->isEnabled());
    EXPECT_FALSE(form->cbCCIConnInfo->isEnabled());
}

TEST_F(SetupTest, ProxyPasswordIsKeptApartFromTheSettingsFile)
{
    Open();
    // The hook runs in place of the modal dialog: it fills in the fields, closes the form and
    // returns the result that btnProxyClick() goes by.
    form->RunProxyDialog = [](TfrmProxy &proxy) {
        EXPECT_EQ(proxy.windowTitle(), QStringLiteral("Proxy Settings"));
        EXPECT_EQ(proxy.ledPW->echoMode(), QLineEdit::Password);
        proxy.ledAddress->setText(QStringLiteral("127.0.0.1"));
        proxy.ledPort->setText(QStringLiteral("1080"));
        proxy.ledUsername->setText(QStringLiteral("user"));
        proxy.ledPW->setText(QStringLiteral("s3cret-pw"));
        // The position in the list is not the stored number: position 2 is saved as version 3.
        proxy.cbSocksVer->setCurrentIndex(2);
        proxy.accept();
        return proxy.result();
    };
    form->btnProxyClick();
    // The proxy form exists only during the call; afterwards there is none to ask.
    EXPECT_EQ(form->ProxyForm(), nullptr);
    // A reference to the engine's own settings, so the checks after the later dialogs see any
    // change those made.
    const CommSettings &s = comm->Settings();
    EXPECT_EQ(s.socksVersion, 3);
    EXPECT_EQ(s.proxyPort, 1080);
    EXPECT_EQ(s.proxyPassword, QStringLiteral("s3cret-pw"));

    // Cancel, and OK with a port that is no port, change nothing.
    form->RunProxyDialog = [](TfrmProxy &proxy) {
        // The form opens with the password in use, and what is typed over it is dropped on cancel.
        EXPECT_EQ(proxy.ledPW->text(), QStringLiteral("s3cret-pw"));
        proxy.ledPW->setText(QStringLiteral("other"));
        proxy.reject();
        return proxy.result();
    };
    form->btnProxyClick();
    form->RunProxyDialog = [](TfrmProxy &proxy) {
        // The port 70000 is above 65535, so accept() refuses it. The form stays open and its
        // result remains at Rejected, the value a dialog starts with.
        proxy.ledPort->setText(QStringLiteral("70000"));
        proxy.accept();
        EXPECT_EQ(proxy.result(), QDialog::Rejected);  // still open
        return proxy.result();
    };
    form->btnProxyClick();
    EXPECT_EQ(s.proxyPassword, QStringLiteral("s3cret-pw"));
    EXPECT_EQ(s.proxyPort, 1080);
    EXPECT_TRUE(dialogs->Texts().join(QLatin1Char('|')).contains(QStringLiteral("Range is 0 to 65535")));

    comm->close();
    QFile file(KeyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched for a part of the password, so it would be found under any key
    // name.
    EXPECT_FALSE(file.readAll().contains("s3cret"));
    CommSettings read;
    read.Load();
    EXPECT_EQ(read.proxyPassword, QStringLiteral("s3cret-pw"));
    EXPECT_EQ(read.socksVersion, 3);
}

TEST_F(SetupTest, TraceLogControls)
{
    QTemporaryDir dir;
    Open();
    form->btnDiagnosticsClick();
    form->ckCreateLog->setChecked(true);
    // The blanks around the path are dropped: the error message further down shows the name
    // without them. The folder does not exist yet.
    form->ledLogFileName->setText(QStringLiteral("  ") + dir.filePath(QStringLiteral("missing/comm.log")) + QStringLiteral(" "));
    // The button is enabled by hand to reach the handler while no log runs; the handler itself
    // then has to refuse the comment.
    form->btnAddComment->setEnabled(true);
    form->btnAddCommentClick();
    EXPECT_EQ(dialogs->Texts().last(), QStringLiteral("Log file is not currently open."));

    form->btnStartStopLogClick();
    // Starting succeeds although the folder is missing, because the log is collected in memory and
    // the file is written when it is sent.
    EXPECT_EQ(form->btnStartStopLog->text(), QStringLiteral("Send Log to File"));
    // The file name is locked while the log runs.
    EXPECT_FALSE(form->ledLogFileName->isEnabled());
    EXPECT_TRUE(form->btnPauseLog->isEnabled());
    form->ledComment->setText(QStringLiteral("first comment"));
    form->btnAddCommentClick();
    form->btnPauseLogClick();
    EXPECT_EQ(form->btnPauseLog->text(), QStringLiteral("Paused"));
    form->ledComment->setText(QStringLiteral("while paused"));
    // A comment added during a pause is left out of the log, as the written file shows at the end.
    form->btnAddCommentClick();
    form->btnPauseLogClick();
    EXPECT_EQ(form->btnPauseLog->text(), QStringLiteral("Pause"));

    // A folder that does not exist: the error box with the file and the reason, and the log
    // is kept to send again.
    form->btnStartStopLogClick();
    EXPECT_TRUE(dialogs->Texts().last().startsWith(
        QStringLiteral("Error saving the log file \"%1\": No such file or directory").arg(dir.filePath(QStringLiteral("missing/comm.log")))))
        << qPrintable(dialogs->Texts().last());
    EXPECT_TRUE(comm->TraceLog().Contains(QStringLiteral("first comment")));
    // After the failed write the log is still running, so the same button offers to send it once
    // more.
    EXPECT_EQ(form->btnStartStopLog->text(), QStringLiteral("Send Log to File"));

    // With the folder in place the second attempt succeeds, ends the log and puts the button back
    // to its first caption.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("missing")));
    form->btnStartStopLogClick();
    EXPECT_EQ(form->btnStartStopLog->text(), QStringLiteral("Start Logging"));
    EXPECT_FALSE(comm->TraceLog().Started());
    QFile file(dir.filePath(QStringLiteral("missing/comm.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("first comment"));
    EXPECT_FALSE(text.contains("while paused"));

    form->ckCreateLog->setChecked(false);
    EXPECT_FALSE(form->btnStartStopLog->isEnabled());
}

// Through the library, as the program uses it, against the simulated analyzer.
class SetupLinkTest : public linktest::LinkTest {
protected:
    void SetUp() override
    {
        // The base fixture sets up the engine, the host window and the library interface that the
        // lines below use.
        LinkTest::SetUp();
        form = TfrmCommSetup::Of(comm);
        ASSERT_NE(form, nullptr);
        form->edBackoffTimer->setText(comm->Settings().backoffTimer);
        // The book's folder has to be set before ShowCommSetup(), which reads the book.
        form->AddressBook().SetFolder(bookFolder.path());
        api.ShowCommSetup();
        ASSERT_TRUE(comm->isVisible());
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        // The file is removed after the base fixture has shut the engine down, so anything saved
        // on the way out goes too.
        QFile::remove(KeyFile());  // what the dialog saved stays with this test
    }
    bool SentStatus(int status) const
    {
        // The host window records the messages it receives; a status counts as sent when one of
        // them carries it in wparam.
        for (const linktest::Message &m : host.messages)
            if (m.msg == platform::KM_COMMSTATUS && m.wparam == static_cast<uint32_t>(status))
                return true;
        return false;
    }
    QTemporaryDir bookFolder;
    TfrmCommSetup *form = nullptr;
};

TEST_F(SetupLinkTest, WhileOnLineNothingCanDropOrChangeTheLink)
{
    ConnectTcp();
    // OK would drop the link, "Reset Defaults" and "CCI Detect" replace the port, and the
    // station address would send the host's next frames elsewhere.
    for (QWidget *w : std::initializer_list<QWidget *>{form->btnOK, form->btnResetDefaults, form->btnCCIDetect,
                                                       form->cbConnectType, form->gbEthernetSetup, form->gbPortSetup,
                                                       form->ckAllStations, form->ledModbusNodeAddress})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Retries can change during a connection, since they do not affect where the frames go.
    EXPECT_TRUE(form->edRetries->isEnabled());

    // The close box saves and keeps the link.
    comm->close();
    EXPECT_TRUE(api.IsOnline());
    EXPECT_TRUE(comm->CommPort().IsOpen());
    EXPECT_TRUE(QFile::exists(KeyFile()));
    // A transaction that still returns 0 shows that the link works and was not merely left marked
    // as open.
    EXPECT_EQ(Transact(QByteArray("\x04\x70\x01\x02", 4)), 0);

    // Logged off, the dialog is free again; OK takes the boxes and closes.
    api.ShowCommSetup();
    api.CommDisconnect(false);
    form->cbConnectTypeSelect(3);  // shows the address and port in use
    for (QWidget *w : std::initializer_list<QWidget *>{form->btnOK, form->btnResetDefaults, form->cbConnectType,
                                                       form->gbEthernetSetup, form->ckAllStations})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Earlier messages are dropped so that the offline status found below can come only from OK.
    host.messages.clear();
    form->btnOK->click();
    EXPECT_FALSE(api.IsOnline());
    EXPECT_FALSE(comm->CommPort().IsOpen());
    EXPECT_TRUE(SentStatus(csOffline));
    EXPECT_FALSE(comm->isVisible());
    // The next transaction connects again with the settings the dialog kept.
    EXPECT_EQ(Transact(QByteArray("\x04\x70\x01\x02", 4)), 0);
}

TEST_F(SetupLinkTest, EscapeSavesLikeTheCloseBox)
{
    Retype(form->edRetries, QStringLiteral("3"));
    // Escape goes to a field inside the dialog, where the focus would be, and has to reach the
    // dialog from there.
    QTest::keyClick(form->edRetries, Qt::Key_Escape);
    EXPECT_FALSE(comm->isVisible());
    EXPECT_EQ(QSettings(KeyFile(), QSettings::IniFormat).value(QStringLiteral("Comm/Retries")).toString(),
              QStringLiteral("3"));

    // A refused number keeps the dialog open, whichever way it is closed.
    api.ShowCommSetup();
    Retype(form->edRetries, QStringLiteral("0"));
    QTest::keyClick(form->edRetries, Qt::Key_Escape);
    EXPECT_TRUE(comm->isVisible());
    // The file still holds the 3 saved by the first Escape, so the refused 0 was not written.
    EXPECT_EQ(QSettings(KeyFile(), QSettings::IniFormat).value(QStringLiteral("Comm/Retries")).toString(),
              QStringLiteral("3"));
}

TEST_F(SetupLinkTest, ClosingTheMainWindowEndsTheProgramWhileTheDialogIsOpen)
{
    // The window is held by pointer because it has to be destroyed in the middle of the test.
    auto mainWindow = std::make_unique<QWidget>();
    mainWindow->show();
    // The main form is set before the dialog is shown, since showing it gives the dialog the main
    // form as its parent.
    platform::SetMainForm(mainWindow.get());
    api.ShowCommSetup();
    ASSERT_TRUE(comm->isVisible());
    EXPECT_EQ(comm->parentWidget(), mainWindow.get());

    // The event loop started on the next line does not return until the program quits, so the
    // close is queued to run inside it.
    QTimer::singleShot(0, mainWindow.get(), [&] { mainWindow->close(); });
    EXPECT_EQ(testsupport::ExecUntilQuit("the program to end once its main window closed"), 0);

    // The main window takes the dialog with it; the library knows it is gone.
    mainWindow.reset();
    // Destroying the window deletes the dialog as its child, and the library's pointer has to
    // become null. The fixture's comm must not be used after this.
    EXPECT_EQ(Comm(), nullptr);
    // The destroyed window was the registered main form, so the host takes that place again before
    // the teardown.
    platform::SetMainForm(&host);
}

TEST_F(SetupLinkTest, TheWinsockLampShowsTheLinksRealState)
{
    // The connected state may show as text in the first panel or in the bar's accessible
    // description; finding it in either one counts.
    const auto connectedShown = [&] {
        return form->StatusBar()->PanelText(0) == commlib::kWinsockConnected ||
               form->StatusBar()->accessibleDescription() == QStringLiteral("Socket connected");
    };
    ConnectTcp();
    EXPECT_EQ(comm->WinsockIcon(), 2);
    EXPECT_TRUE(connectedShown());

    api.CommDisconnect(false);
    // After logging off the lamp returns to 1 and neither text remains.
    EXPECT_EQ(comm->WinsockIcon(), 1);
    EXPECT_FALSE(connectedShown());

    // A connect that fails never shows the socket connected.
    analyzer.Close();
    // With the analyzer closed the attempt returns 1, and the lamp stays at 1 because no socket
    // was ever connected.
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_EQ(comm->WinsockIcon(), 1);
    EXPECT_FALSE(connectedShown());
}

TEST_F(SetupLinkTest, GatewayDetectionThroughTheDialog)
{
    const quint16 port = analyzer.ListenTcp();
    // The simulated gateway offers two names and reports station 17, the number the dialog should
    // take over.
    analyzer.SetGateway({"Analyzer A", "Analyzer B"}, "17");
    analyzer.SetAddress(17);
    form->cbConnectTypeSelect(3);
    form->ethAddr->setEditText(QStringLiteral("127.0.0.1"));
    form->ledPort->setText(QString::number(port));
    // The box for all stations is cleared so that the single node address is in use.
    form->ckAllStations->setChecked(false);
    form->btnCCIDetect->click();
    // The names arrive through the event loop after the click has returned, so events are
    // processed until both are listed.
    ASSERT_TRUE(linktest::PumpUntil([&] { return form->cbCCIConnInfo->count() == 2; }));
    EXPECT_TRUE(form->cbCCIConnInfo->isEnabled());
    // While a choice is awaited, the address and the connection type are locked.
    EXPECT_FALSE(form->gbEthernetSetup->isEnabled());
    EXPECT_FALSE(form->cbConnectType->isEnabled());

    form->cbCCIConnInfoSelect(1);
    // The analyzer's address also arrives later; its appearance in the field marks the end of the
    // detection.
    ASSERT_TRUE(linktest::PumpUntil([&] { return form->ledModbusNodeAddress->text() == QStringLiteral("17"); }));
    EXPECT_TRUE(form->gbEthernetSetup->isEnabled());
    // The address group is free again, but the type and the detect button stay locked after a
    // successful detection.
    EXPECT_FALSE(form->cbConnectType->isEnabled());
    EXPECT_FALSE(form->btnCCIDetect->isEnabled());
    // The last command carries the name at index 1, so the gateway was asked for the entry chosen
    // and not for the first one.
    EXPECT_EQ(analyzer.GatewayCommands().back(), QByteArray("CCISAnalyzer B"));
}

} // namespace
