// Streams keyboard reports and pointer moves over loopback UDP at the report receiver (with
// a native side that only records when each call arrives) and, in the same run, at a bare
// blocking recv loop on a socket set up the same way: the floor the receiver is held to.
//
//   injector_bench [--count N] [--step-ms MS] [--syscalls-only] [--x-latency-only] [--keys N]
//
// Prints p50/p99 latency from send to native call under a light paced load, and the highest
// rate of a ladder that arrives with nothing lost or reordered. Bounded: every ladder step
// sends for about --step-ms milliseconds, and the ladder stops at the first failing step.
//
// With an X display, also the latency the phone's user feels: from sending a keyboard report
// to the X server's key event, as a client watching the server sees it (XInput 2 raw key
// presses on a connection of the benchmark's own), for the receiver injecting through its
// XTest backend and for a bare loop: recv, XTestFakeKeyEvent twice, XFlush.
//
// Then the system calls per key event: --keys keyboard reports (each releases one key and
// presses the next), paced so that each arrives on its own, counted by `strace -c` attached
// to the receiving thread alone. With an X display both sides inject through XTest (the bare
// loop: recv, XTestFakeKeyEvent twice, XFlush); without one the receiver's native side only
// records and the bare loop only receives.

#include "injector/hid_keymap.h"
#include "injector/key_injector.h"
#include "injector/xtest_injector.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib last: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

using namespace zentile;
using namespace zentile::injector;
using Clock = std::chrono::steady_clock;

namespace {

// Datagram i of a stream: even i a keyboard report (one key, cycling through a..z, so that
// every report releases the previous key and presses a new one), odd i a pointer move whose
// dx/dy carry i itself.
int usageOf(std::size_t i)
{
    return 4 + int((i / 2) % 26);
}

// The index of the keyboard report that pressed `usage`: the first report at or after
// `expected` with that usage (reports lost in between are skipped); `none` if there is none.
std::size_t reportIndex(std::size_t expected, int usage, std::size_t none)
{
    for (std::size_t i = expected + (expected % 2); i < expected + 2 * 26 && i < none; i += 2) {
        if (usageOf(i) == usage)
            return i;
    }
    return none;
}

std::size_t encode(std::size_t i, unsigned char *out)
{
    if (i % 2 == 0) {
        const unsigned char report[9] = {1, 0, 0, static_cast<unsigned char>(usageOf(i)), 0, 0, 0, 0, 0};
        std::memcpy(out, report, sizeof report);
        return sizeof report;
    }
    const unsigned dx = unsigned(i & 0x7FFF);
    const unsigned dy = unsigned((i >> 15) & 0x7FFF);
    const unsigned char move[5] = {4, static_cast<unsigned char>(dx & 0xFF), static_cast<unsigned char>(dx >> 8),
                                   static_cast<unsigned char>(dy & 0xFF), static_cast<unsigned char>(dy >> 8)};
    std::memcpy(out, move, sizeof move);
    return sizeof move;
}

// What the receiving side saw of one stream.
struct Arrivals {
    explicit Arrivals(std::size_t count)
        : at(count)
    {
    }
    std::vector<Clock::time_point> at; // when datagram i reached its native call
    std::size_t expected = 0;          // index the next arrival should have
    std::size_t received = 0;
    std::size_t outOfOrder = 0;
    std::atomic<std::size_t> lastSeen{0}; // received, published for the idle watch

    // A gap is loss (counted by `received`); going backwards, or an unexpected report, is reordering.
    void arrive(std::size_t index)
    {
        if (index < expected || index >= at.size()) {
            ++outOfOrder;
            return;
        }
        at[index] = Clock::now();
        expected = index + 1;
        ++received;
        lastSeen.store(received, std::memory_order_relaxed);
    }
};

// Records the keyDown of a report and the mouseMove of a pointer move; completes at once.
class NullInjector final : public NativeInjector
{
public:
    Arrivals *arrivals = nullptr;

    std::string_view name() const override { return "null"; }
    QCoro::Task<> keyDown(int usage, int) override
    {
        arrivals->arrive(reportIndex(arrivals->expected, usage, arrivals->at.size()));
        co_return;
    }
    QCoro::Task<> keyUp(int, int) override { co_return; }
    QCoro::Task<> consumerDown(int) override { co_return; }
    QCoro::Task<> consumerUp(int) override { co_return; }
    QCoro::Task<> mouseMove(int dx, int dy) override
    {
        arrivals->arrive(std::size_t(dx) | (std::size_t(dy) << 15));
        co_return;
    }
    QCoro::Task<> mouseButton(int, bool) override { co_return; }
};

int boundSocket(sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one); // as the receiver binds
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return fd;
}

