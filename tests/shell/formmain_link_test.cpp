// The link as the user meets it in the main window: the words of a link failure, the
// notice when the system is about to suspend, and a logon over a modem.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "commlib/comm.h"
#include "pages/status/statuspages.h"
#include "platform/paths.h"
#include "platform/power.h"
#include "shell/wait.h"
#include "support/grab.h"
#include "support/mainwindow_fixture.h"
#include "support/toolbar.h"
#include "support/waits.h"

namespace {

// A D-Bus bus of the test's own: dbus-daemon listening on a socket in a temporary folder,
// stopped by its process at the end. The test plays the login manager on it.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                  "</policy></busconfig>\n")
                       .arg(folder_.path())
                       .toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        while (daemon_.waitForReadyRead(testsupport::kHangLimitMs)) {
            address_ += QString::fromUtf8(daemon_.readAllStandardOutput());
            if (address_.endsWith(QLatin1Char('\n')))
                break;
        }
        address_ = address_.trimmed();
        if (!address_.isEmpty())
            QDBusConnection::connectToBus(address_, kName);
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(kName);
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000))
            daemon_.kill();
        daemon_.waitForFinished(3000);
    }
    QString Address() const { return address_; }
    bool Connected() const { return QDBusConnection(kName).isConnected(); }
    QString Why() { return QString::fromUtf8(daemon_.readAllStandardError()) + daemon_.errorString(); }

    // The test's connection takes the login manager's name.
    bool BecomeLoginManager() { return QDBusConnection(kName).registerService(QStringLiteral("org.freedesktop.login1")); }
    bool EmitPrepareForSleep(bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        return QDBusConnection(kName).send(signal);
    }
    // Returns once every other connection of the bus has taken what this one sent before
    // (a ping answered by each comes after it), and the program has handled it.
    void Settle()
    {
        QDBusConnection bus(kName);
        const QStringList names = bus.interface()->registeredServiceNames();
        for (const QString &name : names) {
            if (!name.startsWith(QLatin1Char(':')) || name == bus.baseService())
                continue;
            bus.call(QDBusMessage::createMethodCall(name, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
                                                    QStringLiteral("Ping")),
                     QDBus::Block, 3000);
        }
        QCoreApplication::processEvents();
    }

private:
    static inline const QString kName = QStringLiteral("test-login-manager");
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// Sets an environment variable for its lifetime and restores what was there before.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name_, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

class LinkInMainWindow : public testsupport::LiveMainWindow {
protected:
    // The modem dial's "Call Progress" window while it shows, wherever it belongs.
    static QDialog *CallProgressWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TapiStatus") && w->isVisible())
                return qobject_cast<QDialog *>(w);
        return nullptr;
    }
    int SuspendNotices() const
    {
        int n = 0;
        for (const auto &r : dialogs->Records())
            n += r.caption == QLatin1String("Attention") && r.text.startsWith(QStringLiteral("Veltranix found power suspended"));
        return n;
    }
};

