#include "injector/key_code_injector.h"

#include <exception>
#include <string>

namespace zentile::injector {

namespace {

std::string hex(int value)
{
    return "0x" + QString::number(value, 16).toStdString();
}

int keyCodeFor(int usage)
{
    if (usage < 1 || usage > 255)
        throw NativeCallError("keyboard usage out of range: " + std::to_string(usage));
    const auto code = keymap::evdevCodeForUsage(usage);
    if (!code)
        throw NativeCallError("no key for keyboard usage " + hex(usage));
    return *code;
}

void checkModifiers(int modifiers)
{
    if (modifiers < 0 || modifiers > 255)
        throw NativeCallError("modifier byte out of range: " + std::to_string(modifiers));
}

keymap::ConsumerKey consumerKeyFor(int usage)
{
    if (usage < 1 || usage > 65535)
        throw NativeCallError("consumer usage out of range: " + std::to_string(usage));
    const auto key = keymap::consumerKey(usage);
    if (!key)
        throw NativeCallError("no media key for consumer usage " + hex(usage));
    return *key;
}

} // namespace

QCoro::Task<> KeyCodeInjector::ready()
{
    co_return;
}

QCoro::Task<> KeyCodeInjector::delivered()
{
    co_return;
}

int KeyCodeInjector::modifierHolds(int bit) const
{
    return bit >= 0 && bit < keymap::kModifierCount ? m_modifierHolds[std::size_t(bit)] : 0;
}

void KeyCodeInjector::holdModifier(int bit)
{
    int &holds = m_modifierHolds[std::size_t(bit)];
    if (holds == 0)
        sendKey(*keymap::evdevCodeForUsage(keymap::kFirstModifierUsage + bit), true);
    ++holds; // only once the key is down
}

void KeyCodeInjector::releaseModifier(int bit)
{
    int &holds = m_modifierHolds[std::size_t(bit)];
    if (holds == 0)
        return; // never pressed by us (its keyDown failed): nothing to release
    if (--holds == 0)
        sendKey(*keymap::evdevCodeForUsage(keymap::kFirstModifierUsage + bit), false);
}

QCoro::Task<> KeyCodeInjector::keyDown(int usage, int modifiers)
{
    const int code = keyCodeFor(usage);
    checkModifiers(modifiers);
    co_await ready();
    // The modifiers this press took, released again when the press fails.
    std::array<bool, keymap::kModifierCount> taken{};
    std::exception_ptr failure;
    try {
        for (int bit = 0; bit < keymap::kModifierCount; ++bit) {
            if (modifiers & (1 << bit)) {
                holdModifier(bit);
                taken[std::size_t(bit)] = true;
            }
        }
        // A modifier sent as a key shares the count with the modifier byte.
        if (keymap::isModifierUsage(usage))
            holdModifier(usage - keymap::kFirstModifierUsage);
        else
            sendKey(code, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            co_await delivered();
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    for (int bit = keymap::kModifierCount - 1; bit >= 0; --bit) {
        if (taken[std::size_t(bit)]) {
            try {
                releaseModifier(bit);
            } catch (...) {
                // The count is down already; the device refuses every event now.
            }
        }
    }
    flush();
    try {
        co_await delivered();
    } catch (...) {
        // As above: what the device refuses now, it never took.
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> KeyCodeInjector::keyUp(int usage, int modifiers)
{
    const int code = keyCodeFor(usage);
    checkModifiers(modifiers);
    co_await ready();
    // The modifiers go up even when the key itself cannot.
    std::exception_ptr keyFailure;
    try {
        if (keymap::isModifierUsage(usage))
            releaseModifier(usage - keymap::kFirstModifierUsage);
        else
            sendKey(code, false);
    } catch (...) {
        keyFailure = std::current_exception();
    }
    std::exception_ptr modifierFailure;
    for (int bit = keymap::kModifierCount - 1; bit >= 0; --bit) {
        if (modifiers & (1 << bit)) {
            try {
                releaseModifier(bit);
            } catch (...) {
                if (!modifierFailure)
                    modifierFailure = std::current_exception();
            }
        }
    }
    std::exception_ptr deliveryFailure;
    try {
        co_await delivered();
    } catch (...) {
        deliveryFailure = std::current_exception();
    }
    if (keyFailure)
        std::rethrow_exception(keyFailure);
    if (modifierFailure)
        std::rethrow_exception(modifierFailure);
    if (deliveryFailure)
        std::rethrow_exception(deliveryFailure);
}

QCoro::Task<> KeyCodeInjector::consumerDown(int usage)
{
    const keymap::ConsumerKey key = consumerKeyFor(usage);
    co_await ready();
    sendConsumer(key, true);
    co_await delivered();
}

QCoro::Task<> KeyCodeInjector::consumerUp(int usage)
{
    const keymap::ConsumerKey key = consumerKeyFor(usage);
    co_await ready();
    sendConsumer(key, false);
    co_await delivered();
}

QCoro::Task<> KeyCodeInjector::mouseMove(int dx, int dy)
{
    if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767)
        throw NativeCallError("pointer motion out of range");
    co_await ready();
    sendMotion(dx, dy);
}

QCoro::Task<> KeyCodeInjector::mouseButton(int button, bool down)
{
    const auto entry = keymap::pointerButton(button);
    if (!entry)
        throw NativeCallError("no pointer button " + std::to_string(button));
    co_await ready();
    sendButton(*entry, down);
    co_await delivered();
}

} // namespace zentile::injector
