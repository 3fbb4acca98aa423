/*
 * Loads Qt's translator and the studio's for a locale and installs them in the application, after
 * dropping the previous pair. The result speaks for the studio's texts alone: Qt's translator may
 * be missing, or stay installed when the studio has none.
 */
#include "ui/desktop/translations.h"

#include "ui/desktop/desktop_logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace zentile::ui {

Translations::~Translations()
{
    _remove();
}

bool Translations::install(const QLocale &locale)
{
    _remove();
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(qt.get()))
        m_qt = std::move(qt);
    // Installed after Qt's translator because Qt searches the latest one first. A translator that
    // fails to load or install is deleted on return.
    auto studio = std::make_unique<QTranslator>();
    if (!studio->load(locale, QStringLiteral("zentile-studio"), QStringLiteral("_"), QStringLiteral(":/i18n"))
        || !QCoreApplication::installTranslator(studio.get())) {
        qCDebug(lcDesktop) << "no studio translation for" << locale.uiLanguages();
        return false;
    }
    m_studio = std::move(studio);
    qCDebug(lcDesktop) << "studio translation loaded for" << locale.name();
    return true;
}

void Translations::_remove()
{
    for (std::unique_ptr<QTranslator> *translator : {&m_studio, &m_qt}) {
        if (*translator) {
            QCoreApplication::removeTranslator(translator->get());
            translator->reset();
        }
    }
}

} // namespace zentile::ui
