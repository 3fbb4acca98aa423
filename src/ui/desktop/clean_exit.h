// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCoroTask>

#include <functional>

namespace zentile::ui {

// The studio's clean exit, in the order that keeps the phone's input safe: first every
// key and button the phone holds is released and the services stop (`releaseAndStop`),
// and only then is the window's place saved (`saveWindow`, which rewrites the settings
// file). A failure of either step is logged and the exit goes on.
QCoro::Task<> cleanExit(std::function<QCoro::Task<>()> releaseAndStop, std::function<void()> saveWindow);

} // namespace zentile::ui
