// SPDX-License-Identifier: Apache-2.0
#include "ui/desktop/clean_exit.h"

#include "async/detached.h"

#include <QString>

#include <exception>

namespace zentile::ui {

// Both functions are taken by value, so the coroutine frame keeps them alive while it is
// suspended.
QCoro::Task<> cleanExit(std::function<QCoro::Task<>()> releaseAndStop, std::function<void()> saveWindow)
{
    // Each step has its own try block: an exception from the release, even one thrown after a
    // suspension, must not keep saveWindow from running.
    try {
        co_await releaseAndStop();
    } catch (...) {
        async::logDetachedFailure(QStringLiteral("release at exit"), std::current_exception());
    }
    try {
        saveWindow();
    } catch (...) {
        async::logDetachedFailure(QStringLiteral("saving the window at exit"), std::current_exception());
    }
}

} // namespace zentile::ui
