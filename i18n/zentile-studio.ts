<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>AutostartEntry</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HOME is not set, so there is no autostart folder</source>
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
    <message>
        <source>Zentile Studio is already running but cannot be reached: %1.
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::state::FailureText</name>
    <message>
        <source>missing %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone sent a reply this studio can&apos;t read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone sent a layer list this studio can&apos;t read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone sent a layer this studio can&apos;t read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No phone linked — scan the QR code first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone didn&apos;t answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone could not find that layer (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone could not do that (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone closed the link before answering.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This layer is open in the editor: close the editor before deleting it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::state::InputStatusText</name>
    <message>
        <source>Keys reach only X11 apps on this Wayland desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keystrokes are blocked: Zentile Studio can&apos;t reach your desktop&apos;s input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input permission was refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>desktop portal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for your desktop&apos;s permission — answer the question your desktop shows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(1 key press from the phone dropped meanwhile)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(%1 key presses from the phone dropped meanwhile)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote control was stopped on this desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>waiting for permission</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::state::LayerKind</name>
    <message>
        <source>Preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified preset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::AppShell</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a layer from the sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>or create a new one with the button below the list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zentile Studio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LAYERS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No layers yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link your phone to see layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No layer name contains “%1”</source>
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
    <name>zentile::ui::CellVisual</name>
    <message>
        <source>key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>jog dial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D-pad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>toggle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>trackpad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::CircularProgressIndicator</name>
    <message>
        <source>progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorCanvas</name>
    <message>
        <source>Layer grid</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorDocument</name>
    <message>
        <source>My Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a regular file, so it cannot be a layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is too large to be a layer: the phone takes at most 1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a valid layer: the text is not valid JSON at line %2, column %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a valid layer: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>layer %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has a grid of %2 × %3: a layer has 1 to 8 columns and 1 to 8 rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 widgets, more than the %3 cells of its grid</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorInteraction</name>
    <message>
        <source>Add widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete widgets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clipboard holds no widget: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid is full — remove a key first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clipboard holds a widget of a type this studio does not know: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No free place fits this %1×%2 widget</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorPush</name>
    <message>
        <source>Replace preset on phone?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This overwrites the built-in &quot;%1&quot; preset on the phone with your changes. You can revert to the original anytime from the layer list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace layer on phone?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This replaces &quot;%1&quot; on the phone with your changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No phone linked: link your phone and push again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone did not answer in time: check the link and push again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone refused the layer (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The push failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 layers added to the phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone closed the link while receiving the layer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorScreen</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpushed changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This layer has changes that are not on the phone yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Push</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 widget doesn&apos;t fit the grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 widgets don&apos;t fit the grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; (%2, %3×%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the widgets that don&apos;t fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layer files (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Push to phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pushing…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import the first one, &quot;%1&quot;, into this editor, or add all of them to the phone as new layers?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add all to the phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import the first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No room for every widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A widget in the way finds no free place. It stays in the layer but is not shown until there is room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 widgets in the way find no free place. They stay in the layer but are not shown until there is room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move anyway</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::GridPreview</name>
    <message>
        <source>Layer grid</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::IconCatalog</name>
    <message>
        <source>Media</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mic off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Headphones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrows &amp; navigation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrow left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrow right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrow up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrow down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chevron left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chevron right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editing &amp; tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Razor / split</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Magic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bug / debug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communication &amp; presence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raise hand</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leave / logout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Broadcast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scene</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BRB / away</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Symbols &amp; misc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Star</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lightning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera shutter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light / dark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dot</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::IconPickerDialog</name>
    <message>
        <source>Choose icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search icons…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No icon (text label)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No icons match &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::InputFixDialog</name>
    <message>
        <source>Let Zentile Studio reach your desktop&apos;s input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Then log out and back in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On Wayland, Zentile Studio can send input through /dev/uinput. Access to it comes in a separate package, zentile-studio-uinput, because it is not the studio&apos;s alone: every program you run can then type and move the pointer as if it were you, past your desktop&apos;s input isolation. Install it only if you trust the programs you run:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your desktop asked whether Zentile Studio may send keystrokes and pointer input, and the permission was refused or remote control was stopped. Allow it to use the phone&apos;s keys.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::InputNotice</name>
    <message>
        <source>Input notice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How to fix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::KeyDropdown</name>
    <message>
        <source>Choose a key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::KeyEditorPanel</name>
    <message>
        <source>Widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close (deselect)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content (label &amp; icon)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Widget type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Col span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Row span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Macro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text to type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media 0x%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>long labels are shortened on the phone</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::KeyPicker</name>
    <message>
        <source>Navigation &amp; editing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Function keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Letters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keypad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type to search keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No key matches</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerHeader</name>
    <message>
        <source>Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cols</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerListModel</name>
    <message>
        <source>preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>custom layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>modified preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hidden</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerListView</name>
    <message>
        <source>Hidden on phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerPreviewPane</name>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerPreviewState</name>
    <message>
        <source> · hidden on phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate as custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set active on phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide on phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show on phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revert to default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revert &quot;%1&quot; to default?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your modifications are removed; the preset returns to its default layout.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This removes the layer from the phone.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::LinkPill</name>
    <message>
        <source>Not linked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linked to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the QR code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link a phone</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::MacroStepsEditor</name>
    <message>
        <source>Add step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delay after (ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds the keys you press as steps, until Stop or Esc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag to reorder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag to reorder (Alt+Up, Alt+Down)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::MediaKeys</name>
    <message>
        <source>Play/Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sleep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media player</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bookmarks</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::ModifierChips</name>
    <message>
        <source>Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Win</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::PairingView</name>
    <message>
        <source>Phone can&apos;t connect?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone and this computer must be on the same network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A guest Wi-Fi or a VPN may keep them apart.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A firewall may block the studio&apos;s ports (UDP 47820 and TCP 47822). To open them with ufw:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>or with firewalld:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link your phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit your Zentile&apos;s layers from your desktop.
On the phone: Connection → scan this code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pairing code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address in the code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address the phone links to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pairing link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New QR code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to layers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No network connection — connect to Wi-Fi or Ethernet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QR code to scan with the phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linked to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for Zentile on your phone…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input: listening on UDP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input: listening on UDP %1 — %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, layout %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input: not listening on UDP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input: starting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link: listening on TCP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link: not listening on TCP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone stopped answering, so the link was closed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::PalettePane</name>
    <message>
        <source>Add widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tip: drag widgets onto the canvas, drag cells to reorder, tap a cell to edit it here.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::QrCodeView</name>
    <message>
        <source>qr code</source>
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
    <message>
        <source>Type the characters the keys show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press the same key positions, like a US keyboard (for games)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys from the phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys and text blocks type what the editor shows, whatever this desktop&apos;s keyboard layout.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each key presses the key at the same place on a US keyboard; this desktop&apos;s layout decides the character.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::SingleInstance</name>
    <message>
        <source>%1 is a folder, where the studio&apos;s socket should be; remove it</source>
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
<context>
    <name>zentile::ui::SwatchRow</name>
    <message>
        <source>Theme default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>graphite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>plum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>forest green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>maroon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>navy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>olive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>teal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aubergine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cyan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>violet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>amber</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>grey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>theme default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::WidgetParamEditor</name>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixels per step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifiers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detents per turn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor gain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host pixels moved per phone pixel dragged</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::WidgetTypeView</name>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jog dial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D-Pad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trackpad</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zentile::ui::ZentileStudioApp</name>
    <message>
        <source>Zentile Studio</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
