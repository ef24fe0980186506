#pragma once
// Loads a shared library by absolute path from the executable's folder and binds its
// entry points by name. A table may write a name with an '@' prefix, as a library's
// interface lists it ("@SendReceive"); it is looked up without the '@' (ELF reserves '@'
// for symbol versions). A library that lacks any entry point of the table counts as not
// loaded.
#include <QString>
#include <initializer_list>

#include "platform_export.h"

namespace platform {

// One entry point to bind: its name as the table lists it and where to store the address.
struct EntryPoint {
    const char *name;
    void **address;
};

// Binds a table of function pointers: EntryPoint{"@SendReceive", (void**)&fn}.
template <class F>
EntryPoint Bind(const char *name, F *&function)
{
    return EntryPoint{name, reinterpret_cast<void **>(&function)};
}

class PLATFORM_API SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();  // never unloads: code of the library may still be referenced
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Opens fileName from the executable's folder (or the absolute path given). On any
    // failure returns false, clears every address of the table and sets Error().
    bool Load(const QString &fileName, std::initializer_list<EntryPoint> entries);
    bool Loaded() const { return handle_ != nullptr; }
    QString Error() const { return error_; }
    QString Path() const { return path_; }
    void *Resolve(const char *name) const;

    // The symbol a table's name is looked up by: "@Name" -> "Name".
    static QByteArray ElfName(const char *name);

private:
    void *handle_ = nullptr;
    QString error_;
    QString path_;
};

} // namespace platform
