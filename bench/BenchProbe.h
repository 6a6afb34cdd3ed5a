#pragma once

// Measurement hooks read by bench/run.sh. Header-only so the shell and the
// benchmark's floor program report in exactly the same way. Everything is off
// unless one of these environment variables is "1":
//
//   ORVEK_BENCH_FIRST_FRAME        at the window's first frameSwapped print
//                                  "first-frame <ms> vmhwm_kb=<kB> cpu_ms=<ms>"
//   ORVEK_BENCH_EXIT_AT_FIRST_FRAME  print as above, then _exit(0) at once
//                                  (no teardown, so callgrind counts start-up only)
//   ORVEK_BENCH_COUNT_FRAMES       count frameSwapped; on each SIGUSR1 print
//                                  "frames <n> t_ms=<ms> cpu_ms=<ms> vmhwm_kb=<kB>"
//
// <ms> and t_ms are milliseconds since exec: since ORVEK_BENCH_EXEC_NS
// (CLOCK_REALTIME in ns, stamped by the launcher just before exec) when set,
// otherwise since the kernel's start time of the process (10 ms resolution).
// cpu_ms is user + system time of all threads; vmhwm_kb is VmHWM (peak RSS).
// Lines go to stderr with write(2); the SIGUSR1 report runs inside the signal
// handler and so uses only async-signal-safe calls.
//
// Call installBenchProbe(window) once, right after the window is created and
// before control returns to the event loop (the first frame comes from it).

#include <QQuickWindow>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace OrvekBenchProbe {

inline std::atomic<long long> frameCount{0};
inline long long execRealtimeNs = 0;

inline bool envOn(const char *name)
{
    const char *v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

inline long long clockNs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Fixed-size line buffer with signal-safe formatting.
struct Line
{
    char buf[256];
    int len = 0;

    void text(const char *s)
    {
        while (*s && len < int(sizeof buf) - 1)
            buf[len++] = *s++;
    }
    void number(long long v)
    {
        char tmp[24];
        int n = 0;
        bool neg = v < 0;
        unsigned long long u = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (neg)
            tmp[n++] = '-';
        while (n && len < int(sizeof buf) - 1)
            buf[len++] = tmp[--n];
    }
    // Microseconds as milliseconds with three decimals.
    void millis(long long us)
    {
        if (us < 0) {
            text("-");
            us = -us;
        }
        number(us / 1000);
        text(".");
        long long frac = us % 1000;
        if (frac < 100)
            text("0");
        if (frac < 10)
            text("0");
        number(frac);
    }
    void flush()
    {
        buf[len++] = '\n';
        const char *p = buf;
        int left = len;
        while (left > 0) {
            ssize_t w = ::write(STDERR_FILENO, p, size_t(left));
            if (w <= 0)
                break;
            p += w;
            left -= int(w);
        }
    }
};

inline long long elapsedUs()
{
    return (clockNs(CLOCK_REALTIME) - execRealtimeNs) / 1000;
}

inline long long cpuUs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// VmHWM in kB from /proc/self/status, -1 when unreadable.
inline long long vmHwmKb()
{
    char buf[4096];
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t n = 0, r;
    while (n < ssize_t(sizeof buf) - 1 && (r = ::read(fd, buf + n, sizeof buf - 1 - size_t(n))) > 0)
        n += r;
    ::close(fd);
    buf[n] = '\0';
    const char *p = std::strstr(buf, "VmHWM:");
    if (!p)
        return -1;
    p += 6;
    while (*p == ' ' || *p == '\t')
        ++p;
    long long kb = 0;
    while (*p >= '0' && *p <= '9')
        kb = kb * 10 + (*p++ - '0');
    return kb;
}

// Exec time on CLOCK_REALTIME: the launcher's stamp, else the kernel's start time.
inline long long findExecRealtimeNs()
{
    if (const char *stamp = std::getenv("ORVEK_BENCH_EXEC_NS")) {
        long long v = std::atoll(stamp);
        if (v > 0)
            return v;
    }
    char buf[1024];
    int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf - 1) : -1;
    if (fd >= 0)
        ::close(fd);
    if (n <= 0)
        return clockNs(CLOCK_REALTIME);
    buf[n] = '\0';
    // Field 22 (starttime, in clock ticks since boot); the name in field 2 may hold spaces.
    const char *p = std::strrchr(buf, ')');
    int field = 2;
    while (p && *p && field < 22) {
        if (*p++ == ' ')
            ++field;
    }
    long long ticks = p ? std::atoll(p) : 0;
    long long sinceBootNs = ticks * (1000000000LL / sysconf(_SC_CLK_TCK));
    long long ageNs = clockNs(CLOCK_BOOTTIME) - sinceBootNs;
    return clockNs(CLOCK_REALTIME) - ageNs;
}

inline void reportFrames(int)
{
    const int savedErrno = errno;
    Line line;
    line.text("frames ");
    line.number(frameCount.load(std::memory_order_relaxed));
    line.text(" t_ms=");
    line.millis(elapsedUs());
    line.text(" cpu_ms=");
    line.millis(cpuUs());
    line.text(" vmhwm_kb=");
    line.number(vmHwmKb());
    line.flush();
    errno = savedErrno;
}

} // namespace OrvekBenchProbe

inline void installBenchProbe(QQuickWindow *window)
{
    using namespace OrvekBenchProbe;
    const bool firstFrame = envOn("ORVEK_BENCH_FIRST_FRAME");
    const bool exitAtFirstFrame = envOn("ORVEK_BENCH_EXIT_AT_FIRST_FRAME");
    const bool countFrames = envOn("ORVEK_BENCH_COUNT_FRAMES");
    if (!window || !(firstFrame || exitAtFirstFrame || countFrames))
        return;
    execRealtimeNs = findExecRealtimeNs();

    if (firstFrame || exitAtFirstFrame) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [once, exitAtFirstFrame] {
            QObject::disconnect(*once);
            Line line;
            line.text("first-frame ");
            line.millis(elapsedUs());
            line.text(" vmhwm_kb=");
            line.number(vmHwmKb());
            line.text(" cpu_ms=");
            line.millis(cpuUs());
            line.flush();
            if (exitAtFirstFrame)
                ::_exit(0);
        }, Qt::DirectConnection);
    }

    if (countFrames) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            frameCount.fetch_add(1, std::memory_order_relaxed);
        }, Qt::DirectConnection);
        struct sigaction sa{};
        sa.sa_handler = reportFrames;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &sa, nullptr);
    }
}
