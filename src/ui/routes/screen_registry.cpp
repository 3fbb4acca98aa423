/*
 * Looks up a route's screen by its variant index, the same position add() fills, and forwards to
 * the functions stored there.
 */
#include "ui/routes/screen_registry.h"

#include <QWidget>

namespace zentile::ui {

QWidget *ScreenRegistry::make(const Route &route, const ScreenContext &context, QWidget *parent) const
{
    const Entry &entry = m_entries[route.index()];
    return entry.make ? entry.make(route, context, parent) : nullptr;
}

void ScreenRegistry::update(QWidget *screen, const Route &route, const ScreenContext &context) const
{
    const Entry &entry = m_entries[route.index()];
    if (screen && entry.update)
        entry.update(screen, route, context);
}

ScreenRegistry &ScreenRegistry::studio()
{
    // Built on first use, so registrations running during static initialisation in other files
    // find it ready.
    static ScreenRegistry registry;
    return registry;
}

} // namespace zentile::ui
