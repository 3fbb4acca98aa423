#include "domain/layers/layer_scan.h"

#include "domain/record_scan.h"

namespace zentile::domain {

namespace record::scan {

namespace {

// One slot set per action kind: "type" may come last, so the members of every kind are
// collected in one pass and only the named kind's are used. A member of another kind with
// the wrong type is left to the tree reader, which ignores it.
template<typename Action>
struct KindMembers
{
    using R = Record<Action>;
    typename R::Draft draft{};
    detail::Slots<R> slots{};
    std::array<std::optional<int64_t>, std::tuple_size_v<detail::Slots<R>>> older{};
};

template<typename Kinds>
struct AllKindMembers;
template<typename... Action>
struct AllKindMembers<std::tuple<Action...>>
{
    using Type = std::tuple<KindMembers<Action>...>;
};

// A member name belongs to one kind at most, so that one reading serves.
constexpr bool actionKeysDistinct()
{
    std::array<std::string_view, 16> keys{};
    std::size_t count = 0;
    keys[count++] = kActionTypeKey.name();
    bool distinct = true;
    const auto add = [&](const auto &field) {
        for (std::size_t i = 0; i < count; ++i)
            distinct = distinct && keys[i] != field.key.name();
        keys[count++] = field.key.name();
    };
    forEachField<Record<KeystrokeAction>>(add);
    forEachField<Record<TextBlockAction>>(add);
    forEachField<Record<MacroAction>>(add);
    forEachField<Record<ConsumerKeyAction>>(add);
    forEachField<Record<NoopAction>>(add);
    return distinct;
}
static_assert(actionKeysDistinct(), "the kinds of action must not share a key");

using KindsMembers = AllKindMembers<ActionKinds>::Type;

// The action of the kind at I from the members collected for it.
template<std::size_t I>
bool buildKind(KindsMembers &kinds, SmartKeyActionPtr &out)
{
    auto &kind = std::get<I>(kinds);
    using R = typename std::decay_t<decltype(kind)>::R;
    if (!detail::finishAll<R>(kind.draft, kind.slots, kind.older))
        return false;
    out = R::build(std::move(kind.draft));
    return true;
}

} // namespace

bool readAction(Value &value, Depth depth, SmartKeyActionPtr &out)
{
    std::optional<std::string> type;
    KindsMembers kinds;
    const bool read = domain::scan::members(value, depth, [&](std::string_view name, Value &member) {
        if (name == kActionTypeKey.name())
            return domain::scan::optionalString(member, type);
        bool found = false;
        bool ok = true;
        std::apply(
            [&](auto &...kind) {
                ((ok = ok
                       && (found
                           || detail::offer<typename std::decay_t<decltype(kind)>::R>(
                               name, member, depth + 1, kind.draft, kind.slots, kind.older, found))),
                 ...);
            },
            kinds);
        if (!ok)
            return false;
        return found || domain::scan::skip(member, depth + 1);
    });
    if (!read || !type)
        return false;
    bool built = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((*type == actionTypeName(ActionKind(I)) ? (built = buildKind<I>(kinds, out), true) : false) || ...);
    }(std::make_index_sequence<kActionKindCount>{});
    return built; // false also for an unknown type: the tree reader names it
}

} // namespace record::scan

namespace scan {

bool layer(Value &value, Depth depth, LayerDefinition &out)
{
    LayerDefinition layer;
    if (!record::scan::readFields<LayerDefinition>(value, depth, layer))
        return false;
    out = std::move(layer);
    return true;
}

} // namespace scan

} // namespace zentile::domain
