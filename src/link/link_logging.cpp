#include "link/link_logging.h"

namespace zentile::link {
Q_LOGGING_CATEGORY(lcLink, "zentile.link", QtInfoMsg)
}
