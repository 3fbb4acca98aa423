#pragma once

#include <QLoggingCategory>

namespace zentile::link {
Q_DECLARE_LOGGING_CATEGORY(lcLink)
}
