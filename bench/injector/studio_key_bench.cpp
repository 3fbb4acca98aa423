// The key path of the whole studio against the floor: the real studio program (its window
// unmapped, the keys going to a window of another program), linked to a simulated phone,
// against a bare loop in this process: recv, XTestFakeKeyEvent twice, XFlush. Both get
// keyboard reports over loopback UDP (each releases the key before and presses the next, a..z),
// key by key in turn within one stream, so that a drift of the machine's speed (other programs,
// a virtual machine's neighbours) falls on both alike; the latency is from sending a report to
// the X server's key event, as a client watching the server sees it (XInput 2 raw key
// presses). Once with the studio typing characters and once pressing key positions.
//
//   studio_key_bench [--keys N] [--rounds R] [--gap-us US]    (N keys per side and round)
//
// Needs an X display with XTEST and XInput 2 (run it under xvfb-run).

#include "phone_sim/phone_simulator.h"
#include "studio_process.h"

#include "injector/hid_keymap.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib last: its macros break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

using namespace zentile;
using Clock = std::chrono::steady_clock;

namespace {

// The keys of a stream go in turn to three receivers (k % 3: the studio, the floor in this
// process, the floor as a program of its own), each with letters of its own (a..h, i..p,
// q..x), so that each side's presses are told apart by their letter even when one side's
// press arrives after another side's next one.
constexpr std::size_t kSides = 3;
constexpr std::size_t kLettersPerSide = 8;

int usageOf(std::size_t k)
{
    return 4 + int((k % kSides) * kLettersPerSide + (k / kSides) % kLettersPerSide);
}

int keycodeOf(int usage)
{
    return *injector::keymap::evdevCodeForUsage(usage) + 8;
}

// When each key press of a stream reached the X server.
struct Arrivals {
    explicit Arrivals(std::size_t count)
        : at(count)
    {
    }
    std::vector<Clock::time_point> at;
    std::size_t expected[kSides] = {0, 1, 2}; // the next key of each side
    std::atomic<std::size_t> seen{0};

    void arrive(int usage)
    {
        const std::size_t side = std::size_t(usage - 4) / kLettersPerSide;
        if (side >= kSides)
            return;
        std::size_t &next = expected[side];
        for (std::size_t k = next; k < next + kSides * kLettersPerSide && k < at.size(); k += kSides) {
            if (usageOf(k) == usage) {
                at[k] = Clock::now();
                next = k + kSides;
                seen.fetch_add(1);
                return;
            }
        }
    }
};

// Watches raw key presses on its own connection and thread.
class KeyEventWatch
{
public:
    KeyEventWatch()
    {
        m_display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 2, minor = 0;
        if (!m_display || !XQueryExtension(m_display, "XInputExtension", &m_opcode, &event, &error)
            || XIQueryVersion(m_display, &major, &minor) != Success) {
            if (m_display)
                XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        XSync(m_display, False);
        for (int usage = 4; usage < 4 + int(kSides * kLettersPerSide); ++usage)
            m_usageOfKeycode[std::size_t(keycodeOf(usage))] = usage;
        m_thread = std::thread([this] { watch(); });
    }
    ~KeyEventWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isWatching() const { return m_display != nullptr; }
    void record(Arrivals *arrivals)
    {
        const std::lock_guard lock(m_mutex);
        m_arrivals = arrivals;
    }

private:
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
                    if (usage != 0 && m_arrivals)
                        m_arrivals->arrive(usage);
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

void sendReport(int fd, quint16 port, int usage)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const unsigned char report[9] = {1, 0, 0, static_cast<unsigned char>(usage), 0, 0, 0, 0, 0};
    ::sendto(fd, report, sizeof report, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

// Sends one stream whose keys go in turn to each of `ports` (key k to ports[k % 3]), so that
// every receiver is measured at the same moments of a machine whose speed drifts; returns
// the sorted latencies (µs) of the presses seen, per port. `receive` runs the receiving side
// of this process (the floor) until `done`.
std::array<std::vector<double>, kSides> runStream(KeyEventWatch &watch, std::array<quint16, kSides> ports, std::size_t count,
                                             std::chrono::microseconds gap,
                                             const std::function<void(const std::atomic<bool> &done)> &receive)
{
    Arrivals arrivals(count);
    watch.record(&arrivals);
    std::atomic<bool> done{false};
    std::vector<Clock::time_point> sentAt(count);
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::size_t k = 0; k < count; ++k) {
            std::this_thread::sleep_for(gap);
            sentAt[k] = Clock::now();
            sendReport(fd, ports[k % kSides], usageOf(k));
        }
        for (const quint16 port : ports)
            sendReport(fd, port, 0); // nothing held
        ::close(fd);
        // Until every press was seen, or nothing came for 200 ms.
        std::size_t seen = 0;
        auto quietSince = Clock::now();
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::size_t now = arrivals.seen.load();
            if (now != seen) {
                seen = now;
                quietSince = Clock::now();
            }
            if (now >= count || Clock::now() - quietSince > std::chrono::milliseconds(200))
                break;
        }
        done = true;
    });
    receive(done);
    sender.join();
    watch.record(nullptr);
    std::array<std::vector<double>, kSides> latencies;
    for (std::size_t k = 0; k < count; ++k) {
        if (arrivals.at[k] != Clock::time_point{} && arrivals.at[k] >= sentAt[k])
            latencies[k % kSides].push_back(std::chrono::duration<double, std::micro>(arrivals.at[k] - sentAt[k]).count());
    }
    for (auto &side : latencies)
        std::sort(side.begin(), side.end());
    return latencies;
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

// The floor: a blocking recv loop on a socket of its own, injecting through XTest itself.
class BareLoop
{
public:
    BareLoop()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        timeval timeout{0, 50'000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_display = XOpenDisplay(nullptr);
    }
    ~BareLoop()
    {
        ::close(m_fd);
        XCloseDisplay(m_display);
    }
    quint16 port() const { return m_port; }