// Sends `count` datagrams to 127.0.0.1:port; `rate` datagrams per second (0: paced gently
// for latency). Returns the send times and the seconds the sending took.
struct SendResult {
    std::vector<Clock::time_point> sentAt;
    double seconds = 0;
};

SendResult sendStream(quint16 port, std::size_t count, double rate)
{
    SendResult result;
    result.sentAt.resize(count);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    unsigned char buffer[16];
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        if (rate > 0) {
            // Sleep rather than spin, so the receiving side keeps a core; datagrams that fell
            // due meanwhile go out back to back.
            const auto due = start + std::chrono::nanoseconds(std::int64_t(double(i) * 1e9 / rate));
            if (Clock::now() < due)
                std::this_thread::sleep_until(due);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const std::size_t size = encode(i, buffer);
        result.sentAt[i] = Clock::now();
        ::sendto(fd, buffer, size, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return result;
}

// ---- the two receiving sides -------------------------------------------------------------

struct Side {
    virtual ~Side() = default;
    virtual quint16 port() const = 0;
    // Receives until the sender is done and nothing arrived for a while.
    virtual void receive(Arrivals &arrivals, const std::atomic<bool> &senderDone) = 0;
};

struct ReceiverSide final : Side {
    NullInjector *null = nullptr;
    std::unique_ptr<KeyInjectorService> service;

    ReceiverSide()
    {
        auto injector = std::make_unique<NullInjector>();
        null = injector.get();
        service = std::make_unique<KeyInjectorService>(std::move(injector),
                                                       KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)});
        service->setSenderCheck([](const QHostAddress &) { return true; });
        QCoro::waitFor(service->start());
    }
    quint16 port() const override { return service->localPort(); }
    void receive(Arrivals &arrivals, const std::atomic<bool> &senderDone) override
    {
        null->arrivals = &arrivals;
        service->releaseAll(); // start each stream with nothing held
        QEventLoop loop;
        std::size_t seen = arrivals.lastSeen.load();
        QElapsedTimer quiet;
        quiet.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            const std::size_t now = arrivals.lastSeen.load();
            if (now != seen) {
                seen = now;
                quiet.restart();
            } else if (senderDone.load() && (now == arrivals.at.size() || quiet.elapsed() > 200)) {
                loop.quit();
            }
        });
        watch.start(5);
        loop.exec();
    }
};

struct BareSide final : Side {
    int fd = -1;
    sockaddr_in address{};

    BareSide()
    {
        fd = boundSocket(address);
        timeval timeout{0, 200 * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~BareSide() override { ::close(fd); }
    quint16 port() const override { return ntohs(address.sin_port); }
    void receive(Arrivals &arrivals, const std::atomic<bool> &senderDone) override
    {
        unsigned char buffer[64];
        for (;;) {
            const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
            if (size < 0) {
                if (senderDone.load())
                    return; // quiet for 200 ms after the sender finished
                continue;
            }
            if (size >= 9 && buffer[0] == 1) {
                arrivals.arrive(reportIndex(arrivals.expected, buffer[3], arrivals.at.size()));
            } else if (size >= 5 && buffer[0] == 4) {
                const std::size_t dx = std::size_t(buffer[1] | (buffer[2] << 8));
                const std::size_t dy = std::size_t(buffer[3] | (buffer[4] << 8));
                arrivals.arrive(dx | (dy << 15));
            }
            if (arrivals.received == arrivals.at.size() && senderDone.load())
                return;
        }
    }
};

struct StreamResult {
    std::size_t sent = 0;
    std::size_t received = 0;
    std::size_t outOfOrder = 0;
    double sendSeconds = 0;
    std::vector<double> latencyUs;
    bool clean() const { return received == sent && outOfOrder == 0; }
    // Adds one round's counts and latencies to these.
    void pool(const StreamResult &round)
    {
        sent += round.sent;
        received += round.received;
        outOfOrder += round.outOfOrder;
        latencyUs.insert(latencyUs.end(), round.latencyUs.begin(), round.latencyUs.end());
    }
};

StreamResult runStream(Side &side, std::size_t count, double rate)
{
    Arrivals arrivals(count);
    std::atomic<bool> done{false};
    SendResult sent;
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the receiver block first
        sent = sendStream(side.port(), count, rate);
        done = true;
    });
    side.receive(arrivals, done);
    sender.join();

