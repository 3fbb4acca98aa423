#pragma once

#include "async/completion.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace zentile::async {

// co_await dialogAnswer(dialog): the result code the dialog finished with (its
// `finished(int)` signal, as QDialog has), or `rejected` when the dialog is destroyed
// before it answers (a dialog that deletes itself on close, a closing window). A template,
// so that this folder needs no Qt Widgets. See completion.h for why this is not QCoro's
// signal awaiter.
template<typename Dialog>
QCoro::Task<int> dialogAnswer(Dialog *dialog, int rejected = 0)
{
    const QPointer<Dialog> guard(dialog);
    if (!guard)
        co_return rejected;
    auto answer = std::make_shared<Completion<int>>();
    const QMetaObject::Connection connections[] = {
        QObject::connect(dialog, &Dialog::finished, [answer](int result) { answer->complete(result); }),
        QObject::connect(dialog, &QObject::destroyed, [answer, rejected] { answer->complete(rejected); }),
    };
    const std::optional<int> result = co_await answer->wait();
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    co_return result.value_or(rejected);
}

} // namespace zentile::async
