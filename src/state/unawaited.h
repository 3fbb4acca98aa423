#pragma once

// Kept only until the screens call async::startDetached themselves.

#include "async/detached.h"

#include <QCoroTask>
#include <QString>

#include <utility>

namespace zentile::state {

template<typename T>
void runUnawaited(QCoro::Task<T> task, const QString &what)
{
    async::startDetached(std::move(task), what);
}

} // namespace zentile::state
