/*
 * Defines the desktop logging category, with debug messages off by default.
 */
#include "ui/desktop/desktop_logging.h"

namespace zentile::ui {

Q_LOGGING_CATEGORY(lcDesktop, "zentile.desktop", QtInfoMsg)

} // namespace zentile::ui
