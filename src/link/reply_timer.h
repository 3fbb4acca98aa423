#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace zentile::link {

// Keeps the time of one request's reply: calls `expire` once `timeout` has passed, unless the
// returned handle is released first. The default is a QTimer; tests pass a clock they advance.
using ReplyTimer = std::function<std::shared_ptr<void>(std::chrono::milliseconds timeout, std::function<void()> expire)>;

// A QTimer on the calling thread's event loop.
ReplyTimer systemReplyTimer();

} // namespace zentile::link
