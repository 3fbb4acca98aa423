#pragma once

#include "domain/json.h"
#include "domain/layers/layer_definition.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

class QTcpSocket;
class QUdpSocket;

namespace zentile::tools {

// A stand-in for the phone app: links to a studio over the pairing protocol, keeps a set of
// layers in memory and answers the layer commands and pings as the phone does, and sends
// input datagrams. Used by the phone-sim program, by end-to-end tests and benchmarks.
// GUI thread (any thread with an event loop); connects only where it is told to.
class PhoneSimulator : public QObject
{
    Q_OBJECT

public:
    // One layer on the simulated phone.
    struct Layer
    {
        domain::LayerDefinition definition;
        bool custom = false; // the content is the user's (a custom layer or a modified preset)
        bool hidden = false;
    };

    // The parts of a pairing payload "zentile://link?host=...&port=...&secret=...".
    struct Pairing
    {
        QString host; // as named in the payload; the simulator connects to 127.0.0.1 instead
        quint16 port = 0;
        QString secret;
    };
    // nullopt when the text is no pairing payload or lacks a port or secret.
    static std::optional<Pairing> parsePayload(const QString &payload);

    // Starts with the built-in presets.
    explicit PhoneSimulator(QObject *parent = nullptr);
    ~PhoneSimulator() override;

    // The built-in presets: several grid sizes, every widget type and action kind.
    static std::vector<Layer> builtInPresets();

    // Replaces every layer (presets and custom ones). The document is either an array of
    // layer documents or an object {"layers": [...]}; an entry may carry "custom" and
    // "hidden" booleans next to the layer document's keys. Throws domain::FormatError.
    void loadLayers(const domain::Json &document);
    // Reads loadLayers' document from a file; throws std::runtime_error / FormatError.
    void loadLayersFromFile(const QString &path);
    void setLayers(std::vector<Layer> layers);
    const std::vector<Layer> &layers() const { return m_layers; }
    std::optional<Layer> layer(const QString &id) const;
    QString activeLayerId() const { return m_activeLayerId; }

    // Connects to host:port, sends the hello with secret and device (no device key when
    // device is empty) and waits for the answer. True when the studio accepted; the
    // simulator then answers requests until unlink() or the studio ends the link.
    QCoro::Task<bool> link(QHostAddress host, quint16 port, QString secret,
                           QString device = QStringLiteral("Phone Simulator"),
                           std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The payload's port and secret, on 127.0.0.1 unless host is given.
    QCoro::Task<bool> linkWithPayload(QString payload, std::optional<QHostAddress> host = std::nullopt,
                                      QString device = QStringLiteral("Phone Simulator"),
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Closes the connection from the phone's side.
    void unlink();
    bool isLinked() const;
    // The studio's name from the accepted hello.
    QString studioName() const { return m_studioName; }

    // Every request line received since the link came up (or clearRequests()), as sent.
    const QStringList &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Knobs for tests.
    // The next reply (to any request, ping included) is {"ok":false,"error":<code>}.
    void failNextReply(const QString &code);
    // The next reply is this raw line instead of the real answer.
    void replaceNextReply(const QByteArray &line);
    // Replies are sent this long after the request arrived (0: at once).
    void setReplyDelay(std::chrono::milliseconds delay) { m_replyDelay = delay; }
    // While set, requests are recorded but not answered at all.
    void setSilent(bool silent) { m_silent = silent; }
    // While set, pings are not answered (the heartbeat then fails); other requests are.
    void setIgnorePings(bool ignore) { m_ignorePings = ignore; }
    // Writes a line to the studio without being asked (a stray or late reply).
    void sendRawLine(const QByteArray &line);

    // Input datagrams to the studio's receiver (UDP, port 47820 by default).
    void setInputTarget(QHostAddress address, quint16 port = 47820);
    // Types the text as keyboard reports: a press report and a release report per
    // character (US layout; characters without a key are skipped). Returns the number of
    // datagrams sent.
    int typeText(const QString &text);
    void sendKeyboardReport(quint8 modifiers, const std::vector<quint8> &usages);
    void moveMouse(int dx, int dy);
    void mouseButton(quint8 button, bool down);
    // Presses and releases a consumer-page usage (volume, play/pause, ...).
    void pressMediaKey(quint16 usage);
    void sendPing();

Q_SIGNALS:
    void requestReceived(const QString &line);
    void linkedChanged(bool linked);
    // The studio sent {"cmd":"unlink"}.
    void unlinkRequested();
    // Internal: the studio's answer to the hello (false also for a failed connection).
    void handshakeDone(bool accepted);

private:
    void onReadyRead();
    void onConnectionEnded();
    void handleLine(const QByteArray &line);
    void handleHelloReply(const QByteArray &line);
    // The reply line for one request, or nullopt when none is due (unlink).
    std::optional<QByteArray> answer(const QByteArray &line);
    domain::Json reply(const domain::Json &request);
    void sendLine(const QByteArray &line);
    void dropConnection();
    void setLinked(bool linked);
    void sendDatagram(const QByteArray &datagram);
    std::vector<Layer>::iterator find(const QString &id);

    // Reply lines of the read commands, kept until the layers change.
    QByteArray listReply();
    QByteArray getReply(const std::vector<Layer>::iterator &layer);
    void layersChanged();

    std::vector<Layer> m_layers;
    std::vector<Layer> m_presets; // what a deleted modified preset reverts to
    QString m_activeLayerId;
    QByteArray m_listReply;
    std::map<std::string, QByteArray> m_getReplies;

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    QByteArray m_hello; // sent once connected
    bool m_awaitingHelloReply = false;
    bool m_linked = false;
    QString m_studioName;
    QStringList m_requests;

    std::optional<QString> m_failNext;
    std::optional<QByteArray> m_replaceNext;
    std::chrono::milliseconds m_replyDelay{0};
    bool m_silent = false;
    bool m_ignorePings = false;

    QUdpSocket *m_udp = nullptr;
    QHostAddress m_inputAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 m_inputPort = 47820;
};

} // namespace zentile::tools
