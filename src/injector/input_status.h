#pragma once

#include "domain/input_status.h"

namespace zentile::injector {

using InputStatus = domain::InputStatus;

} // namespace zentile::injector
