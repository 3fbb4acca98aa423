#pragma once

// The logging category of the layer editor.

#include <QLoggingCategory>

namespace zentile::ui {
Q_DECLARE_LOGGING_CATEGORY(lcEditor)
}