    StreamResult result;
    result.sent = count;
    result.received = arrivals.received;
    result.outOfOrder = arrivals.outOfOrder;
    result.sendSeconds = sent.seconds;
    for (std::size_t i = 0; i < count; ++i) {
        if (arrivals.at[i] != Clock::time_point{})
            result.latencyUs.push_back(std::chrono::duration<double, std::micro>(arrivals.at[i] - sent.sentAt[i]).count());
    }
    std::sort(result.latencyUs.begin(), result.latencyUs.end());
    return result;
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return NAN;
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

struct Ladder {
    double bestRate = 0; // achieved datagrams/s of the fastest clean step
    double firstFailingTarget = 0;
};

Ladder climb(Side &side, double stepSeconds)
{
    Ladder ladder;
    for (double target = 20000; target <= 2.0e6; target *= std::sqrt(2.0)) {
        const auto count = std::size_t(std::clamp(target * stepSeconds, 2000.0, 400000.0));
        StreamResult result;
        double achieved = 0;
        // Other processes share the cores; a step fails only when a second try fails too.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            result = runStream(side, count, target);
            achieved = double(result.sent) / result.sendSeconds;
            std::printf("    target %8.0f/s  sent %7zu at %8.0f/s  received %7zu  out of order %zu%s\n", target,
                        result.sent, achieved, result.received, result.outOfOrder,
                        result.clean() ? "" : (attempt == 1 ? "  <- loss, retrying" : "  <- loss"));
            std::fflush(stdout);
            if (result.clean())
                break;
        }
        if (!result.clean()) {
            ladder.firstFailingTarget = target;
            break;
        }
        ladder.bestRate = std::max(ladder.bestRate, achieved);
        if (achieved < target * 0.8)
            break; // the sender itself cannot go faster on this machine
    }
    return ladder;
}

// ---- send -> X server key event ---------------------------------------------------------

// Keyboard report k of an X stream presses usage 4 + k % 26 (a..z) and releases the key before.
int xUsageOf(std::size_t k)
{
    return 4 + int(k % 26);
}

int xKeycodeOf(int usage)
{
    return *keymap::evdevCodeForUsage(usage) + 8;
}

// Records, from a thread and an X connection of its own, when each key press of a stream
// became an X event: the server reports every press to a client that selected raw key
// presses on the root window, whichever client injected it.
class KeyEventWatch
{
public:
    KeyEventWatch()
    {
        m_display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 2, minor = 0;
        if (!m_display || !XQueryExtension(m_display, "XInputExtension", &m_opcode, &event, &error)
            || XIQueryVersion(m_display, &major, &minor) != Success) {
            close();
            return;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits}; // once per press, not per device too
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        XSync(m_display, False);
        for (int usage = 4; usage < 30; ++usage)
            m_usageOfKeycode[std::size_t(xKeycodeOf(usage))] = usage;
        m_thread = std::thread([this] { watch(); });
    }
    ~KeyEventWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        close();
    }
    bool isWatching() const { return m_display != nullptr; }

    // Presses are recorded into `arrivals` until the next call (nullptr: not at all).
    void record(Arrivals *arrivals)
    {
        const std::lock_guard lock(m_mutex);
        m_arrivals = arrivals;
    }

private:
    void close()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }

    void watch()
    {
        while (!m_stop) {
            pollfd readable{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&readable, 1, 50);
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                XGenericEventCookie &cookie = event.xcookie;
                if (cookie.type != GenericEvent || cookie.extension != m_opcode || !XGetEventData(m_display, &cookie))
                    continue;
                if (cookie.evtype == XI_RawKeyPress) {
                    const auto *raw = static_cast<const XIRawEvent *>(cookie.data);
                    const int usage = raw->detail >= 0 && raw->detail < 256 ? m_usageOfKeycode[std::size_t(raw->detail)] : 0;
                    const std::lock_guard lock(m_mutex);
                    if (usage != 0 && m_arrivals) {
                        Arrivals &arrivals = *m_arrivals;
                        std::size_t index = arrivals.at.size();
                        for (std::size_t k = arrivals.expected; k < arrivals.expected + 26 && k < arrivals.at.size(); ++k) {
                            if (xUsageOf(k) == usage) {
                                index = k;
                                break;
                            }
                        }
                        arrivals.arrive(index);
                    }
                }
                XFreeEventData(m_display, &cookie);
            }
        }
    }

    Display *m_display = nullptr;
    int m_opcode = 0;
    std::array<int, 256> m_usageOfKeycode{};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    Arrivals *m_arrivals = nullptr;
};

