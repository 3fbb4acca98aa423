#pragma once

// Transient notices: a short text in a strip at the bottom of a window that goes away by
// itself. Part of the theme (see palette.h).

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace zentile::ui::Theme {

// Shows `text` as a transient notice at the bottom of `anchor`'s window for `duration`.
// The notice deletes itself; the returned pointer becomes null then.
QPointer<QWidget> showNotice(QWidget *anchor, const QString &text,
                             std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

} // namespace zentile::ui::Theme
