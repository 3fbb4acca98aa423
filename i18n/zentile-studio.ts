<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>AutostartEntry</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Invalid port: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zentile Studio turns your phone into a keyboard, mouse and control deck for this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start hidden in the system tray (minimised where there is no tray).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the studio&apos;s debug messages to the log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Zentile Studio is already running: its window was brought to the front.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zentile Studio is already running but does not answer.
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::AppShell</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::BackgroundMode</name>
    <message>
        <source>Phone linked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linked to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone unlinked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is no longer linked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zentile Studio is still running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone&apos;s keys keep working. Use Quit in the tray menu to stop the studio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Zentile Studio?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing stops the phone&apos;s keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::SettingsDialog</name>
    <message>
        <source>Start at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep running in the tray when the window is closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts Zentile Studio in the tray when you log in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not change the start at login: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::StudioTray</name>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zentile Studio — linked to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zentile Studio — not linked</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
