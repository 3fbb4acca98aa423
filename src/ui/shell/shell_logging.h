#pragma once

// The logging category of the main window, the pairing view and the application root.

#include <QLoggingCategory>

namespace zentile::ui {
Q_DECLARE_LOGGING_CATEGORY(lcShell)
}
