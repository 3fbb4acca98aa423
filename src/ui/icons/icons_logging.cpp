/*
 * Defines the icon logging category, with debug messages off by default.
 */
#include "ui/icons/icons_logging.h"

namespace zentile::ui {
Q_LOGGING_CATEGORY(lcIcons, "zentile.ui.icons", QtInfoMsg)
}
