#include "platform/power.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QUuid>

namespace platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

// The system bus's address as D-Bus finds it, read afresh for each watch: libdbus reads
// DBUS_SYSTEM_BUS_ADDRESS once per process and keeps what it found, so a watch that asked
// it for "the system bus" would go on reaching the bus of the first watch.
QString SystemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

// False when the address is a local socket that is not there (a container, a machine
// without D-Bus): then there is nothing to listen to, and the D-Bus machinery with its
// own thread is never started.
bool BusMayExist(const QString &address)
{
    const QString prefix = QStringLiteral("unix:path=");
    if (!address.startsWith(prefix) || address.contains(QLatin1Char(';')))
        return true;
    QString path = address.mid(prefix.size());
    path = path.left(path.indexOf(QLatin1Char(',')));  // later keys such as ",guid=..."
    return QFileInfo::exists(path);
}
} // namespace

SuspendWatch::SuspendWatch(const QString &busAddress, QObject *parent) : QObject(parent)
{
    const QString address = busAddress.isEmpty() ? SystemBusAddress() : busAddress;
    if (busAddress.isEmpty() && !BusMayExist(address))
        return;
    // A connection of our own, closed in the destructor while the application still runs,
    // rather than the process-wide system bus connection that Qt tears down only at exit.
    connectionName_ = QStringLiteral("korrin-suspend-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
    listening_ = bus.isConnected() && bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
}

SuspendWatch::~SuspendWatch()
{
    if (connectionName_.isEmpty())
        return;
    QDBusConnection bus(connectionName_);
    // Qt delivers the signal from the connection's own thread; once the hook is gone (the
    // disconnect waits for that thread to remove it) nothing more is delivered to this object.
    if (listening_)
        bus.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
    // With the hook, Qt tied the connection to this object's destroyed() and leaves that tie
    // after the disconnect. The connection is deleted on its own thread once the last handle
    // goes (below), and deleting it walks its ties: cut here, that walk cannot reach into this
    // object while this thread destroys it.
    disconnect(this, &QObject::destroyed, nullptr, nullptr);
    QDBusConnection::disconnectFromBus(connectionName_);
}

void SuspendWatch::PrepareForSleep(bool start)
{
    // The same signal with false says the system has resumed.
    if (start)
        emit AboutToSuspend();
}

} // namespace platform
