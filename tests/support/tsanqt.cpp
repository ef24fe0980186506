// Linked into the test executables of the ThreadSanitizer build only (scripts/tsan.sh): two
// things the distribution's Qt does in ways the tool cannot follow are done here in ways it
// can. Qt is not built with ThreadSanitizer, so the tool sees neither Qt's own locks (futexes
// inside Qt) nor the accesses of Qt's code; it sees the C library calls Qt makes.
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
#include <QThreadPool>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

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