// Sends `count` keyboard reports of an X stream to 127.0.0.1:port, `gap` apart.
std::vector<Clock::time_point> sendXStream(quint16 port, std::size_t count, std::chrono::microseconds gap)
{
    std::vector<Clock::time_point> sentAt(count);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    for (std::size_t k = 0; k < count; ++k) {
        std::this_thread::sleep_for(gap);
        const unsigned char report[9] = {1, 0, 0, static_cast<unsigned char>(xUsageOf(k)), 0, 0, 0, 0, 0};
        sentAt[k] = Clock::now();
        ::sendto(fd, report, sizeof report, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ::close(fd);
    return sentAt;
}

// One X stream at a side: `receive(done)` handles datagrams until the sender is done and
// the watch saw every press or nothing came for 200 ms.
StreamResult runXStream(KeyEventWatch &watch, quint16 port, std::size_t count,
                        const std::function<void(Arrivals &, const std::atomic<bool> &)> &receive)
{
    Arrivals arrivals(count);
    watch.record(&arrivals);
    std::atomic<bool> done{false};
    std::vector<Clock::time_point> sentAt;
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sentAt = sendXStream(port, count, std::chrono::microseconds(300));
        done = true;
    });
    receive(arrivals, done);
    sender.join();
    watch.record(nullptr);

    StreamResult result;
    result.sent = count;
    result.received = arrivals.received;
    result.outOfOrder = arrivals.outOfOrder;
    for (std::size_t k = 0; k < count; ++k) {
        if (arrivals.at[k] != Clock::time_point{})
            result.latencyUs.push_back(std::chrono::duration<double, std::micro>(arrivals.at[k] - sentAt[k]).count());
    }
    return result;
}

// Until the sender is done and every press was seen, or nothing was seen for 200 ms.
bool streamOver(const Arrivals &arrivals, const std::atomic<bool> &senderDone, std::size_t &seen, QElapsedTimer &quiet)
{
    const std::size_t now = arrivals.lastSeen.load();
    if (now != seen) {
        seen = now;
        quiet.restart();
        return false;
    }
    return senderDone.load() && (now == arrivals.at.size() || quiet.elapsed() > 200);
}

// Latency to the X server's key event of the receiver (XTest backend) and of the bare loop,
// in alternating rounds. Prints nothing and returns false without a display or XInput 2.
bool xEventLatency(std::size_t count, StreamResult &receiverOut, StreamResult &bareOut)
{
    KeyEventWatch watch;
    if (!watch.isWatching())
        return false;
    KeyInjectorService service(std::make_unique<XTestInjector>(), KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)});
    service.setSenderCheck([](const QHostAddress &) { return true; });
    QCoro::waitFor(service.start());
    BareSide bare;
    Display *display = XOpenDisplay(nullptr);

    const auto receiveByService = [&](Arrivals &arrivals, const std::atomic<bool> &senderDone) {
        QEventLoop loop;
        std::size_t seen = 0;
        QElapsedTimer quiet;
        quiet.start();
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (streamOver(arrivals, senderDone, seen, quiet))
                loop.quit();
        });
        check.start(5);
        loop.exec();
        service.releaseAll();
    };
    const auto receiveBare = [&](Arrivals &arrivals, const std::atomic<bool> &senderDone) {
        unsigned char buffer[64];
        unsigned held = 0;
        std::size_t seen = 0;
        QElapsedTimer quiet;
        quiet.start();
        while (!streamOver(arrivals, senderDone, seen, quiet)) {
            const ssize_t size = ::recv(bare.fd, buffer, sizeof buffer, 0);
            if (size < 9 || buffer[0] != 1)
                continue;
            const auto keycode = unsigned(xKeycodeOf(buffer[3]));
            if (held != 0)
                XTestFakeKeyEvent(display, held, False, CurrentTime);
            XTestFakeKeyEvent(display, keycode, True, CurrentTime);
            XFlush(display);
            held = keycode;
        }
        if (held != 0) {
            XTestFakeKeyEvent(display, held, False, CurrentTime);
            XFlush(display);
        }
    };

    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        receiverOut.pool(runXStream(watch, service.localPort(), count / kRounds, receiveByService));
        bareOut.pool(runXStream(watch, bare.port(), count / kRounds, receiveBare));
    }
    std::sort(receiverOut.latencyUs.begin(), receiverOut.latencyUs.end());
    std::sort(bareOut.latencyUs.begin(), bareOut.latencyUs.end());
    XCloseDisplay(display);
    return true;
}

