/*
 * Declares lcState so several sources can log under one category.
 */
#pragma once

#include <QLoggingCategory>

namespace zentile::state {
Q_DECLARE_LOGGING_CATEGORY(lcState)
}
