// Round-trip latency of the link's layer commands, all in this process, over loopback:
//  - getLayer (one 8 x 8 layer) and listLayers (50 layers) to the simulated phone;
//  - getLayer and putLayer of an 8 x 8 layer, a full 8 x 8 layer whose keys carry 32-step
//    macros, and a document of about 7 MB, to a bare phone that answers from prepared lines
//    and does not read the stored document (its own cost is not the studio's). Next to each
//    figure: the time to move the same bytes, and a short line back, over a loopback TCP
//    connection with the same socket options but no JSON and no framing; and the ratio.
//    Calls and bare transfers are interleaved, so that load on the machine hits both alike.
// Usage: link_bench [iterations] [document]   (default 2000 per command; the large documents take
//        fewer; with a document name, e.g. "7 MB", only that document's calls are measured)
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"

#include <QCoreApplication>
#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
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

// The widgets of a full 8 x 8 layer whose keys carry macros of macroSteps steps; when
// textBytes is set, every second key types a text block of that size instead.
domain::LayerDefinition macroLayer(const std::string &id, int macroSteps, int textBytes)
{
    domain::LayerDefinition layer;
    layer.id = id;
    layer.displayName = "Layer " + id;
    layer.columns = 8;
    layer.rows = 8;
    for (int i = 0; i < 64; ++i) {
        domain::SmartKey::Fields fields;
        fields.label = "Key " + std::to_string(i);
        fields.subLabel = "row " + std::to_string(i / 8);
        if (textBytes > 0 && i % 2 == 1) {
            std::string text;
            while (int(text.size()) < textBytes)
                text += "Grüße aus Zürich, \"quoted\"\n\tand a tab; ";
            fields.action = std::make_shared<const domain::TextBlockAction>(text);
        } else {
            std::vector<domain::MacroStep> steps;
            for (int s = 0; s < macroSteps; ++s)
                steps.emplace_back(domain::HidReport(s % 4, {4 + s % 26}), 20 + s % 30);
            fields.action = std::make_shared<const domain::MacroAction>(std::move(steps));
        }
        fields.backgroundColorValue = 0xFF202030 + i;
        fields.icon = 0xE000 + i;
        fields.col = i % 8;
        fields.row = i / 8;
        layer.keys.push_back(domain::SmartKey::create(std::move(fields)));
    }
    return layer;
}

QByteArray lineOf(const domain::Json &message)
{
    return QByteArray::fromStdString(message.dump()) + '\n';
}

// A phone that links like the real one and answers getLayer from prepared reply lines,
// putLayer and ping with {"ok":true}. It cuts lines at LF without looking at their bytes.
class BarePhone : public QObject
{
public:
    void setLayer(const std::string &id, const domain::Json &definition)
    {
        domain::Json reply = domain::Json::object();
        reply["ok"] = true;
        reply["definition"] = definition;
        m_replies[id] = lineOf(reply);
    }

    QCoro::Task<bool> link(const QString &payload)
    {
        const auto pairing = tools::PhoneSimulator::parsePayload(payload);
        if (!pairing)
            co_return false;
        m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), pairing->port);
        if (!co_await qCoro(m_socket).waitForConnected(5000))
            co_return false;
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        domain::Json hello = domain::Json::object();
        hello["cmd"] = "hello";
        hello["secret"] = pairing->secret.toStdString();
        hello["device"] = "Bench Phone";
        m_socket.write(lineOf(hello));
        QByteArray answer;
        while (!answer.contains('\n')) {
            if (!co_await qCoro(m_socket).waitForReadyRead(5000))
                co_return false;
            answer += m_socket.readAll();
        }
        if (!answer.startsWith("{\"ok\":true"))
            co_return false;
        connect(&m_socket, &QIODevice::readyRead, this, &BarePhone::onReadyRead);
        co_return true;
    }

private:
    void onReadyRead()
    {
        m_buffer += m_socket.readAll();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n', m_scanned)) >= 0) {
            answer(QByteArrayView(m_buffer).first(end));
            m_buffer.remove(0, end + 1);
            m_scanned = 0;
        }
        m_scanned = m_buffer.size();
    }

    void answer(QByteArrayView line)
    {
        static const QByteArray ok = QByteArrayLiteral("{\"ok\":true}\n");
        if (line.startsWith(QByteArrayView("{\"cmd\":\"getLayer\""))) {
            const domain::Json request = domain::Json::parse(line.begin(), line.end());
            const auto reply = m_replies.find(request.value("id", std::string()));
            if (reply != m_replies.end()) {
                m_socket.write(reply->second);
                return;
            }
            m_socket.write(QByteArrayLiteral("{\"ok\":false,\"error\":\"not_found\"}\n"));
            return;
        }
        m_socket.write(ok); // putLayer, ping
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    std::map<std::string, QByteArray> m_replies;
};

// Two ends of a loopback TCP connection, set up like the link's. The far end answers a
// short request with `size` bytes, or `size` bytes with a short reply.
class BareTransfer : public QObject
{
public:
    QCoro::Task<bool> open()
    {
        if (!m_listener.listen(QHostAddress(QHostAddress::LocalHost), 0))
            co_return false;
        m_near.connectToHost(QHostAddress(QHostAddress::LocalHost), m_listener.serverPort());
        if (!co_await qCoro(m_near).waitForConnected(5000))
            co_return false;
        if (!m_listener.hasPendingConnections() && !m_listener.waitForNewConnection(5000))
            co_return false;
        m_far = m_listener.nextPendingConnection();
        for (QTcpSocket *socket : {&m_near, m_far})
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_far, &QIODevice::readyRead, this, &BareTransfer::onFarReadyRead);
        co_return true;
    }

    // The far end sends `bytes` bytes in answer to a short request.
    QCoro::Task<> fetch(qsizetype bytes)
    {
        m_farSends = bytes;
        m_farExpects = 1;
        m_near.write(QByteArrayLiteral("\n"));
        co_await receive(bytes);
    }

    // The near end sends `bytes` bytes; the far end answers with a short line.
    QCoro::Task<> send(qsizetype bytes)
    {
        m_farSends = 1;
        m_farExpects = bytes;
        m_near.write(payload(bytes));
        co_await receive(1);
    }