// ---- system calls per key event ----------------------------------------------------------

// The calls strace counted, by name, and in all.
struct SyscallCount {
    std::map<std::string, long> byName;
    long total = 0;
};

bool traced()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atol(line.c_str() + 10) != 0;
    }
    return false;
}

// Runs `work` with `strace -c` attached to this process's main thread (the receiving side;
// the sender thread is not traced). nullopt when strace is missing or may not attach.
std::optional<SyscallCount> countSyscalls(const std::function<void()> &work)
{
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    char path[] = "/tmp/injector-bench-strace-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    const std::string target = std::to_string(::getpid());
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::execlp("strace", "strace", "-c", "-o", path, "-p", target.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    bool attached = false;
    for (int i = 0; i < 300 && !attached; ++i) {
        attached = traced();
        if (!attached) {
            int status = 0;
            if (::waitpid(tracer, &status, WNOHANG) == tracer)
                break; // strace gave up (not installed, not permitted)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!attached) {
        ::kill(tracer, SIGKILL);
        ::waitpid(tracer, nullptr, 0);
        ::unlink(path);
        return std::nullopt;
    }
    work();
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);

    SyscallCount count;
    std::ifstream report(path);
    std::string line;
    while (std::getline(report, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (words.size() < 5 || !std::isdigit(static_cast<unsigned char>(words[0][0])))
            continue;
        const long calls = std::atol(words[3].c_str());
        if (words.back() == "total")
            count.total = calls;
        else
            count.byName[words.back()] = calls;
    }
    ::unlink(path);
    return count;
}

// Sends `count` keyboard reports (usage cycling a..z) to 127.0.0.1:port, `gap` apart, then a
// ping; returns once the pong came back (or after 5 s).
void sendKeyReports(quint16 port, std::size_t count, std::chrono::microseconds gap, bool ping)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    for (std::size_t i = 0; i < count; ++i) {
        std::this_thread::sleep_for(gap);
        const unsigned char report[9] = {1, 0, 0, static_cast<unsigned char>(usageOf(2 * i)), 0, 0, 0, 0, 0};
        ::sendto(fd, report, sizeof report, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    if (ping) {
        const unsigned char type = 2;
        ::sendto(fd, &type, 1, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        unsigned char pong[16];
        ::recv(fd, pong, sizeof pong, 0);
    }
    ::close(fd);
}

// Datagrams the kernel dropped on the loopback UDP socket bound to `port` (its receive
// buffer was full), from /proc/net/udp; 0 when it is not listed.
long udpDrops(quint16 port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() >= 13 && words[1] == local)
            return std::atol(words.back().c_str());
    }
    return 0;
}

struct SyscallRun {
    std::optional<SyscallCount> count;
    std::size_t keys = 0;
};

// The receiver, with XTest as its native side when there is a display.
SyscallRun receiverSyscalls(std::size_t keys, bool xtest)
{
    std::unique_ptr<NativeInjector> native;
    if (xtest)
        native = std::make_unique<XTestInjector>();
    else
        native = std::make_unique<NullInjector>();
    Arrivals arrivals(1);
    if (auto *null = dynamic_cast<NullInjector *>(native.get()))
        null->arrivals = &arrivals;
    KeyInjectorService service(std::move(native), KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)});
    service.setSenderCheck([](const QHostAddress &) { return true; });
    QCoro::waitFor(service.start());
    const quint16 port = service.localPort();

    SyscallRun run;
    const long dropsBefore = udpDrops(port);
    run.count = countSyscalls([&] {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            sendKeyReports(port, keys, std::chrono::microseconds(300), true);
            done = true;
        });
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (done.load())
                loop.quit();
        });
        watch.start(50);
        loop.exec();
        sender.join();
    });
    // Per report that reached the receiver: the traced receiver may fall behind and lose some.
    run.keys = keys - std::size_t(std::clamp(udpDrops(port) - dropsBefore, 0L, long(keys)));
    service.releaseAll();
    return run;
}

