/*
 * Opens a shared library and fills a table of function pointers all or nothing: the addresses are
 * cleared first, looked up one by one, and cleared again if one is missing. Only a complete table
 * sets the handle that Resolve uses.
 */
#include "library.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

#include "paths.h"

namespace platform {

SharedLibrary::~SharedLibrary() = default;

QByteArray SharedLibrary::ElfName(const char *name)
{
    QByteArray n(name);
    if (n.startsWith('@'))
        n.remove(0, 1);
    return n;
}

void *SharedLibrary::Resolve(const char *name) const
{
    return handle_ ? dlsym(handle_, ElfName(name).constData()) : nullptr;
}

bool SharedLibrary::Load(const QString &fileName, std::initializer_list<EntryPoint> entries)
{
    // Cleared first so that a failed dlopen leaves no pointers from an earlier load.
    for (const EntryPoint &e : entries)
        *e.address = nullptr;
    error_.clear();
    path_ = QFileInfo(fileName).isAbsolute() ? fileName : QDir(ExecutableFolder()).absoluteFilePath(fileName);
    // Never search the library path: only the file beside the executable may be loaded.
    void *handle = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror also clears the message, so it is read once and kept.
        const char *why = dlerror();
        error_ = why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot open %1").arg(path_);
        return false;
    }
    QStringList missing;
    // Runs through the whole table even after a miss, so the error names every absent entry point.
    for (const EntryPoint &e : entries) {
        void *address = dlsym(handle, ElfName(e.name).constData());
        if (!address)
            missing << QString::fromLatin1(e.name);
        *e.address = address;
    }
    if (!missing.isEmpty()) {
        for (const EntryPoint &e : entries)
            *e.address = nullptr;
        error_ = QStringLiteral("%1 lacks the entry point(s) %2").arg(path_, missing.join(QStringLiteral(", ")));
        // The library stays mapped (never unloaded) but counts as not loaded.
        return false;
    }
    handle_ = handle;
    return true;
}

} // namespace platform
