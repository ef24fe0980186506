// Linked into the test executables of the ThreadSanitizer build only (scripts/tsan.sh): two
// things the distribution's Qt does in ways the tool cannot follow are done here in ways it
// can, and one thread of Qt's whose hand-overs cannot be done so is left out. Qt is not
// built with ThreadSanitizer, so the tool sees neither Qt's own locks (futexes inside Qt)
// nor the accesses of Qt's code; it sees the C library calls Qt makes.
//
// Child processes. Qt starts one (QProcess) with clone(CLONE_VM | CLONE_VFORK): the child runs
// in the parent's memory, on the parent's thread state, until it executes its program. The
// sanitizer's clone interceptor does its after-fork bookkeeping in the child, and with the
// memory shared that is the bookkeeping of the parent's own thread: from the first child
// process on, the sanitizer no longer sees that thread take and release its locks. Every later
// hand-off between that thread and another (the log worker's buffer, say) is then reported as
// a data race, and a real race would be missed. A suppression cannot mend that, so this clone
// starts such a child with fork(), whose bookkeeping the sanitizer does right; the child runs
// the same function, and the caller goes on once the child has executed its program (or
// ended), as with CLONE_VFORK. Any other clone goes to the one it would have reached.
//
// Qt's pooled tasks. Qt's raster paint engine and its image conversions split large work into
// tasks on a thread pool and wait for them on a semaphore of Qt's own. The tool sees a task
// made on one thread and run and freed on another with nothing in between, and reported every
// large fill of every painted widget. QThreadPool::start here runs the task at once on the
// thread that starts it, which is what waiting for it right away amounts to.
//
// Qt's D-Bus thread. Qt runs every D-Bus connection (the suspend watch's, a test's) on one
// thread of its own, and hands messages, replies, posted events, wait conditions and shared
// strings between it and the caller through its own locks and reference counts inside Qt,
// where the tool sees the memory (through the C library calls) but not the hand-over; none
// of this program's code runs there. Suppressions cannot name that thread: the tool sees
// only the frame that called into the C library on it, those frames (posted event delivery,
// wait conditions) are the same on the main thread, and it does not match suppressions
// against a thread's creation stack. So the tool ignores the memory accesses of
// that one thread, from the moment Qt's thread start names it "QDBusConnectionManager",
// before the thread runs anything of D-Bus; its locks still count (lock-order inversions are
// still reported). The other side of each hand-over, on the main thread, is then no race.
// What the ignore cannot see: anything that thread does to this program's objects. No code of
// ours runs there, but Qt's does, on our objects: a bus connection is deleted there, and
// deleting it walks every object whose destroyed() is still tied to it (Qt ties each object
// that receives a bus signal) and calls into that object under the connection's lock alone.
// Were that object being destroyed on the main thread at the time, the race would go
// unreported here. The suspend watch cuts that tie before it lets its connection go (see its
// destructor); mainwindow_tests' ADyingWatchLeavesNothingTiedToItsDestroyedSignal, in every
// build, is what fails when it does not.
#include <QThreadPool>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}

namespace {
// The calling thread's memory accesses ignored for as long as it lives; the tool wants the
// ignore ended before the thread ends.
struct IgnoredThread {
    IgnoredThread()
    {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~IgnoredThread()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
};
} // namespace

// Qt names each thread it starts (QThreadPrivate::start) before the thread runs anything of
// its own; the D-Bus thread is ignored from there on.
extern "C" int prctl(int option, ...)
{
    va_list more;
    va_start(more, option);
    const unsigned long arg2 = va_arg(more, unsigned long);
    const unsigned long arg3 = va_arg(more, unsigned long);
    const unsigned long arg4 = va_arg(more, unsigned long);
    const unsigned long arg5 = va_arg(more, unsigned long);
    va_end(more);
    if (option == PR_SET_NAME && arg2 != 0
        && std::strcmp(reinterpret_cast<const char *>(arg2), "QDBusConnectionManager") == 0) {
        thread_local const IgnoredThread ignored;
        static_cast<void>(ignored);
    }
    using Prctl = int (*)(int, ...);
    static const auto next = reinterpret_cast<Prctl>(dlsym(RTLD_NEXT, "prctl"));
    return next(option, arg2, arg3, arg4, arg5);
}

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *childTid = va_arg(more, pid_t *);
    va_end(more);

    constexpr int kSpawn = CLONE_VM | CLONE_VFORK;
    if ((flags & kSpawn) != kSpawn || (flags & CLONE_THREAD) != 0) {
        using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
        static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        return next(fn, stack, flags, arg, parentTid, tls, childTid);
    }
    // Closed in the child when it executes its program (or ends): the parent's read returns.
    int executed[2];
    if (pipe2(executed, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(executed[0]);
        _exit(fn(arg));
    }
    const int forkError = errno;
    close(executed[1]);
    if (pid > 0) {
        char byte;
        while (read(executed[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    close(executed[0]);
    if (pid < 0) {
        errno = forkError;
        return -1;
    }
    if ((flags & CLONE_PIDFD) != 0) {
        const long pidfd = syscall(SYS_pidfd_open, pid, 0);
        if (pidfd < 0)
            return -1;
        *parentTid = static_cast<pid_t>(pidfd);
    }
    return pid;
}

void QThreadPool::start(std::function<void()> functionToRun, int)
{
    functionToRun();
}