TEST_F(LinkInMainWindow, AFailureOnAnEthernetLinkNamesTheAddressNotAComPort)
{
    InstallStatusPages();
    Build();
    Logon();
    const quint16 port = analyzer.ListenTcp();
    analyzer.Close();  // the analyzer goes away: the next read finds no connection
    const size_t before = dialogs->Records().size();
    ClickTab(page::Status);
    ASSERT_GT(dialogs->Records().size(), before);
    const QString text = dialogs->Records().back().text;
    EXPECT_FALSE(text.contains(QStringLiteral("Com port"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1, port %1").arg(port))) << text.toStdString();
}

TEST_F(LinkInMainWindow, TheSystemAboutToSuspendWhileConnectedBringsTheNotice)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Connected()) << "no private D-Bus bus: " << bus.Why().toStdString();
    // The window listens on the system bus, found where D-Bus says: this bus plays it.
    const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
    InstallStatusPages();
    Build();
    Logon();

    // Only the login manager's word counts.
    bus.EmitPrepareForSleep(true);
    bus.Settle();
    EXPECT_EQ(SuspendNotices(), 0);
    ASSERT_TRUE(bus.BecomeLoginManager());
    bus.EmitPrepareForSleep(false);  // the system has resumed: nothing to say
    bus.Settle();
    EXPECT_EQ(SuspendNotices(), 0);
    bus.EmitPrepareForSleep(true);
    bus.Settle();
    ASSERT_EQ(SuspendNotices(), 1);
    const auto &notice = dialogs->Records().back();
    EXPECT_EQ(notice.kind, platform::ScriptedDialogService::Kind::MessageBox);
    EXPECT_EQ(notice.text, QStringLiteral("Veltranix found power suspended, click OK button to continue.\n If the "
                                          "communication has problem, please recycle the communication port."));
    EXPECT_EQ(notice.buttons, static_cast<unsigned>(platform::MB_OK));

    // After a logoff: off line again.
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnLogoff"))));
    bus.EmitPrepareForSleep(true);
    bus.Settle();
    EXPECT_EQ(SuspendNotices(), 1);
}

TEST_F(LinkInMainWindow, WithoutASystemBusTheWatchStaysSilent)
{
    QTemporaryDir folder;
    const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS",
                              QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus-here")));
    const platform::SuspendWatch watch;
    EXPECT_FALSE(watch.Listening());
}

// Each watch finds the system bus where D-Bus says when it is made, so a window made again in
// the same process hears the bus of its own time (the D-Bus library reads that only once).
TEST_F(LinkInMainWindow, EachWatchHearsTheSystemBusNamedWhenItIsMade)
{
    for (int round = 0; round < 2; ++round) {
        PrivateBus bus;
        ASSERT_TRUE(bus.Connected()) << "no private D-Bus bus: " << bus.Why().toStdString();
        const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
        const platform::SuspendWatch watch;
        ASSERT_TRUE(watch.Listening()) << round;
        int heard = 0;
        QObject::connect(&watch, &platform::SuspendWatch::AboutToSuspend, [&heard] { ++heard; });
        ASSERT_TRUE(bus.BecomeLoginManager());
        bus.EmitPrepareForSleep(true);
        bus.Settle();
        EXPECT_EQ(heard, 1) << round;
    }
}

// How many connections an object's signal has (QObject::receivers, which Qt offers only to
// the object itself).
int Receivers(const QObject &object, const char *signal)
{
    struct Count : QObject {
        static int Of(const QObject &o, const char *s) { return (o.*&Count::receivers)(s); }
    };
    return Count::Of(object, signal);
}

// Listening ties the watch's destroyed() to its bus connection, which Qt deletes on its D-Bus
// thread once the watch has let it go; deleting it walks that tie into the watch. Left in
// place, the tie has that thread reach into the watch while the main thread destroys it, a
// race ThreadSanitizer cannot show here (the tests ignore that thread's accesses). So the
// watch cuts every tie to its destroyed() before it lets the connection go: a receiver the
// test ties to it is not reached either. (Qt's own tie cannot be told apart once destroyed()
// goes out: its slot, reached first, cuts it before the test's receiver runs.)
TEST_F(LinkInMainWindow, ADyingWatchLeavesNothingTiedToItsDestroyedSignal)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Connected()) << "no private D-Bus bus: " << bus.Why().toStdString();
    const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
    auto watch = std::make_unique<platform::SuspendWatch>();
    ASSERT_TRUE(watch->Listening());
    ASSERT_EQ(Receivers(*watch, SIGNAL(destroyed(QObject *))), 1) << "the bus connection's tie, which the watch must cut";
    bool reached = false;
    QObject::connect(watch.get(), &QObject::destroyed, [&reached] { reached = true; });
    watch.reset();
    EXPECT_FALSE(reached) << "the dying watch's destroyed() still reached its receivers";
}