// The floor: a blocking recv loop, injecting through XTest itself when there is a display.
SyscallRun bareSyscalls(std::size_t keys, bool xtest)
{
    BareSide bare;
    Display *display = xtest ? XOpenDisplay(nullptr) : nullptr;
    SyscallRun run;
    run.keys = keys;
    run.count = countSyscalls([&] {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            sendKeyReports(bare.port(), keys, std::chrono::microseconds(300), false);
            done = true;
        });
        unsigned char buffer[64];
        int held = 0;
        std::size_t received = 0;
        while (received < keys) {
            const ssize_t size = ::recv(bare.fd, buffer, sizeof buffer, 0);
            if (size < 0 && done.load())
                break; // quiet for 200 ms after the sender finished: the rest was lost
            if (size < 0)
                continue;
            if (size < 9 || buffer[0] != 1)
                continue;
            ++received;
            if (display) {
                // Linux input code + 8: a..z are not in HID order there, but any key will do.
                const int keycode = 38 + buffer[3] % 20;
                if (held != 0)
                    XTestFakeKeyEvent(display, unsigned(held), False, CurrentTime);
                XTestFakeKeyEvent(display, unsigned(keycode), True, CurrentTime);
                XFlush(display);
                held = keycode;
            }
        }
        sender.join();
        run.keys = received;
        if (display && held != 0) {
            XTestFakeKeyEvent(display, unsigned(held), False, CurrentTime);
            XFlush(display);
        }
    });
    if (display)
        XCloseDisplay(display);
    return run;
}

