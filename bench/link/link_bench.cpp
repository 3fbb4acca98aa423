// Round-trip latency of getLayer (one 8 x 8 layer) and listLayers (50 layers) from the
// studio's link server to the simulated phone, both in this process, over loopback.
// Usage: link_bench [iterations]   (default 2000 per command)
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zentile;
using Clock = std::chrono::steady_clock;

namespace {

domain::Json gridLayer(const std::string &id, int columns, int rows)
{
    domain::Json keys = domain::Json::array();
    for (int i = 0; i < columns * rows; ++i) {
        domain::Json action = domain::Json::object();
        action["type"] = "keystroke";
        action["keyCode"] = 4 + i % 26;
        action["modifiers"] = i % 4;
        domain::Json key = domain::Json::object();
        key["type"] = "key";
        key["label"] = "Key " + std::to_string(i);
        key["subLabel"] = "row " + std::to_string(i / columns);
        key["action"] = std::move(action);
        key["backgroundColorValue"] = 0xFF202030 + i;
        key["icon"] = 0xE000 + i;
        keys.push_back(std::move(key));
    }
    domain::Json layer = domain::Json::object();
    layer["schemaVersion"] = 2;
    layer["id"] = id;
    layer["displayName"] = "Layer " + id;
    layer["columns"] = columns;
    layer["rows"] = rows;
    layer["keys"] = std::move(keys);
    return layer;
}

struct Figures
{
    double p50;
    double p99;
    double mean;
};

Figures summarise(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros)
        sum += m;
    const auto at = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    return {at(0.50), at(0.99), sum / double(micros.size())};
}

QCoro::Task<std::vector<double>> measure(int iterations, std::function<QCoro::Task<>()> call)
{
    for (int i = 0; i < iterations / 10; ++i) // warm-up
        co_await call();
    std::vector<double> micros;
    micros.reserve(size_t(iterations));
    for (int i = 0; i < iterations; ++i) {
        const auto start = Clock::now();
        co_await call();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    co_return micros;
}

QCoro::Task<int> run(int iterations)
{
    QTemporaryDir dir;
    link::LinkServer::Options options;
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.secretDirectory = dir.path();
    options.heartbeatInterval = std::chrono::hours(1); // no pings between the measured calls
    link::LinkServer server(options);
    co_await server.start();

    tools::PhoneSimulator phone;
    domain::Json layers = domain::Json::array();
    layers.push_back(gridLayer("grid_8x8", 8, 8));
    for (int i = 1; i < 50; ++i)
        layers.push_back(gridLayer("layer_" + std::to_string(i), 4, 3));
    phone.loadLayers(layers);
    const bool linked = co_await phone.linkWithPayload(server.qrPayload());
    if (!linked) {
        std::fprintf(stderr, "the simulator could not link\n");
        co_return 1;
    }

    size_t keys = 0;
    size_t listed = 0;
    const auto get = co_await measure(iterations, [&]() -> QCoro::Task<> {
        const domain::LayerDefinition layer = co_await server.getLayer(QStringLiteral("grid_8x8"));
        keys = layer.keys.size();
    });
    const auto list = co_await measure(iterations, [&]() -> QCoro::Task<> {
        const std::vector<link::LayerSummary> summaries = co_await server.listLayers();
        listed = summaries.size();
    });

    const Figures g = summarise(get);
    const Figures l = summarise(list);
    std::printf("link round trips on loopback, %d calls each (goal: p50 <= 300 us)\n", iterations);
    std::printf("  getLayer 8x8 (%zu widgets): p50 %7.1f us   p99 %7.1f us   mean %7.1f us\n", keys, g.p50, g.p99, g.mean);
    std::printf("  listLayers (%zu layers):    p50 %7.1f us   p99 %7.1f us   mean %7.1f us\n", listed, l.p50, l.p99, l.mean);
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    try {
        return QCoro::waitFor(run(iterations));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
