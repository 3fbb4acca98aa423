/*
 * Defines the logging category under which the editor's warnings are filed.
 */
#include "ui/editor/editor_logging.h"

namespace zentile::ui {
Q_LOGGING_CATEGORY(lcEditor, "zentile.ui.editor")
}
