#pragma once

// The screens the shell can host, one per kind of route. Each screen registers itself from
// its own file with ZENTILE_SCREEN(...), as the screens tool's scenes do; the shell asks
// the registry for the screen of its current route. A new screen is a new route kind and a
// new file; nobody edits a central list.

#include "ui/routes/route.h"
#include "ui/routes/screen_services.h"

#include <array>
#include <functional>
#include <type_traits>
#include <variant>

class QWidget;

namespace zentile::ui {

class ScreenRegistry
{
public:
    // Makes the screen of `route` as a child of `parent`.
    template<typename R>
    using Make = std::function<QWidget *(const R &route, const ScreenContext &context, QWidget *parent)>;
    // Hands a new route to a screen kept for it (see keepsScreen).
    template<typename R>
    using Update = std::function<void(QWidget *screen, const R &route, const ScreenContext &context)>;

    // Registers (or replaces) the screen of routes of type R.
    template<typename R>
    void add(Make<R> make, Update<R> update = {})
    {
        Entry &entry = m_entries[indexOf<R>()];
        entry.make = [make = std::move(make)](const Route &route, const ScreenContext &context, QWidget *parent) {
            return make(std::get<R>(route), context, parent);
        };
        entry.update = {};
        if (update) {
            entry.update = [update = std::move(update)](QWidget *screen, const Route &route,
                                                        const ScreenContext &context) {
                update(screen, std::get<R>(route), context);
            };
        }
    }

    // The screen of `route`, or nullptr when none is registered for its kind.
    QWidget *make(const Route &route, const ScreenContext &context, QWidget *parent) const;
    void update(QWidget *screen, const Route &route, const ScreenContext &context) const;

    // The registry the studio's screens register with at start-up.
    static ScreenRegistry &studio();

private:
    struct Entry
    {
        std::function<QWidget *(const Route &, const ScreenContext &, QWidget *)> make;
        std::function<void(QWidget *, const Route &, const ScreenContext &)> update;
    };

    template<typename R, std::size_t I = 0>
    static constexpr std::size_t indexOf()
    {
        if constexpr (std::is_same_v<std::variant_alternative_t<I, Route>, R>)
            return I;
        else
            return indexOf<R, I + 1>();
    }

    // One entry per kind of route: a route kind is never without its slot.
    std::array<Entry, std::variant_size_v<Route>> m_entries;
};

template<typename R>
struct ScreenRegistration
{
    ScreenRegistration(ScreenRegistry::Make<R> make, ScreenRegistry::Update<R> update = {})
    {
        ScreenRegistry::studio().add<R>(std::move(make), std::move(update));
    }
};

} // namespace zentile::ui

#define ZENTILE_SCREEN_CONCAT_INNER(a, b) a##b
#define ZENTILE_SCREEN_CONCAT(a, b) ZENTILE_SCREEN_CONCAT_INNER(a, b)
// Registers the screen of one route kind with the studio:
//   ZENTILE_SCREEN(LayerPreviewRoute, make, update);
#define ZENTILE_SCREEN(RouteType, ...)                                                                                 \
    static const ::zentile::ui::ScreenRegistration<RouteType> ZENTILE_SCREEN_CONCAT(zentileScreen_, __LINE__)(         \
        __VA_ARGS__)
