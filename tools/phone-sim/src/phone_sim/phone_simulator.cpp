/*
 * Plays the phone's end of the studio link on a TCP socket. link() sends a hello line and waits
 * for handshakeDone; once accepted, onReadyRead() cuts the stream into lines, handleLine() records
 * each and answer() picks the reply, leaving most commands to reply(). The layer commands work on
 * m_layers, and the reply lines cached from it must be dropped through layersChanged() whenever it
 * changes. Every way a connection ends goes through dropConnection(), which also settles a
 * handshake still waiting. Keyboard, mouse, media and ping input goes out separately as UDP
 * datagrams and needs no link.
 */
#include "phone_sim/phone_simulator.h"

#include "domain/format_error.h"
#include "domain/link_protocol.h"

#include <QCoroSignal>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace zentile::tools {
namespace {

using domain::Json;
namespace protocol = domain::protocol;

// Longest line the simulated phone accepts from the studio.
constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;

// The newline frames the message. dump() without an indent writes a single line and escapes
// newlines inside strings, so the appended one is the only one the reader finds.
QByteArray lineOf(const Json &message)
{
    QByteArray line = QByteArray::fromStdString(message.dump());
    line.append('\n');
    return line;
}

Json failure(const char *code)
{
    Json reply = Json::object();
    reply[protocol::key::kOk] = false;
    reply[protocol::key::kError] = code;
    return reply;
}

Json success()
{
    Json reply = Json::object();
    reply[protocol::key::kOk] = true;
    return reply;
}

// A missing member and one of another type both give nullopt, so callers need no type check of
// their own.
std::optional<QString> stringMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string &>());
}

// Keyboard usage and shift for one character on a US layout; usage 0 for none.
std::pair<quint8, bool> keyFor(QChar c)
{
    const char16_t u = c.unicode();
    // Letters have consecutive usages from 4: 'c' gives 4 + 2 = 6, and 'C' the same usage with
    // shift.
    if (u >= 'a' && u <= 'z')
        return {quint8(4 + (u - 'a')), false};
    if (u >= 'A' && u <= 'Z')
        return {quint8(4 + (u - 'A')), true};
    // '1' to '9' map to 30 to 38. '0' follows at 39 although its character code comes before '1',
    // so it sits in the table below.
    if (u >= '1' && u <= '9')
        return {quint8(30 + (u - '1')), false};
    // Two characters on one key share a usage and differ in shift, as '-' and '_' do at 45.
    static constexpr struct
    {
        char16_t c;
        quint8 usage;
        bool shift;
    } kOthers[] = {
        {'0', 39, false}, {'\n', 40, false}, {'\t', 43, false}, {' ', 44, false}, {'-', 45, false},
        {'_', 45, true},  {'=', 46, false},  {'+', 46, true},   {'[', 47, false}, {'{', 47, true},
        {']', 48, false}, {'}', 48, true},   {'\\', 49, false}, {'|', 49, true},  {';', 51, false},
        {':', 51, true},  {'\'', 52, false}, {'"', 52, true},   {'`', 53, false}, {'~', 53, true},
        {',', 54, false}, {'<', 54, true},   {'.', 55, false},  {'>', 55, true},  {'/', 56, false},
        {'?', 56, true},  {'!', 30, true},   {'@', 31, true},   {'#', 32, true},  {'$', 33, true},
        {'%', 34, true},  {'^', 35, true},   {'&', 36, true},   {'*', 37, true},  {'(', 38, true},
        {')', 39, true},
    };
    for (const auto &other : kOthers) {
        if (other.c == u)
            return {other.usage, other.shift};
    }
    return {0, false};
}

// Reads one entry of a layer file. The flags sit beside the definition's own keys, so the same
// object is given to the layer parser and then searched for them.
PhoneSimulator::Layer layerFromEntry(const Json &entry)
{
    if (!entry.is_object())
        throw domain::FormatError("layer entry must be a JSON object");
    PhoneSimulator::Layer layer{domain::LayerDefinition::fromJson(entry), false, false};
    // Pairs each flag's key with the field it fills. An absent or null flag keeps false; any other
    // non-boolean, such as 1 or "true", throws.
    for (const auto &[key, target] : {std::pair{protocol::key::kCustom, &layer.custom}, std::pair{protocol::key::kHidden, &layer.hidden}}) {
        const auto it = entry.find(key);
        if (it == entry.end() || it->is_null())
            continue;
        if (!it->is_boolean())
            throw domain::FormatError(std::string("layer entry: \"") + key + "\" must be a boolean");
        *target = it->get<bool>();
    }
    return layer;
}

} // namespace

