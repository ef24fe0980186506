/*
 * Works out the data folder anew on each call; AppDataFolder tries to create it but reports no
 * failure, so ExistingAppDataFolder checks the disk afterwards.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString AppDataFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korrin");
    QDir().mkpath(dir);
    return dir;
}

QString ExistingAppDataFolder()
{
    const QString folder = AppDataFolder();
    return !folder.isEmpty() && QDir(folder).exists() ? QDir(folder).absolutePath() : QString();
}

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, ask the kernel.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// A relative name is joined to the folder, while a name that is already absolute comes back
// unchanged.
QString DataFile(const QString &name) { return QDir(AppDataFolder()).absoluteFilePath(name); }

} // namespace platform
