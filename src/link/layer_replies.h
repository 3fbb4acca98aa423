#pragma once

// The phone's replies to the layer commands read straight from their line into the model,
// and the putLayer request written straight from it, without a JSON tree in between.
// Large replies are read on a worker thread.

#include "domain/json.h"
#include "domain/layers/layer_definition.h"
#include "link/layer_summary.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace zentile::link {

// The line of a request: compact JSON, keys in their order, and LF. Throws the JSON
// library's type_error for text that is no UTF-8.
QByteArray requestLine(const domain::Json &request);

// The phone's reply line as a JSON object; domain::FormatError for text that is no JSON
// or a reply that is no object.
domain::Json parseReply(QByteArrayView line);

// Returns when the reply reports success ("ok" is true). Otherwise throws LinkException
// with the phone's "error" code ("unknown" when it names none), or domain::FormatError
// when that code is no string.
void checkReply(const domain::Json &reply);

// The layer in the reply to getLayer, and the list in the reply to listLayers. The result
// and every exception are those of parseReply, checkReply and then reading "definition"
// (LayerDefinition::fromJson) or "layers" (LayerSummary::fromJson) from the tree: the
// line is read without a tree when it holds what a successful reply holds, and through the
// tree otherwise, so the messages come from one place.
domain::LayerDefinition readGetLayerReply(QByteArrayView line);
std::vector<LayerSummary> readListLayersReply(QByteArrayView line);

// {"cmd":"putLayer","definition":<document>} and LF, byte for byte the dump of that request
// as a tree, with the same exceptions (see LayerDefinition::toJsonText).
QByteArray putLayerRequest(const domain::LayerDefinition &definition);

// Replies up to this size are read where they arrive, on the event-loop thread. The text
// reader takes about 2 µs per KB of dense macro steps on the slowest machine measured
// (8 x 8 with 32-step macros, 106 KB: about 0.2 ms), so this stays under 1 ms; longer
// replies would hold up the event loop beyond 2 ms and go to a worker thread.
inline constexpr qsizetype kLargeReplyBytes = 512 * 1024;

// The one worker thread that reads large replies: one at a time is all the link sends,
// and the reader's buffers stay warm on it. It ends after 30 s without work, and its
// buffers go with it.
QThreadPool *replyReaderPool();

// read(line), on this thread for lines up to kLargeReplyBytes, else on the reply reader
// thread with the result (or the exception) handed back to this thread's event loop.
// `read` must be safe to run on another thread: it may use nothing but the line.
template<typename Read>
auto readReply(QByteArray line, Read read) -> QCoro::Task<std::invoke_result_t<Read, QByteArrayView>>
{
    using Result = std::invoke_result_t<Read, QByteArrayView>;
    if (line.size() <= kLargeReplyBytes)
        co_return read(QByteArrayView(line));
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    // The future is made in a statement of its own: GCC 12 destroys temporaries inside a
    // co_await expression twice.
    QFuture<Outcome> future = QtConcurrent::run(replyReaderPool(), [line = std::move(line), read]() {
        Outcome result;
        try {
            result.value.emplace(read(QByteArrayView(line)));
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace zentile::link