std::optional<PhoneSimulator::Pairing> PhoneSimulator::parsePayload(const QString &payload)
{
    const QUrl url(payload.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("zentile") || url.host() != QLatin1String("link"))
        return std::nullopt;
    const QUrlQuery query(url);
    bool portOk = false;
    // Parsed as a uint, wider than a port, so that 65536 is refused by the range check below
    // instead of wrapping to 0.
    const uint port = query.queryItemValue(QStringLiteral("port")).toUInt(&portOk);
    const QString secret = query.queryItemValue(QStringLiteral("secret"));
    if (!portOk || port == 0 || port > 65535 || secret.isEmpty())
        return std::nullopt;
    // The host is passed on unchecked and is empty when the payload has none.
    return Pairing{query.queryItemValue(QStringLiteral("host")), quint16(port), secret};
}

// Members initialise in the order the header declares them. m_layers has to stay ahead of
// m_presets and m_activeLayerId, because both are read from it here.
PhoneSimulator::PhoneSimulator(QObject *parent)
    : QObject(parent)
    , m_layers(builtInPresets())
    , m_presets(m_layers)
    , m_activeLayerId(m_layers.empty() ? QString() : QString::fromStdString(m_layers.front().definition.id))
{
}

PhoneSimulator::~PhoneSimulator() = default;

void PhoneSimulator::loadLayers(const Json &document)
{
    // Points at the array wherever it is, the document itself or its "layers" member, so neither
    // form is copied.
    const Json *entries = &document;
    if (document.is_object()) {
        const auto it = document.find(protocol::key::kLayers);
        if (it == document.end())
            throw domain::FormatError("the layer file needs a \"layers\" array");
        entries = &*it;
    }
    if (!entries->is_array())
        throw domain::FormatError("the layers must be a JSON array");
    // All entries are converted before setLayers() runs, so an exception from a bad one leaves the
    // current layers as they were.
    std::vector<Layer> layers;
    for (const Json &entry : *entries)
        layers.push_back(layerFromEntry(entry));
    setLayers(std::move(layers));
}

void PhoneSimulator::loadLayersFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray text = file.readAll();
    // The view borrows the bytes of text, which lives until loadLayers() has returned.
    loadLayers(domain::parseJson(std::string_view(text.constData(), size_t(text.size()))));
}

// Empties both reply caches. Call it with every change to a definition, a flag or the set of
// layers, or the list and get commands go on sending old content. It may come just before or just
// after the change, as long as no reply is built in between.
void PhoneSimulator::layersChanged()
{
    m_listReply.clear();
    m_getReplies.clear();
}

QByteArray PhoneSimulator::listReply()
{
    // Empty means not built yet; a built line holds at least its newline. The layers are listed in
    // m_layers order, hidden ones included with their flag.
    if (m_listReply.isEmpty()) {
        Json layers = Json::array();
        for (const Layer &layer : m_layers) {
            Json entry = Json::object();
            entry[protocol::key::kId] = layer.definition.id;
            entry[protocol::key::kDisplayName] = layer.definition.displayName;
            entry[protocol::key::kCustom] = layer.custom;
            entry[protocol::key::kHidden] = layer.hidden;
            layers.push_back(std::move(entry));
        }
        Json out = success();
        out[protocol::key::kLayers] = std::move(layers);
        m_listReply = lineOf(out);
    }
    return m_listReply;
}

// Needs an iterator to a real layer, not end(). The lookup by id creates an empty entry on first
// use, which is then filled and reused until layersChanged().
QByteArray PhoneSimulator::getReply(const std::vector<Layer>::iterator &layer)
{
    QByteArray &cached = m_getReplies[layer->definition.id];
    if (cached.isEmpty()) {
        Json out = success();
        out[protocol::key::kDefinition] = layer->definition.toJson();
        cached = lineOf(out);
    }
    return cached;
}

void PhoneSimulator::setLayers(std::vector<Layer> layers)
{
    layersChanged();
    m_layers = std::move(layers);
    // Layers that are not the user's are this phone's presets: a modified one reverts to them.
    m_presets.clear();
    for (const Layer &layer : m_layers) {
        if (!layer.custom)
            m_presets.push_back(layer);
    }
    // The previous active id may not exist in the new set, so the first layer becomes active, or
    // none when the set is empty.
    m_activeLayerId = m_layers.empty() ? QString() : QString::fromStdString(m_layers.front().definition.id);
}