    void receive(const std::atomic<bool> &done)
    {
        unsigned char buffer[64];
        unsigned held = 0;
        while (!done.load()) {
            const ssize_t size = ::recvfrom(m_fd, buffer, sizeof buffer, 0, nullptr, nullptr);
            if (size < 9 || buffer[0] != 1)
                continue;
            if (held != 0)
                XTestFakeKeyEvent(m_display, held, False, CurrentTime);
            held = buffer[3] != 0 ? unsigned(keycodeOf(buffer[3])) : 0;
            if (held != 0)
                XTestFakeKeyEvent(m_display, held, True, CurrentTime);
            XFlush(m_display);
        }
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    Display *m_display = nullptr;
};

// The floor as a program of its own (this one, run with --floor-loop): the studio is one too,
// so this floor pays the same switches between programs that the studio does. It says its
// port on its first output line and runs until its input closes.
int runFloorLoop()
{
    BareLoop bare;
    std::printf("%u\n", unsigned(bare.port()));
    std::fflush(stdout);
    std::atomic<bool> done{false};
    std::thread watchInput([&] {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        done = true;
    });
    bare.receive(done);
    watchInput.join();
    return 0;
}

// Unmaps every top-level window of process `pid` (the studio's window: its keys go elsewhere).
int unmapWindowsOf(Display *display, qint64 pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int unmapped = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
                == Success
            && data && items == 1 && qint64(*reinterpret_cast<unsigned long *>(data)) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state != IsUnmapped) {
                XUnmapWindow(display, children[i]);
                ++unmapped;
            }
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    XSync(display, False);
    return unmapped;
}

// Runs the event loop until `ready`, at most `timeoutMs`.
bool waitUntil(const std::function<bool()> &ready, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct ModeResult {
    std::vector<double> studio;
    std::vector<double> floor;        // in this process
    std::vector<double> floorProgram; // a program of its own
};

// One studio in `mode` ("characters" / "positions"), linked, against the floor, in rounds.
bool measure(const char *mode, std::size_t keys, int rounds, std::chrono::microseconds gap, Display *display,
             KeyEventWatch &watch, ModeResult &result)
{
    testing::StudioSandbox sandbox;
    {
        const QString config = sandbox.home() + QStringLiteral("/.config/Zentile");
        QDir().mkpath(config);
        QSettings settings(config + QStringLiteral("/Zentile Studio.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("input/keysFromPhone"), QString::fromLatin1(mode));
    }
    testing::StudioProcess studio(sandbox, QStringLiteral("xcb"));
    studio.start({"--loopback-only", "--link-port", "0", "--input-port", "0"});
    const quint16 linkPort = studio.waitForLinkPort();
    const quint16 inputPort = studio.waitForInputPort();
    if (linkPort == 0 || inputPort == 0 || !waitUntil([&] { return !sandbox.linkSecret().isEmpty(); }, 10000)) {
        std::fprintf(stderr, "the studio did not start:\n%s\n", qPrintable(studio.standardError()));
        return false;
    }
    tools::PhoneSimulator phone;
    bool linked = false;
    auto link = [&]() -> QCoro::Task<> {
        linked = co_await phone.link(QHostAddress(QHostAddress::LocalHost), linkPort, sandbox.linkSecret(),
                                     QStringLiteral("Bench phone"));
    };
    auto linking = link();
    if (!waitUntil([&] { return linking.isReady(); }, 10000) || !linked) {
        std::fprintf(stderr, "the phone did not link\n");
        return false;
    }
    // The window goes away (a program of another owner has the keys): unmapped, as when the
    // studio sits in the tray.
    waitUntil([&] { return unmapWindowsOf(display, studio.pid()) > 0; }, 5000);
    Window focus = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, focus, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, focus);
    XSync(display, False);
    XSetInputFocus(display, focus, RevertToParent, CurrentTime);
    XSync(display, False);

    // Until the studio applies input (its link announcement may trail the phone's).
    {
        Arrivals probe(1);
        watch.record(&probe);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const bool through = waitUntil(
            [&] {
                sendReport(fd, inputPort, usageOf(0));
                sendReport(fd, inputPort, 0);
                return probe.seen.load() > 0;
            },
            10000);
        // The probe's last presses still on their way must not count for the first round.
        waitUntil([] { return false; }, 500);
        ::close(fd);
        watch.record(nullptr);
        if (!through) {
            std::fprintf(stderr, "no key came through the studio\n");
            return false;
        }
    }

    BareLoop bare;
    QProcess floorProgram;
    floorProgram.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor-loop")});
    if (!floorProgram.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the floor program did not start\n");
        return false;
    }
    const quint16 floorProgramPort = quint16(floorProgram.readLine().trimmed().toUInt());
    for (int round = 0; round < rounds; ++round) {
        // The floor runs on a thread of its own; this thread's event loop answers the link's
        // heartbeat meanwhile, as the phone does (a phone that stays silent is unlinked).
        const auto [studioRound, floorRound, programRound] =
            runStream(watch, {inputPort, bare.port(), floorProgramPort}, kSides * keys, gap,
                      [&](const std::atomic<bool> &done) {
                std::thread floor([&] { bare.receive(done); });
                waitUntil([&] { return done.load(); }, std::numeric_limits<int>::max());
                floor.join();
            });
        result.studio.insert(result.studio.end(), studioRound.begin(), studioRound.end());
        result.floor.insert(result.floor.end(), floorRound.begin(), floorRound.end());
        result.floorProgram.insert(result.floorProgram.end(), programRound.begin(), programRound.end());
        const double studioP50 = percentile(studioRound, 0.5);
        std::printf("  %-10s round %d: studio p50 %7.1f us (%zu/%zu) | floor p50 %7.1f us (%zu), ratio %.2f | floor "
                    "program p50 %7.1f us (%zu), ratio %.2f\n",
                    mode, round + 1, studioP50, studioRound.size(), keys, percentile(floorRound, 0.5), floorRound.size(),
                    studioP50 / std::max(1.0, percentile(floorRound, 0.5)), percentile(programRound, 0.5),
                    programRound.size(), studioP50 / std::max(1.0, percentile(programRound, 0.5)));
        std::fflush(stdout);
    }
    floorProgram.closeWriteChannel();
    floorProgram.waitForFinished(5000);
    std::sort(result.studio.begin(), result.studio.end());
    std::sort(result.floor.begin(), result.floor.end());
    std::sort(result.floorProgram.begin(), result.floorProgram.end());
    XDestroyWindow(display, focus);
    XSync(display, False);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--floor-loop") == 0)
        return runFloorLoop();
    QCoreApplication app(argc, argv);
    std::size_t keys = 400;
    int rounds = 5;
    std::chrono::microseconds gap{1000};
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--keys"))
            keys = std::size_t(arguments[i + 1].toULong());
        else if (arguments[i] == QLatin1String("--rounds"))
            rounds = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--gap-us"))
            gap = std::chrono::microseconds(arguments[i + 1].toLong());
    }
    Display *display = XOpenDisplay(nullptr);
    KeyEventWatch watch;
    if (!display || !watch.isWatching()) {
        std::fprintf(stderr, "needs an X display with XInput 2\n");
        return 1;
    }
    std::printf("whole studio vs recvfrom -> XTest -> flush, %zu keys x %d rounds per mode, %lld us apart\n", keys,
                rounds, static_cast<long long>(gap.count()));
    for (const char *mode : {"characters", "positions"}) {
        ModeResult result;
        if (!measure(mode, keys, rounds, gap, display, watch, result))
            return 1;
        const double studio = percentile(result.studio, 0.5);
        const double floor = percentile(result.floor, 0.5);
        const double program = percentile(result.floorProgram, 0.5);
        std::printf("%-10s studio p50 %7.1f us p99 %7.1f us | floor p50 %7.1f us p99 %7.1f us, p50 ratio %.2f | floor "
                    "program p50 %7.1f us p99 %7.1f us, p50 ratio %.2f\n",
                    mode, studio, percentile(result.studio, 0.99), floor, percentile(result.floor, 0.99),
                    studio / std::max(1.0, floor), program, percentile(result.floorProgram, 0.99),
                    studio / std::max(1.0, program));
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
