/*
 * Defines the lcState category, which logging rules address as "zentile.state".
 */
#include "state/state_logging.h"

namespace zentile::state {
Q_LOGGING_CATEGORY(lcState, "zentile.state")
}
