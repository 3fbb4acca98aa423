#pragma once

// The logging category of the layer preview pane.

#include <QLoggingCategory>

namespace zentile::ui {
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
}
