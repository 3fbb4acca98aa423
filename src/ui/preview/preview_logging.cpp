/*
 * Defines the preview's logging category, with debug messages off by default.
 */
#include "ui/preview/preview_logging.h"

namespace zentile::ui {
Q_LOGGING_CATEGORY(lcPreview, "zentile.ui.preview", QtInfoMsg)
}
