/*
 * Defines the shell's logging category, with debug messages off by default.
 */
#include "ui/shell/shell_logging.h"

namespace zentile::ui {
Q_LOGGING_CATEGORY(lcShell, "zentile.ui.shell", QtInfoMsg)
}