private:
    QByteArray payload(qsizetype bytes)
    {
        if (m_payload.size() != bytes)
            m_payload = QByteArray(bytes, 'x');
        return m_payload;
    }

    QCoro::Task<> receive(qsizetype bytes)
    {
        QByteArray received;
        while (received.size() < bytes) {
            if (m_near.bytesAvailable() == 0 && !co_await qCoro(m_near).waitForReadyRead(5000))
                throw std::runtime_error("bare transfer stalled");
            received += m_near.readAll();
        }
    }

    void onFarReadyRead()
    {
        m_farBuffer += m_far->readAll();
        if (m_farBuffer.size() < m_farExpects)
            return;
        m_farBuffer.clear();
        m_far->write(payload(m_farSends));
    }

    QTcpServer m_listener;
    QTcpSocket m_near;
    QTcpSocket *m_far = nullptr;
    QByteArray m_farBuffer;
    QByteArray m_payload;
    qsizetype m_farSends = 0;
    qsizetype m_farExpects = 0;
};

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// getLayer and putLayer of three documents against the bare transfer of their bytes.
QCoro::Task<int> runDocuments(int iterations, QString only)
{
    QTemporaryDir dir;
    link::LinkServer::Options options;
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.secretDirectory = dir.path();
    options.heartbeatInterval = std::chrono::hours(1);
    link::LinkServer server(options);
    co_await server.start();

    struct Document
    {
        const char *name;
        domain::LayerDefinition layer;
        int iterations;
    };
    const std::vector<Document> documents = {
        {"8x8", domain::LayerDefinition::fromJson(gridLayer("doc_8x8", 8, 8)), iterations},
        {"8x8, 32-step macros", macroLayer("doc_macros", 32, 0), std::max(10, iterations / 4)},
        {"7 MB", macroLayer("doc_7mb", 2000, 130000), std::max(5, iterations / 100)},
    };

    BarePhone phone;
    for (const Document &document : documents)
        phone.setLayer(document.layer.id, document.layer.toJson());
    if (!co_await phone.link(server.qrPayload())) {
        std::fprintf(stderr, "the bare phone could not link\n");
        co_return 1;
    }
    BareTransfer bare;
    if (!co_await bare.open()) {
        std::fprintf(stderr, "no loopback connection for the bare transfer\n");
        co_return 1;
    }

    std::printf("layer documents on loopback, p50; bare: the same bytes over a loopback socket without JSON or framing\n");
    std::printf("(goals: getLayer 8x8 p50 <= 150 us; 7 MB read or written <= 3x bare)\n");
    for (const Document &document : documents) {
        if (!only.isEmpty() && QString::fromUtf8(document.name) != only)
            continue;
        const QString id = QString::fromStdString(document.layer.id);
        const qsizetype getBytes = qsizetype(document.layer.toJson().dump().size()) + 32; // {"ok":true,"definition":...}
        const qsizetype putBytes = getBytes;
        std::vector<double> get, getBare, put, putBare;
        for (int i = -std::max(1, document.iterations / 10); i < document.iterations; ++i) { // warm-up first
            auto start = Clock::now();
            const domain::LayerDefinition read = co_await server.getLayer(id);
            const double getMicros = microsSince(start);
            if (read.keys.size() != document.layer.keys.size())
                throw std::runtime_error("getLayer lost widgets");
            start = Clock::now();
            co_await bare.fetch(getBytes);
            const double getBareMicros = microsSince(start);
            start = Clock::now();
            co_await server.putLayer(document.layer);
            const double putMicros = microsSince(start);
            start = Clock::now();
            co_await bare.send(putBytes);
            const double putBareMicros = microsSince(start);
            if (i < 0)
                continue;
            get.push_back(getMicros);
            getBare.push_back(getBareMicros);
            put.push_back(putMicros);
            putBare.push_back(putBareMicros);
        }
        const auto row = [&](const char *command, const std::vector<double> &call, const std::vector<double> &reference) {
            const double p50 = median(call);
            const double bareP50 = median(reference);
            std::printf("  %s %-20s %9.1f KB: p50 %9.1f us   bare %9.1f us   ratio %5.1fx   (%zu calls)\n", command,
                        document.name, double(getBytes) / 1024.0, p50, bareP50, p50 / bareP50, call.size());
        };
        row("getLayer", get, getBare);
        row("putLayer", put, putBare);
        std::fflush(stdout);
    }
    co_return 0;
}

QCoro::Task<int> run(int iterations, QString only)
{
    if (!only.isEmpty())
        co_return co_await runDocuments(iterations, only);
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
    std::printf("link round trips on loopback, %d calls each (goal: getLayer 8x8 p50 <= 150 us)\n", iterations);
    std::printf("  getLayer 8x8 (%zu widgets): p50 %7.1f us   p99 %7.1f us   mean %7.1f us\n", keys, g.p50, g.p99, g.mean);
    std::printf("  listLayers (%zu layers):    p50 %7.1f us   p99 %7.1f us   mean %7.1f us\n", listed, l.p50, l.p99, l.mean);
    std::fflush(stdout);
    co_return co_await runDocuments(iterations, only);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    try {
        return QCoro::waitFor(run(iterations, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
