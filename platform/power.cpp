#include "platform/power.h"

#include <QDBusConnection>
#include <QUuid>

namespace platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
} // namespace

namespace {
QDBusConnection Bus(const QString &name) { return name.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(name); }
} // namespace

SuspendWatch::SuspendWatch(const QString &busAddress, QObject *parent) : QObject(parent)
{
    if (!busAddress.isEmpty()) {
        connectionName_ = QStringLiteral("korrin-suspend-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(busAddress, connectionName_);
    }
    QDBusConnection bus = Bus(connectionName_);
    listening_ = bus.isConnected() && bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
}

SuspendWatch::~SuspendWatch()
{
    QDBusConnection bus = Bus(connectionName_);
    if (listening_)
        bus.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

void SuspendWatch::PrepareForSleep(bool start)
{
    // The same signal with false says the system has resumed.
    if (start)
        emit AboutToSuspend();
}

} // namespace platform
