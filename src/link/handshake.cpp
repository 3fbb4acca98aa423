/*
 * Waits for the first line on a fresh connection, checks its command and secret, and answers with
 * an acceptance or a refusal line. Signals from the channel feed one shared completion that the
 * coroutine awaits, and each later failure is thrown as an exception that a single outer catch
 * turns into the result's failure text. The channel may vanish at any suspension, so its pointer
 * is tested again before it is used.
 */
#include "link/handshake.h"

#include "async/completion.h"
#include "domain/format_error.h"
#include "domain/json.h"
#include "domain/link_protocol.h"
#include "link/line_channel.h"
#include "link/pairing.h"

#include <QHostInfo>

#include <memory>
#include <stdexcept>

namespace zentile::link {
namespace {

using domain::Json;
namespace protocol = domain::protocol;

// {"ok":false,"error":"bad_secret"} and LF.
const QByteArray &refusedLine()
{
    // Built once and static, so the returned reference stays valid while a coroutine is suspended
    // in the write.
    static const QByteArray line = [] {
        Json refused = Json::object();
        refused[protocol::key::kOk] = false;
        refused[protocol::key::kError] = protocol::error::kBadSecret;
        return QByteArray::fromStdString(refused.dump()) + '\n';
    }();
    return line;
}

// Why a hello did not lead to a link.
class HelloFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QString numericAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QByteArray acceptedLine()
{
    // Built anew for each hello, unlike the refusal, so it carries the host name of that moment.
    Json accepted = Json::object();
    accepted[protocol::key::kOk] = true;
    accepted[protocol::key::kName] = QHostInfo::localHostName().toStdString();
    QByteArray line = QByteArray::fromStdString(accepted.dump());
    line.append('\n');
    return line;
}

} // namespace

QCoro::Task<HandshakeResult> handshake(QPointer<LineChannel> channel, std::function<std::optional<QString>()> secret,
                                       HandshakeOptions options)
{
    HandshakeResult result;
    if (!channel || !channel->socket()) {
        result.failure = QStringLiteral("connection closed before the hello");
        co_return result;
    }
    // Taken before the first wait, so that a failed hello still reports where it came from.
    const QString address = numericAddress(channel->socket()->peerAddress());
    result.address = address;
    // Shared with the lambdas below, which keep it alive for as long as they are connected.
    auto hello = std::make_shared<async::Completion<QByteArray>>();
    const QMetaObject::Connection connections[] = {
        QObject::connect(channel, &LineChannel::lineReceived, [hello](const QByteArray &line) { hello->complete(line); }),
        QObject::connect(channel, &LineChannel::ended, [hello, c = channel.data()] {
            hello->fail(std::make_exception_ptr(
                HelloFailed("connection ended before the hello: " + c->endReason().toStdString())));
        }),
        QObject::connect(channel, &QObject::destroyed, [hello] {
            hello->fail(std::make_exception_ptr(HelloFailed("connection closed before the hello")));
        }),
    };
    // After the hello, further lines belong to whoever takes the channel over and must not reach
    // this completion.
    const auto forgetChannel = [&connections] {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
    };

    try {
        std::optional<QByteArray> line;
        try {
            // An empty optional means the timeout passed; an ended or destroyed channel arrives as
            // an exception instead.
            line = co_await hello->wait(options.helloTimeout);
        } catch (...) {
            forgetChannel();
            throw;
        }
        forgetChannel();
        if (!line)
            throw HelloFailed("no hello in time");
        Json message;
        try {
            message = domain::parseJson(std::string_view(line->constData(), size_t(line->size())));
        } catch (const domain::FormatError &) {
            // The parser's message quotes the text it stopped at, which may be the secret.
            throw HelloFailed("the hello is not JSON");
        }
        if (!message.is_object())
            throw HelloFailed("the hello is not a JSON object");

        // Asked for only now, so a secret that changed during the wait counts. With no secret set,
        // every hello is refused.
        const std::optional<QString> expected = secret();
        const auto cmd = message.find(protocol::key::kCmd);
        const auto offered = message.find(protocol::key::kSecret);
        // The type tests must precede get_ref, which throws on a value that is not a string. A
        // missing secret, or a number such as 1234, is therefore a refusal and not a format
        // failure.
        const bool admitted = cmd != message.end() && cmd->is_string() && *cmd == protocol::command::kHello && offered != message.end()
            && offered->is_string() && expected
            && pairing::secretsEqual(QByteArrayView(offered->get_ref<const std::string &>()), expected->toUtf8());
        if (!admitted) {
            // Set before the write, so it holds even if sending the refusal throws.
            result.refused = true;
            if (channel)
                co_await writeAndFlush(channel->socket(), refusedLine(), options.writeTimeout);
            throw HelloFailed("wrong command or secret");
        }

        // A bad device fails the hello before the phone is told it is linked.
        std::optional<QString> device;
        // A missing or null device is fine and leaves `device` empty; a value such as 7 fails the
        // hello with no answer sent.
        if (const auto it = message.find(protocol::key::kDevice); it != message.end() && !it->is_null()) {
            if (!it->is_string())
                throw HelloFailed("the hello's device is not a string");
            device = QString::fromStdString(it->get_ref<const std::string &>());
        }
        if (!channel)
            throw HelloFailed("connection closed during the hello");
        co_await writeAndFlush(channel->socket(), acceptedLine(), options.writeTimeout);
        // The channel can end or be destroyed while the acceptance is being written. The peer is
        // set only past this point, so a result with a peer has passed every check.
        if (!channel || channel->hasEnded())
            throw HelloFailed("connection ended during the hello");
        result.peer = LinkedPeer{address, device};
    } catch (const std::exception &e) {
        result.failure = QString::fromUtf8(e.what());
    }
    co_return result;
}

} // namespace zentile::link
