/*
 * Refuses the at-once key calls by default: keyUpNow() goes through keyDownNow(), which throws
 * NativeCallError naming the backend.
 */
#include "injector/native_injector.h"

namespace zentile::injector {

void NativeInjector::keyDownNow(int usage, int modifiers)
{
    static_cast<void>(usage);
    static_cast<void>(modifiers);
    throw NativeCallError(std::string(name()) + " takes no key calls at once");
}

void NativeInjector::keyUpNow(int usage, int modifiers)
{
    keyDownNow(usage, modifiers);
}

} // namespace zentile::injector