void printSyscalls(const char *name, const SyscallRun &run)
{
    if (!run.count) {
        std::printf("  %-10s not counted: strace is missing or may not attach (apt-get install strace)\n", name);
        return;
    }
    if (run.keys == 0) {
        std::printf("  %-10s not counted: no report arrived\n", name);
        return;
    }
    const double keys = double(std::max<std::size_t>(run.keys, 1));
    std::printf("  %-10s %6.2f system calls per key event (%zu reports):", name, double(run.count->total) / keys,
                run.keys);
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto &[call, count] : run.count->byName)
        sorted.emplace_back(count, call);
    std::sort(sorted.rbegin(), sorted.rend());
    for (const auto &[count, call] : sorted) {
        if (double(count) / keys >= 0.05)
            std::printf(" %s %.2f", call.c_str(), double(count) / keys);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    XInitThreads(); // the key event watch has a display connection on a thread of its own
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.debug=false"));
    std::size_t latencyCount = 5000;
    double stepSeconds = 0.25;
    std::size_t syscallKeys = 2000;
    bool syscallsOnly = false;
    bool xLatencyOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--syscalls-only") == 0)
            syscallsOnly = true;
        else if (std::strcmp(argv[i], "--x-latency-only") == 0)
            xLatencyOnly = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--count") == 0)
            latencyCount = std::size_t(std::max(100L, std::atol(argv[++i])));
        else if (i + 1 < argc && std::strcmp(argv[i], "--step-ms") == 0)
            stepSeconds = std::clamp(std::atof(argv[++i]), 50.0, 2000.0) / 1000.0;
        else if (i + 1 < argc && std::strcmp(argv[i], "--keys") == 0)
            syscallKeys = std::size_t(std::max(100L, std::atol(argv[++i])));
    }

    // Held open for the whole run: an X server that lost its last client resets, and may
    // refuse the next one meanwhile.
    Display *const held = XOpenDisplay(nullptr);
    const bool xtest = held != nullptr;
    const auto printSyscallSection = [&] {
        std::printf("\nSystem calls per key event (%zu keyboard reports ~300 us apart; native side: %s)\n",
                    syscallKeys, xtest ? "XTest" : "recording only, no X display");
        // Alternate the sides, twice each, so that both meet the same load on a shared machine.
        for (int round = 0; round < 2; ++round) {
            printSyscalls("receiver", receiverSyscalls(syscallKeys, xtest));
            printSyscalls("bare loop", bareSyscalls(syscallKeys, xtest));
        }
    };
    const auto printXLatencySection = [&] {
        if (!xtest)
            return;
        const std::size_t count = std::min<std::size_t>(latencyCount, 2000);
        StreamResult receiverX;
        StreamResult bareX;
        if (!xEventLatency(count, receiverX, bareX)) {
            std::printf("\nLatency to the X server's key event: not measured (no XInput 2 on this display)\n");
            return;
        }
        std::printf("\nLatency, send -> X server key event (seen by an XInput 2 client), %zu keyboard reports per side\n"
                    "~300 us apart, in 5 alternating rounds; bare loop: recv, XTestFakeKeyEvent twice, XFlush\n",
                    count);
        const auto line = [](const char *name, const StreamResult &r) {
            std::printf("  %-10s p50 %8.1f us   p99 %8.1f us   seen %zu/%zu, out of order %zu\n", name,
                        percentile(r.latencyUs, 0.50), percentile(r.latencyUs, 0.99), r.received, r.sent, r.outOfOrder);
        };
        line("receiver", receiverX);
        line("bare loop", bareX);
        const double ratio = percentile(receiverX.latencyUs, 0.50) / percentile(bareX.latencyUs, 0.50);
        std::printf("  p50 ratio receiver/bare  %.2f  (goal <= 1.20)  %s\n", ratio, ratio <= 1.2 ? "met" : "NOT met");
    };
    if (xLatencyOnly) {
        printXLatencySection();
        if (held)
            XCloseDisplay(held);
        return 0;
    }
    if (syscallsOnly) {
        printSyscallSection();
        if (held)
            XCloseDisplay(held);
        return 0;
    }

    ReceiverSide receiver;
    BareSide bare;

    // Alternate short rounds of both sides so that both meet the same load on a shared machine.
    constexpr int kRounds = 5;
    std::printf("Latency, send -> native call, %zu datagrams per side paced ~50 us apart, in %d alternating rounds\n",
                latencyCount, kRounds);
    StreamResult receiverLatency;
    StreamResult bareLatency;
    for (int round = 0; round < kRounds; ++round) {
        receiverLatency.pool(runStream(receiver, latencyCount / kRounds, 0));
        bareLatency.pool(runStream(bare, latencyCount / kRounds, 0));
    }
    std::sort(receiverLatency.latencyUs.begin(), receiverLatency.latencyUs.end());
    std::sort(bareLatency.latencyUs.begin(), bareLatency.latencyUs.end());
    const auto line = [](const char *name, const StreamResult &r) {
        std::printf("  %-10s p50 %8.1f us   p99 %8.1f us   received %zu/%zu, out of order %zu\n", name,
                    percentile(r.latencyUs, 0.50), percentile(r.latencyUs, 0.99), r.received, r.sent, r.outOfOrder);
    };
    line("receiver", receiverLatency);
    line("bare recv", bareLatency);

    std::printf("\nSustained rate without loss or reordering (ladder, ~%.0f ms per step)\n", stepSeconds * 1000);
    std::printf("  receiver:\n");
    const Ladder receiverRate = climb(receiver, stepSeconds);
    std::printf("  bare recv:\n");
    const Ladder bareRate = climb(bare, stepSeconds);

    const double p99Ratio = percentile(receiverLatency.latencyUs, 0.99) / percentile(bareLatency.latencyUs, 0.99);
    const double rateRatio = bareRate.bestRate > 0 ? receiverRate.bestRate / bareRate.bestRate : NAN;
    std::printf("\nSummary\n");
    std::printf("  %-10s p50 %8.1f us  p99 %8.1f us  sustained %9.0f datagrams/s\n", "receiver",
                percentile(receiverLatency.latencyUs, 0.50), percentile(receiverLatency.latencyUs, 0.99),
                receiverRate.bestRate);
    std::printf("  %-10s p50 %8.1f us  p99 %8.1f us  sustained %9.0f datagrams/s\n", "bare recv",
                percentile(bareLatency.latencyUs, 0.50), percentile(bareLatency.latencyUs, 0.99), bareRate.bestRate);
    const double p50Ratio = percentile(receiverLatency.latencyUs, 0.50) / percentile(bareLatency.latencyUs, 0.50);
    std::printf("  p50 ratio receiver/bare  %.2f\n", p50Ratio);
    std::printf("  p99 ratio receiver/bare  %.2f  (goal <= 2.00)  %s\n", p99Ratio, p99Ratio <= 2.0 ? "met" : "NOT met");
    std::printf("  rate ratio receiver/bare %.2f  (goal >= 0.50)  %s\n", rateRatio, rateRatio >= 0.5 ? "met" : "NOT met");
    printXLatencySection();
    printSyscallSection();
    if (held)
        XCloseDisplay(held);
    return 0;
}
