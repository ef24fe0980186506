#pragma once
// Power notifications: the system is about to suspend. On Linux, systemd-logind announces
// it with the signal PrepareForSleep(true) of org.freedesktop.login1.Manager on the
// system bus; a system without logind, or without a system bus, sends nothing and the
// watch stays silent.
#include <QObject>
#include <QString>

#include "platform_export.h"

namespace platform {

class PLATFORM_API SuspendWatch : public QObject {
    Q_OBJECT
public:
    // Listens on the bus at busAddress (a D-Bus address such as "unix:path=..."), or on the
    // system bus when it is empty. Only logind's own signal counts: the sender must own
    // the name org.freedesktop.login1.
    explicit SuspendWatch(const QString &busAddress = {}, QObject *parent = nullptr);
    ~SuspendWatch() override;

    // False when the bus could not be reached: no notice will come.
    bool Listening() const { return listening_; }

signals:
    void AboutToSuspend();

private slots:
    void PrepareForSleep(bool start);

private:
    QString connectionName_;  // the watch's own connection; empty when there is no bus to reach
    bool listening_ = false;
};

} // namespace platform
