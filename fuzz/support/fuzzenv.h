#pragma once
// What every fuzz target shares: an offscreen Qt application with config and data folders
// of the process's own (so a target never touches the user's files), a scratch folder for
// the files a target reads and writes, and the check that turns a broken promise into a
// crash the fuzzer reports with its input.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzenv {

// Sets QT_QPA_PLATFORM=offscreen and fresh XDG folders, then creates the QApplication.
// Called once from LLVMFuzzerInitialize; the fuzzer's own arguments are not given to Qt.
void Start();

// A path in the process's scratch folder.
QString Path(const char *name);
// Writes bytes to a file of the scratch folder (replacing it) and returns its path.
QString WriteFile(const char *name, const uint8_t *data, size_t size);
QByteArray ReadFile(const QString &path);

// Delivers what a run left queued: posted and window-system events, deferred deletes. Called
// at the end of every run, so that what the run allocated for them is freed within it and
// the next run starts from an empty queue. libFuzzer counts a run's allocations against its
// frees and runs a whole leak check after every run that keeps more than it frees; a queue
// that carries over makes every run look like that and the checks take all the time.
void Settle();

// Settles when it goes: the first object of every run, so that each way out of it settles.
struct SettleAtEnd {
    SettleAtEnd() = default;
    SettleAtEnd(const SettleAtEnd &) = delete;
    SettleAtEnd &operator=(const SettleAtEnd &) = delete;
    ~SettleAtEnd() { Settle(); }
};

// Prints what failed and aborts, so the fuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char *file, int line, const char *what);

} // namespace fuzzenv

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : fuzzenv::Fail(__FILE__, __LINE__, #condition))
