#include "fuzzenv.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzenv {

namespace {

QTemporaryDir *Home()
{
    // Lives as long as the process; removed when the fuzzer exits normally. In memory where
    // the system has a memory file system: every saved file is synced to disk on commit,
    // which on a disk costs more than the rest of an input's run.
    static const QString parent = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                        : QDir::tempPath();
    static QTemporaryDir dir(parent + QStringLiteral("/korrin-fuzz-XXXXXX"));
    return &dir;
}

void SetEnv(const char *name, const QString &value)
{
    setenv(name, value.toLocal8Bit().constData(), 1);
}

} // namespace

void Start()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never the user's desktop keyring or session bus.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir *home = Home();
    if (!home->isValid())
        Fail(__FILE__, __LINE__, "cannot make the scratch folder");
    const QString runtime = home->filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetEnv("XDG_CONFIG_HOME", home->filePath(QStringLiteral("config")));
    SetEnv("XDG_DATA_HOME", home->filePath(QStringLiteral("data")));
    SetEnv("XDG_RUNTIME_DIR", runtime);
    QDir().mkpath(home->filePath(QStringLiteral("files")));

    static int argc = 1;
    static char name[] = "korrin-fuzz";
    static char *argv[] = {name, nullptr};
    // Never destroyed: singletons of the targets may still use it while the process ends.
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    QApplication::setApplicationName(QStringLiteral("korrin-fuzz"));
}

QString Path(const char *name)
{
    return Home()->filePath(QStringLiteral("files/") + QString::fromLatin1(name));
}

QString WriteFile(const char *name, const uint8_t *data, size_t size)
{
    const QString path = Path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        Fail(__FILE__, __LINE__, "cannot write the input file");
    return path;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(__FILE__, __LINE__, "cannot read back a written file");
    return file.readAll();
}

void Settle()
{
    // Twice: a delivered event may post another (a hide posts its update request).
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void Fail(const char *file, int line, const char *what)
{
    std::fprintf(stderr, "\n==== fuzz check failed at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzzenv
