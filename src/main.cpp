// The studio's entry point: the application, its look, the state container (no
// overrides) and the one window. The window's root starts the services.
#include "state/providers.h"
#include "ui/theme.h"
#include "ui/zentile_studio_app.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The studio's own diagnostic lines ("[Zentile Studio] ...") are printed exactly as they
// are written; everything else keeps Qt's usual format, category included.
void writeLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString kProductPrefix = QStringLiteral("[Zentile Studio] ");
    const QString line = message.startsWith(kProductPrefix) ? message : qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(writeLogLine);
    QApplication app(argc, argv);
    // Organization and application name make AppDataLocation per-user and stable:
    // ~/.local/share/Zentile/Zentile Studio, where the pairing secret lives.
    QApplication::setOrganizationName(QStringLiteral("Zentile"));
    QApplication::setApplicationName(QStringLiteral("Zentile Studio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zentile Studio"));
    if (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).isEmpty())
        qWarning("[Zentile Studio] no per-user application data directory; the pairing secret cannot be stored");

    zentile::ui::Theme::apply(app);
    zentile::state::StateContainer state;
    zentile::ui::ZentileStudioApp window(state);
    window.show();
    return app.exec();
}
