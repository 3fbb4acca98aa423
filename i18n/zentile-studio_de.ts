<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AutostartEntry</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Invalid port: %1</source>
        <translation>Ungültiger Port: %1</translation>
    </message>
    <message>
        <source>Zentile Studio turns your phone into a keyboard, mouse and control deck for this computer.</source>
        <translation>Zentile Studio macht Ihr Handy zu Tastatur, Maus und Steuerpult für diesen Computer.</translation>
    </message>
    <message>
        <source>Start hidden in the system tray (minimised where there is no tray).</source>
        <translation>Verborgen im Systembereich starten (minimiert, wo es keinen gibt).</translation>
    </message>
    <message>
        <source>Write the studio&apos;s debug messages to the log.</source>
        <translation>Die Debug-Meldungen des Studios ins Protokoll schreiben.</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Zentile Studio is already running: its window was brought to the front.
</source>
        <translation>Zentile Studio läuft bereits: Sein Fenster wurde in den Vordergrund geholt.
</translation>
    </message>
    <message>
        <source>Zentile Studio is already running but does not answer.
</source>
        <translation>Zentile Studio läuft bereits, antwortet aber nicht.
</translation>
    </message>
</context>
<context>
    <name>zentile::ui::AppShell</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>zentile::ui::BackgroundMode</name>
    <message>
        <source>Phone linked</source>
        <translation>Handy verbunden</translation>
    </message>
    <message>
        <source>Linked to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>Phone unlinked</source>
        <translation>Handy getrennt</translation>
    </message>
    <message>
        <source>%1 is no longer linked</source>
        <translation>%1 ist nicht mehr verbunden</translation>
    </message>
    <message>
        <source>Zentile Studio is still running</source>
        <translation>Zentile Studio läuft weiter</translation>
    </message>
    <message>
        <source>The phone&apos;s keys keep working. Use Quit in the tray menu to stop the studio.</source>
        <translation>Die Tasten des Handys funktionieren weiter. Mit „Beenden“ im Menü des Systembereichs beenden Sie das Studio.</translation>
    </message>
    <message>
        <source>Quit Zentile Studio?</source>
        <translation>Zentile Studio beenden?</translation>
    </message>
    <message>
        <source>Closing stops the phone&apos;s keys</source>
        <translation>Beim Schließen funktionieren die Tasten des Handys nicht mehr</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>zentile::ui::SettingsDialog</name>
    <message>
        <source>Start at login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Keep running in the tray when the window is closed</source>
        <translation>Nach dem Schließen des Fensters im Systembereich weiterlaufen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Starts Zentile Studio in the tray when you log in.</source>
        <translation>Startet Zentile Studio beim Anmelden im Systembereich.</translation>
    </message>
    <message>
        <source>Could not change the start at login: %1</source>
        <translation>Der Start beim Anmelden konnte nicht geändert werden: %1</translation>
    </message>
</context>
<context>
    <name>zentile::ui::StudioTray</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Unlink</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Zentile Studio — linked to %1</source>
        <translation>Zentile Studio — verbunden mit %1</translation>
    </message>
    <message>
        <source>Zentile Studio — not linked</source>
        <translation>Zentile Studio — nicht verbunden</translation>
    </message>
</context>
</TS>
