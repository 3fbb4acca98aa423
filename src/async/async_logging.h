/*
 * Declares the log category that this folder's source files share.
 */
#pragma once

#include <QLoggingCategory>

namespace zentile::async {
Q_DECLARE_LOGGING_CATEGORY(lcAsync)
}
