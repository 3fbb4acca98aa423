#pragma once

// The logging category of the icon catalog and picker.

#include <QLoggingCategory>

namespace zentile::ui {
Q_DECLARE_LOGGING_CATEGORY(lcIcons)
}
