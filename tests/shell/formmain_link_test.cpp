// The link as the user meets it in the main window: the words of a link failure, the
// notice when the system is about to suspend, and a logon over a modem.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "pages/status/statuspages.h"
#include "support/mainwindow_fixture.h"
#include "support/toolbar.h"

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
        while (daemon_.waitForReadyRead(5000)) {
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

class LinkInMainWindow : public testsupport::LiveMainWindow {
protected:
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
    suspendBus = bus.Address();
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

} // namespace
