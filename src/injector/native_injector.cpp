#include "injector/native_injector.h"

namespace zentile::injector {

Q_LOGGING_CATEGORY(lcInjector, "zentile.injector")

} // namespace zentile::injector
