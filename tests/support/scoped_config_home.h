#pragma once

// Points HOME at /home/u and sets XDG_CONFIG_HOME to `configHome` (unset when empty) for the
// life of the object; both come back as they were.

#include <QByteArray>
#include <QtGlobal>

namespace zentile::testing {

class ScopedConfigHome
{
public:
    explicit ScopedConfigHome(const QByteArray &configHome)
        : m_oldHome(qgetenv("HOME"))
        , m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", "/home/u");
        set("XDG_CONFIG_HOME", configHome);
    }
    ~ScopedConfigHome()
    {
        qputenv("HOME", m_oldHome);
        set("XDG_CONFIG_HOME", m_oldConfigHome);
    }
    ScopedConfigHome(const ScopedConfigHome &) = delete;
    ScopedConfigHome &operator=(const ScopedConfigHome &) = delete;

private:
    static void set(const char *name, const QByteArray &value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QByteArray m_oldHome;
    QByteArray m_oldConfigHome;
};

} // namespace zentile::testing
