#include "injector/native_injector.h"

#include <limits>

namespace zentile::injector {

Q_LOGGING_CATEGORY(lcInjector, "zentile.injector")

namespace {

const QVariant *findArgument(const NativeArguments &arguments, QStringView key)
{
    for (const auto &[name, value] : arguments) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

int intArgument(const NativeArguments &arguments, QStringView key)
{
    const QVariant *value = findArgument(arguments, key);
    if (!value)
        throw NativeCallError("missing argument \"" + key.toString().toStdString() + "\"");
    switch (value->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar: {
        bool ok = false;
        const qlonglong number = value->toLongLong(&ok);
        if (ok && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return int(number);
        break;
    }
    default:
        break;
    }
    throw NativeCallError("argument \"" + key.toString().toStdString() + "\" must be an integer");
}

bool boolArgument(const NativeArguments &arguments, QStringView key)
{
    const QVariant *value = findArgument(arguments, key);
    if (!value)
        throw NativeCallError("missing argument \"" + key.toString().toStdString() + "\"");
    if (value->typeId() != QMetaType::Bool)
        throw NativeCallError("argument \"" + key.toString().toStdString() + "\" must be a boolean");
    return value->toBool();
}

} // namespace

QCoro::Task<> NativeInjector::invoke(QString methodName, NativeArguments arguments)
{
    if (methodName == method::keyDown)
        co_await keyDown(intArgument(arguments, u"usage"), intArgument(arguments, u"modifiers"));
    else if (methodName == method::keyUp)
        co_await keyUp(intArgument(arguments, u"usage"), intArgument(arguments, u"modifiers"));
    else if (methodName == method::consumerDown)
        co_await consumerDown(intArgument(arguments, u"usage"));
    else if (methodName == method::consumerUp)
        co_await consumerUp(intArgument(arguments, u"usage"));
    else if (methodName == method::mouseMove)
        co_await mouseMove(intArgument(arguments, u"dx"), intArgument(arguments, u"dy"));
    else if (methodName == method::mouseButton)
        co_await mouseButton(intArgument(arguments, u"button"), boolArgument(arguments, u"down"));
    else
        throw NativeCallError("unknown method \"" + methodName.toStdString() + "\"");
    flush();
}

} // namespace zentile::injector
