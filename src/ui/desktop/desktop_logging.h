#pragma once

#include <QLoggingCategory>

namespace zentile::ui {

// Start-up, single instance, signals, tray and notifications.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

} // namespace zentile::ui