// Returns a copy, which stays valid when the layers change later.
std::optional<PhoneSimulator::Layer> PhoneSimulator::layer(const QString &id) const
{
    const std::string key = id.toStdString();
    for (const Layer &layer : m_layers) {
        if (layer.definition.id == key)
            return layer;
    }
    return std::nullopt;
}

// Gives the first layer with the id, or end(). Adding or erasing layers can invalidate the
// iterator, so use it before such a change.
std::vector<PhoneSimulator::Layer>::iterator PhoneSimulator::find(const QString &id)
{
    const std::string key = id.toStdString();
    return std::find_if(m_layers.begin(), m_layers.end(), [&](const Layer &layer) { return layer.definition.id == key; });
}

// Opens a socket and suspends until handshakeDone arrives or the timeout passes. The arguments are
// taken by value so that they live in the coroutine across the wait.
QCoro::Task<bool> PhoneSimulator::link(QHostAddress host, quint16 port, QString secret, QString device,
                                       std::chrono::milliseconds timeout)
{
    // Ends any earlier link first. If another link() is still waiting, this emits
    // handshakeDone(false) for it, before the new attempt starts listening.
    dropConnection();
    Json hello = Json::object();
    hello[protocol::key::kCmd] = protocol::command::kHello;
    hello[protocol::key::kSecret] = secret.toStdString();
    if (!device.isEmpty())
        hello[protocol::key::kDevice] = device.toStdString();
    m_hello = lineOf(hello);
    // Set before connecting, so that a failed connection also makes dropConnection() report
    // handshakeDone(false) instead of leaving the wait to time out.
    m_awaitingHelloReply = true;

    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QAbstractSocket::connected, this, [this, socket] {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(m_hello);
    });
    connect(socket, &QIODevice::readyRead, this, &PhoneSimulator::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &PhoneSimulator::onConnectionEnded);
    // A refused connection raises an error without ever having been connected, so disconnected
    // alone would miss it. If both signals come, the first one's dropConnection() detaches the
    // socket from the second.
    connect(socket, &QAbstractSocket::errorOccurred, this, &PhoneSimulator::onConnectionEnded);
    socket->connectToHost(host, port);

    // The simulator can be destroyed during the wait; after it, no member may be touched until
    // this pointer has been checked.
    const QPointer self(this);
    const std::optional<bool> accepted = co_await qCoro(this, &PhoneSimulator::handshakeDone, timeout);
    if (!self)
        co_return false;
    // nullopt means the timeout passed, false that the studio refused or the connection failed.
    if (!accepted || !*accepted) {
        // A newer link() may have put its own socket in place meanwhile, and that one must be left
        // alone.
        if (m_socket == socket)
            dropConnection();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PhoneSimulator::linkWithPayload(QString payload, std::optional<QHostAddress> host, QString device,
                                                  std::chrono::milliseconds timeout)
{
    // A bad payload returns before link() is called, so an existing connection stays up.
    const std::optional<Pairing> pairing = parsePayload(payload);
    if (!pairing)
        co_return false;
    // The payload names the studio's LAN address; unless told otherwise we stay on loopback.
    const QHostAddress target = host.value_or(QHostAddress(QHostAddress::LocalHost));
    const bool linked = co_await link(target, pairing->port, pairing->secret, device, timeout);
    co_return linked;
}

void PhoneSimulator::unlink()
{
    dropConnection();
}

bool PhoneSimulator::isLinked() const
{
    return m_linked;
}

// Can be called in any state; with nothing open or awaited it emits nothing. The signals come
// last, when the socket and buffer are already gone, so a listener sees the finished state.
void PhoneSimulator::dropConnection()
{
    // Taking the flag before anything is emitted keeps a nested call from reporting the same
    // handshake twice.
    const bool wasAwaiting = std::exchange(m_awaitingHelloReply, false);
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        // Detached before close(), whose disconnected signal would otherwise lead back here
        // through onConnectionEnded(). deleteLater() is used because this may be running inside
        // one of the socket's own signals.
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    // Half a line from this connection must not be joined to the first line of the next.
    m_buffer.clear();
    setLinked(false);
    if (wasAwaiting)
        Q_EMIT handshakeDone(false);
}

void PhoneSimulator::setLinked(bool linked)
{
    if (m_linked == linked)
        return;
    m_linked = linked;
    Q_EMIT linkedChanged(linked);
}

void PhoneSimulator::onConnectionEnded()
{
    const QPointer self(this);
    onReadyRead(); // the last lines may still be buffered
    if (self)
        dropConnection();
}

// Collects bytes and handles each complete line, keeping an unfinished tail in m_buffer. Handlers
// emit signals whose listeners may drop the connection or delete the simulator, so both loops
// check self and m_socket again before each step.
void PhoneSimulator::onReadyRead()
{
    const QPointer self(this);
    while (self && m_socket && m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();
        qsizetype end;
        while (self && m_socket && (end = m_buffer.indexOf('\n')) >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            // Checked for each line, since the hello's answer and the first request can arrive in
            // the same read.
            if (m_awaitingHelloReply)
                handleHelloReply(line);
            else
                handleLine(line);
        }
        // After the inner loop the buffer holds only a line without its newline yet. A tail of
        // exactly 16 MiB is kept; one byte more ends the connection.
        if (self && m_buffer.size() > kMaxLineBytes)
            dropConnection();
    }
}

void PhoneSimulator::handleHelloReply(const QByteArray &line)
{
    // Cleared first, so that the dropConnection() for a refusal does not emit handshakeDone a
    // second time.
    m_awaitingHelloReply = false;
    bool accepted = false;
    try {
        const Json reply = domain::parseJson(std::string_view(line.constData(), size_t(line.size())));
        const auto ok = reply.is_object() ? reply.find(protocol::key::kOk) : reply.end();
        // Only a boolean true under the ok key accepts. Broken JSON, a non-object, a missing key
        // or a value such as 1 all count as refusal.
        accepted = reply.is_object() && ok != reply.end() && ok->is_boolean() && ok->get<bool>();
        if (accepted)
            m_studioName = stringMember(reply, protocol::key::kName).value_or(QString());
    } catch (const std::exception &) {
        accepted = false;
    }
    // Done before handshakeDone, so whoever resumes on it finds isLinked() true and an empty
    // request list. A refused attempt leaves the earlier requests in place.
    if (accepted) {
        m_requests.clear();
        setLinked(true);
    }
    Q_EMIT handshakeDone(accepted);
    if (!accepted)
        dropConnection();
}

// Records the line before answering, so ignored and malformed requests show up in requests() too.
void PhoneSimulator::handleLine(const QByteArray &line)
{
    m_requests.append(QString::fromUtf8(line));
    Q_EMIT requestReceived(QString::fromUtf8(line));
    std::optional<QByteArray> out = answer(line);
    if (!out)
        return;
    // Only the sending is delayed: answer() has already applied the request and used up any
    // one-shot knob. The socket is compared again when the timer fires, so a late reply cannot go
    // out on a newer connection.
    if (m_replyDelay.count() > 0) {
        QTimer::singleShot(m_replyDelay, this, [this, socket = m_socket, reply = *out] {
            if (socket && socket == m_socket)
                sendLine(reply);
        });
        return;
    }
    sendLine(*out);
}

// The order of the checks decides what the test knobs cover. Unparsable lines and unlink are dealt
// with first, so they neither use up a knob nor obey silence. A request that is silenced, replaced
// or failed is not carried out: a put under failNextReply() stores nothing.
std::optional<QByteArray> PhoneSimulator::answer(const QByteArray &line)
{
    Json request;
    try {
        request = domain::parseJson(std::string_view(line.constData(), size_t(line.size())));
    } catch (const std::exception &) {
        return lineOf(failure(protocol::error::kBadRequest));
    }
    // Stays nullopt for a non-object or a missing command, and then compares unequal to every
    // command name below.
    const std::optional<QString> cmd = request.is_object() ? stringMember(request, protocol::key::kCmd) : std::nullopt;
    if (cmd == QLatin1String(protocol::command::kUnlink)) {
        Q_EMIT unlinkRequested();
        // The studio closes its side; the phone just lets go.
        QTimer::singleShot(0, this, [this, socket = m_socket] {
            if (socket && socket == m_socket)
                dropConnection();
        });
        return std::nullopt;
    }
    if (m_silent || (cmd == QLatin1String(protocol::command::kPing) && m_ignorePings))
        return std::nullopt;
    // exchange() clears the knob as it is read, so it works once. With both knobs set, the
    // replacement goes first and the failure waits for the next request.
    if (m_replaceNext)
        return std::exchange(m_replaceNext, std::nullopt);
    if (m_failNext) {
        const QByteArray code = std::exchange(m_failNext, std::nullopt)->toUtf8();
        return lineOf(failure(code.constData()));
    }
    if (cmd == QLatin1String(protocol::command::kListLayers))
        return listReply();
    // A missing or unknown id falls through to reply(), which picks the matching error.
    if (cmd == QLatin1String(protocol::command::kGetLayer)) {
        if (const std::optional<QString> id = stringMember(request, protocol::key::kId)) {
            if (const auto it = find(*id); it != m_layers.end())
                return getReply(it);
        }
    }
    return lineOf(reply(request));
}

// Carries out a request that has no cached line and returns its result. Valid JSON that is no
// object, such as [], is a bad request; an object without a command ends as an unknown command.
Json PhoneSimulator::reply(const Json &request)
{
    if (!request.is_object())
        return failure(protocol::error::kBadRequest);
    const QString cmd = stringMember(request, protocol::key::kCmd).value_or(QString());
    const std::optional<QString> id = stringMember(request, protocol::key::kId);

    if (cmd == QLatin1String(protocol::command::kPing))
        return success();

    // A found layer and the list are answered from answer()'s cached lines.
    if (cmd == QLatin1String(protocol::command::kGetLayer))
        return failure(id ? protocol::error::kNotFound : protocol::error::kBadRequest);

    if (cmd == QLatin1String(protocol::command::kPutLayer)) {
        const auto document = request.find(protocol::key::kDefinition);
        if (document == request.end() || !document->is_object())
            return failure(protocol::error::kBadRequest);
        // Parsed in full before anything changes, so a bad layer leaves both the layers and the
        // caches untouched.
        domain::LayerDefinition definition;
        try {
            definition = domain::LayerDefinition::fromJson(*document);
        } catch (const std::exception &) {
            return failure(protocol::error::kBadLayer);
        }
        layersChanged();
        // What the user stores is the user's: a stored preset id becomes a modified preset.
        const auto it = find(QString::fromStdString(definition.id));
        // An existing layer keeps its place and hidden flag; a new one goes to the end, visible.
        if (it != m_layers.end()) {
            it->definition = std::move(definition);
            it->custom = true;
        } else {
            m_layers.push_back(Layer{std::move(definition), true, false});
        }
        return success();
    }

    if (cmd == QLatin1String(protocol::command::kDeleteLayer)) {
        if (!id)
            return failure(protocol::error::kBadRequest);
        const auto it = find(*id);
        if (it == m_layers.end())
            return failure(protocol::error::kNotFound);
        layersChanged();
        // Three outcomes: an unmodified preset is refused, a modified one reverts, and a layer
        // with no preset of its id is erased.
        const auto preset = std::find_if(m_presets.begin(), m_presets.end(),
                                         [&](const Layer &p) { return p.definition.id == it->definition.id; });
        if (preset != m_presets.end()) {
            if (!it->custom)
                return failure(protocol::error::kCannotDeletePreset);
            // The assignment overwrites the whole layer, so the flag is carried across: hide
            // "media", modify it, delete it, and the original comes back still hidden. Its custom
            // flag is false again, so a second delete is refused.
            const bool hidden = it->hidden;
            *it = *preset; // a modified preset reverts to the preset
            it->hidden = hidden;
            return success();
        }
        m_layers.erase(it);
        // Only when the erased layer was the active one does the first remaining layer take over.
        if (find(m_activeLayerId) == m_layers.end())
            m_activeLayerId = m_layers.empty() ? QString() : QString::fromStdString(m_layers.front().definition.id);
        return success();
    }

    if (cmd == QLatin1String(protocol::command::kSetActiveLayer)) {
        if (!id)
            return failure(protocol::error::kBadRequest);
        if (find(*id) == m_layers.end())
            return failure(protocol::error::kNotFound);
        // The cached lines can stay, as no reply carries the active id.
        m_activeLayerId = *id;
        return success();
    }

    if (cmd == QLatin1String(protocol::command::kSetLayerHidden)) {
        const auto hidden = request.find(protocol::key::kHidden);
        if (!id || hidden == request.end() || !hidden->is_boolean())
            return failure(protocol::error::kBadRequest);
        const auto it = find(*id);
        if (it == m_layers.end())
            return failure(protocol::error::kNotFound);
        // Hiding does not make a preset custom, since its content is unchanged.
        it->hidden = hidden->get<bool>();
        layersChanged();
        return success();
    }

    return failure(protocol::error::kUnknownCommand);
}

// Adds the newline only if it is missing, and drops the line without notice when no socket is
// open. flush() starts the write now instead of at the next turn of the event loop.
void PhoneSimulator::sendLine(const QByteArray &line)
{
    if (!m_socket)
        return;
    m_socket->write(line.endsWith('\n') ? line : line + '\n');
    m_socket->flush();
}

void PhoneSimulator::sendRawLine(const QByteArray &line)
{
    sendLine(line);
}

void PhoneSimulator::failNextReply(const QString &code)
{
    m_failNext = code;
}

void PhoneSimulator::replaceNextReply(const QByteArray &line)
{
    m_replaceNext = line.endsWith('\n') ? line : line + '\n';
}

void PhoneSimulator::setInputTarget(QHostAddress address, quint16 port)
{
    m_inputAddress = std::move(address);
    m_inputPort = port;
}

// The socket is created on first use and owned by this object. The result of the write is not
// reported to callers.
void PhoneSimulator::sendDatagram(const QByteArray &datagram)
{
    if (!m_udp)
        m_udp = new QUdpSocket(this);
    m_udp->writeDatagram(datagram, m_inputAddress, m_inputPort);
}

void PhoneSimulator::sendKeyboardReport(quint8 modifiers, const std::vector<quint8> &usages)
{
    // Layout: kind 1, modifiers, a zero byte, then six usage slots. 'C' is sent as 1, 2, 0, 6 and
    // five zeros. Usages past the sixth are ignored, and an empty list releases all keys.
    QByteArray report(9, '\0');
    report[0] = 1;
    report[1] = char(modifiers);
    for (size_t i = 0; i < usages.size() && i < 6; ++i)
        report[qsizetype(3 + i)] = char(usages[i]);
    sendDatagram(report);
}

int PhoneSimulator::typeText(const QString &text)
{
    constexpr quint8 kLeftShift = 2;
    int sent = 0;
    for (const QChar c : text) {
        const auto [usage, shift] = keyFor(c);
        if (usage == 0)
            continue;
        sendKeyboardReport(shift ? kLeftShift : 0, {usage});
        // Without a release in between, the second 'l' of "ll" would look like the first still
        // held down.
        sendKeyboardReport(0, {});
        // Counts both reports: "Hi" returns 4, and a skipped character adds nothing.
        sent += 2;
    }
    return sent;
}

void PhoneSimulator::moveMouse(int dx, int dy)
{
    // Clamped before narrowing, because 40000 cast directly would turn into -25536 and move the
    // pointer backwards; clamped it is 32767.
    const auto clamp = [](int v) { return quint16(qint16(std::clamp(v, -32768, 32767))); };
    const quint16 x = clamp(dx);
    const quint16 y = clamp(dy);
    QByteArray datagram(5, '\0');
    // Kind 4, then each distance as 16-bit two's complement, low byte first: 300 becomes 2C 01 in
    // hex and -2 becomes FE FF.
    datagram[0] = 4;
    datagram[1] = char(x & 0xFF);
    datagram[2] = char(x >> 8);
    datagram[3] = char(y & 0xFF);
    datagram[4] = char(y >> 8);
    sendDatagram(datagram);
}

// Sends one state change, so a click takes two calls, down and then up.
void PhoneSimulator::mouseButton(quint8 button, bool down)
{
    QByteArray datagram(3, '\0');
    datagram[0] = 5;
    datagram[1] = char(button);
    datagram[2] = down ? 1 : 0;
    sendDatagram(datagram);
}

void PhoneSimulator::pressMediaKey(quint16 usage)
{
    // Kind 3, then the usage, low byte first: 205 goes out as CD 00 in hex.
    QByteArray datagram(3, '\0');
    datagram[0] = 3;
    datagram[1] = char(usage & 0xFF);
    datagram[2] = char(usage >> 8);
    sendDatagram(datagram);
    // Usage 0 releases the key. The length must be given because the literal contains zero bytes,
    // where a plain C string would end.
    sendDatagram(QByteArray("\x03\x00\x00", 3));
}

// A ping is the kind byte 2 alone; nothing here reads an answer to it.
void PhoneSimulator::sendPing()
{
    sendDatagram(QByteArray("\x02", 1));
}

} // namespace zentile::tools
