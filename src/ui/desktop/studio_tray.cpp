/*
 * Builds the tray icon and its menu, and turns clicks on either into signals, so nothing here acts
 * on the studio itself. Both looks of the icon are made once at construction, and setLinkName then
 * switches between them while it keeps the tooltip, the Unlink entry and the linked flag in step.
 * The constructor ends by calling it with no name, so a new tray starts unlinked.
 */
#include "ui/desktop/studio_tray.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace zentile::ui {

namespace {

// The logo in grey at a third of its opacity: the studio runs, no phone is linked.
QIcon unlinkedLook(const QIcon &logo)
{
    // ARGB32 is not premultiplied, so grey and alpha can be set independently, and each pixel is
    // one QRgb, as the cast below needs.
    QImage image = logo.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // An opaque pixel goes from alpha 255 to 85; a fully transparent one stays at 0.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 3);
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

QIcon logo()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/desktop/io.zentile.Studio-48.png"));
    icon.addFile(QStringLiteral(":/desktop/io.zentile.Studio-128.png"));
    return icon;
}

} // namespace

// m_unlinkedIcon is made from m_linkedIcon, so the class must keep declaring them in that order.
StudioTray::StudioTray(QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(new QSystemTrayIcon(this))
    , m_linkedIcon(logo())
    , m_unlinkedIcon(unlinkedLook(m_linkedIcon))
{
    m_show = m_menu->addAction(tr("Show"), this, &StudioTray::showRequested);
    m_settings = m_menu->addAction(tr("Settings…"), this, &StudioTray::settingsRequested);
    m_unlink = m_menu->addAction(tr("Unlink"), this, &StudioTray::unlinkRequested);
    m_menu->addSeparator();
    m_quit = m_menu->addAction(tr("Quit"), this, &StudioTray::quitRequested);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT showRequested();
    });
    setLinkName(std::nullopt);
}

StudioTray::~StudioTray()
{
    // The icon is a child object, deleted after the members and so after the menu: it has to let
    // go of the menu first.
    m_icon->setContextMenu(nullptr);
}

QString StudioTray::toolTipFor(const std::optional<QString> &name)
{
    return name ? tr("Zentile Studio — linked to %1").arg(*name) : tr("Zentile Studio — not linked");
}

void StudioTray::setLinkName(const std::optional<QString> &name)
{
    m_linked = name.has_value();
    m_icon->setIcon(m_linked ? m_linkedIcon : m_unlinkedIcon);
    m_icon->setToolTip(toolTipFor(name));
    m_unlink->setEnabled(m_linked);
}

} // namespace zentile::ui
