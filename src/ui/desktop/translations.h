#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

namespace zentile::ui {

// The studio's translation (and Qt's own, where the system has it) for one language at a
// time, installed in the application while this object lives. Needs the application object.
class Translations
{
public:
    Translations() = default;
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // Replaces the installed translations with those for `locale`. False when the studio
    // has none for that language: its texts then stay English.
    bool install(const QLocale &locale);

private:
    void _remove();

    std::unique_ptr<QTranslator> m_studio;
    std::unique_ptr<QTranslator> m_qt;
};

} // namespace zentile::ui
