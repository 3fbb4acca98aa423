/*
 * Defines the log category once for every file that includes the header.
 */
#include "async/async_logging.h"

namespace zentile::async {
Q_LOGGING_CATEGORY(lcAsync, "zentile.async")
}