// A call the modem could not place is a failed logon with the modem's reason; only the
// user's own Cancel says "Logon cancelled.".
TEST_F(LinkInMainWindow, AFailedModemCallIsAFailedLogonWithItsReason)
{
    analyzer.SetModem(true);
    const QString device = analyzer.OpenPty();
    ASSERT_FALSE(device.isEmpty());
    Build();
    commlib::CommSettings &link = Comm()->Settings();
    link.connectType = 1;  // modem
    link.comDevice = device;
    link.dialNum = QStringLiteral("555 0142");
    link.maxAttempts = QStringLiteral("1");
    link.allStations = false;
    link.modbusNodeAddress = QString::number(analyzer.Address());
    const std::pair<QByteArray, QString> answers[] = {
        {"BUSY", QStringLiteral("Logon fail!\nBUSY: the analyzer's line is busy.")},
        {"NO CARRIER", QStringLiteral("Logon fail!\nNO CARRIER")},
    };
    for (const auto &[answer, told] : answers) {
        SCOPED_TRACE(answer.constData());
        analyzer.Modem().SetDialResult(answer);
        const size_t boxes = dialogs->Records().size();
        ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnLogon"))));
        ASSERT_EQ(dialogs->Records().size(), boxes + 1);
        EXPECT_TRUE(dialogs->Records().back().text.startsWith(told)) << dialogs->Records().back().text.toStdString();
        EXPECT_FALSE(dialogs->Records().back().text.contains(QStringLiteral("cancel"), Qt::CaseInsensitive));
        EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    }
}

TEST_F(LinkInMainWindow, AModemDialShowsItsProgressAndKeepsTheCallHistoryWhenAsked)
{
    analyzer.SetModem(true);
    const QString device = analyzer.OpenPty();
    ASSERT_FALSE(device.isEmpty());
    InstallStatusPages();
    Build();
    TComm *engine = Comm();
    ASSERT_TRUE(engine);
    commlib::CommSettings &link = engine->Settings();
    link.comDevice = device;  // the modem's serial device, by path
    link.allStations = false;
    link.modbusNodeAddress = QString::number(analyzer.Address());
    // The user sets the modem up in the setup dialog and ticks "Create Tapi Log".
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnComm"))));
    auto *type = engine->findChild<QComboBox *>(QStringLiteral("cbConnectType"));
    ASSERT_TRUE(type);
    type->setFocus();
    for (int presses = 0; type->currentIndex() < 1 && presses < type->count(); ++presses)
        QTest::keyClick(type, Qt::Key_Down);
    ASSERT_EQ(link.connectType, 1);
    Type(engine->findChild<QLineEdit *>(QStringLiteral("ledDialNumber")), QStringLiteral("555 0142"));
    Type(engine->findChild<QLineEdit *>(QStringLiteral("ledMaxAttempts")), QStringLiteral("1"));
    auto *box = engine->findChild<QCheckBox *>(QStringLiteral("ckCreateTapiLog"));
    ASSERT_TRUE(box && box->isVisible());
    Click(box);
    Click(engine->findChild<QPushButton *>(QStringLiteral("btnOK")));
    ASSERT_TRUE(link.createTapiLog);
    ASSERT_EQ(link.dialNum, QStringLiteral("555 0142"));
    const QString history = platform::DataFile(QStringLiteral("APROTAPI.HIS"));

    // The modem keeps silent: the user follows the dial in "Call Progress" and cancels it.
    analyzer.Modem().SetSilent(true);
    QStringList seen;  // what the window showed while the dial ran
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDialog *progress = CallProgressWindow();
        if (!progress)
            return;
        watch.stop();
        seen << progress->windowTitle();
        for (const char *name : {"lblNumber", "lblAttempt", "lblStatus"})
            seen << progress->findChild<QLabel *>(QString::fromLatin1(name))->text();
        Click(progress->findChild<QPushButton *>(QStringLiteral("btnCancel")));
    });
    watch.start(5);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const size_t boxes = dialogs->Records().size();
    window->Action(QStringLiteral("tbtnLogon"))->trigger();
    EXPECT_EQ(seen, (QStringList{"Call Progress", "555 0142", "1 of 1", "Dialing 555 0142..."}));
    ASSERT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    ASSERT_GT(dialogs->Records().size(), boxes);
    EXPECT_EQ(dialogs->Records().back().text, QStringLiteral("Logon cancelled.\n\nThe call was cancelled."));

    // It answers: the call connects and the logon goes through; the window is gone.
    analyzer.Modem().SetSilent(false);
    window->Action(QStringLiteral("tbtnLogon"))->trigger();
    ASSERT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    EXPECT_FALSE(CallProgressWindow());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // One line a call: when it began, the number, the result.
    QFile file(history);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << history.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    file.close();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    const QStringList results = {QStringLiteral("The call was cancelled."), QStringLiteral("Connected at 9600 baud")};
    for (int i = 0; i < 2; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << lines[i].toStdString();
        const QDateTime when = QDateTime::fromString(fields[0], Qt::ISODate);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d([+-]\\d\\d:\\d\\d|Z)$"))
                        .match(fields[0]).hasMatch()) << fields[0].toStdString();
        EXPECT_TRUE(when >= before && when <= after) << fields[0].toStdString();
        EXPECT_EQ(fields[1], QStringLiteral("555 0142"));
        EXPECT_EQ(fields[2], results[i]);
    }

    // Without the box the dial leaves no line.
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnLogoff"))));
    link.createTapiLog = false;
    window->Action(QStringLiteral("tbtnLogon"))->trigger();
    ASSERT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QLatin1Char('\n')), 2);
}

// The dial's "Call Progress" window opens while the logon's wait window ("Processing Data,
// Please Wait...") stays on top: it belongs to that window and opens over it, beside it, so
// that nothing covers its device, number, attempt and status and the wait window stays
// readable too.
TEST_F(LinkInMainWindow, TheCallProgressOpensOverTheWaitWindowWithNothingCoveringIt)
{
    analyzer.SetModem(true);
    const QString device = analyzer.OpenPty();
    ASSERT_FALSE(device.isEmpty());
    InstallStatusPages();
    Build();
    window->show();
    commlib::CommSettings &link = Comm()->Settings();
    link.connectType = 1;  // the modem
    link.comDevice = device;
    link.allStations = false;
    link.modbusNodeAddress = QString::number(analyzer.Address());
    link.dialNum = QStringLiteral("555 0142");
    link.maxAttempts = QStringLiteral("1");
    analyzer.Modem().SetSilent(true);

    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDialog *progress = CallProgressWindow();
        if (!progress || progress->findChild<QLabel *>(QStringLiteral("lblAttempt"))->text().isEmpty())
            return;
        watch.stop();
        seen = true;
        TWait *wait = Wait();
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(progress->parentWidget(), wait);
        EXPECT_TRUE(progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(progress->frameGeometry().intersects(wait->frameGeometry()));
        // Room above it for the title bar a window manager gives it, which then does not
        // cover the wait window's progress bar.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        EXPECT_GE(progress->geometry().top(), wait->frameGeometry().bottom() + QFontMetrics(titleFont).height());
        const testsupport::Picture screen = testsupport::Picture::Screen(QStringLiteral("call_progress_over_wait.png"));
        EXPECT_TRUE(screen.Saved());
        const std::pair<const char *, QString> shown[] = {{"lblDevice", device},
                                                          {"lblNumber", QStringLiteral("555 0142")},
                                                          {"lblAttempt", QStringLiteral("1 of 1")},
                                                          {"lblStatus", QStringLiteral("Dialing 555 0142...")}};
        for (const auto &[name, text] : shown)
            EXPECT_TRUE(screen.ShowsText(progress->findChild<QLabel *>(QString::fromLatin1(name)), text));
        EXPECT_TRUE(screen.ShowsWhole(wait->Label1));
        Click(progress->findChild<QPushButton *>(QStringLiteral("btnCancel")));
    });
    watch.start(5);
    window->Action(QStringLiteral("tbtnLogon"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(CallProgressWindow());
    EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
}

} // namespace
