<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AutostartEntry</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>HOME is not set, so there is no autostart folder</source>
        <translation>HOME ist nicht gesetzt, daher gibt es keinen Autostart-Ordner</translation>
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
    <message>
        <source>Zentile Studio is already running but cannot be reached: %1.
</source>
        <translation>Zentile Studio läuft bereits, ist aber nicht erreichbar: %1.
</translation>
    </message>
</context>
<context>
    <name>zentile::state::FailureText</name>
    <message>
        <source>missing %1</source>
        <translation>es fehlt %1</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>in %1</translation>
    </message>
    <message>
        <source>The phone sent a reply this studio can&apos;t read (%1)</source>
        <translation>Das Handy hat eine Antwort gesendet, die dieses Studio nicht lesen kann (%1)</translation>
    </message>
    <message>
        <source>The phone sent a layer list this studio can&apos;t read (%1)</source>
        <translation>Das Handy hat eine Ebenenliste gesendet, die dieses Studio nicht lesen kann (%1)</translation>
    </message>
    <message>
        <source>The phone sent a layer this studio can&apos;t read (%1)</source>
        <translation>Das Handy hat eine Ebene gesendet, die dieses Studio nicht lesen kann (%1)</translation>
    </message>
    <message>
        <source>No phone linked — scan the QR code first.</source>
        <translation>Kein Handy verbunden — scannen Sie zuerst den QR-Code.</translation>
    </message>
    <message>
        <source>The phone didn&apos;t answer in time.</source>
        <translation>Das Handy hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The phone could not find that layer (%1)</source>
        <translation>Das Handy hat diese Ebene nicht gefunden (%1)</translation>
    </message>
    <message>
        <source>The phone could not do that (%1)</source>
        <translation>Das Handy konnte das nicht ausführen (%1)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>The phone closed the link before answering.</source>
        <translation>Das Handy hat die Verbindung getrennt, bevor es antwortete.</translation>
    </message>
    <message>
        <source>This layer is open in the editor: close the editor before deleting it</source>
        <translation>Diese Ebene ist im Editor geöffnet: Schließen Sie den Editor, bevor Sie sie löschen</translation>
    </message>
</context>
<context>
    <name>zentile::state::InputStatusText</name>
    <message>
        <source>Keys reach only X11 apps on this Wayland desktop</source>
        <translation>Tasten erreichen auf diesem Wayland-Desktop nur X11-Programme</translation>
    </message>
    <message>
        <source>Keystrokes are blocked: Zentile Studio can&apos;t reach your desktop&apos;s input</source>
        <translation>Tastenanschläge sind blockiert: Zentile Studio erreicht die Eingabe Ihres Desktops nicht</translation>
    </message>
    <message>
        <source>Input permission was refused</source>
        <translation>Die Eingabeberechtigung wurde verweigert</translation>
    </message>
    <message>
        <source>desktop portal</source>
        <translation>Desktop-Portal</translation>
    </message>
    <message>
        <source>unavailable</source>
        <translation>nicht verfügbar</translation>
    </message>
    <message>
        <source>Waiting for your desktop&apos;s permission — answer the question your desktop shows</source>
        <translation>Warten auf die Erlaubnis Ihres Desktops — beantworten Sie die Frage, die Ihr Desktop zeigt</translation>
    </message>
    <message>
        <source>(1 key press from the phone dropped meanwhile)</source>
        <translation>(1 Tastendruck vom Handy wurde inzwischen verworfen)</translation>
    </message>
    <message>
        <source>(%1 key presses from the phone dropped meanwhile)</source>
        <translation>(%1 Tastendrücke vom Handy wurden inzwischen verworfen)</translation>
    </message>
    <message>
        <source>Remote control was stopped on this desktop</source>
        <translation>Die Fernsteuerung wurde auf diesem Desktop beendet</translation>
    </message>
    <message>
        <source>waiting for permission</source>
        <translation>wartet auf Erlaubnis</translation>
    </message>
</context>
<context>
    <name>zentile::state::LayerKind</name>
    <message>
        <source>Preset</source>
        <translation>Vorlage</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <source>Modified preset</source>
        <translation>Geänderte Vorlage</translation>
    </message>
</context>
<context>
    <name>zentile::ui::AppShell</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Select a layer from the sidebar</source>
        <translation>Wählen Sie eine Ebene in der Seitenleiste</translation>
    </message>
    <message>
        <source>or create a new one with the button below the list.</source>
        <translation>oder legen Sie mit der Schaltfläche unter der Liste eine neue an.</translation>
    </message>
    <message>
        <source>Zentile Studio</source>
        <translation>Zentile Studio</translation>
    </message>
    <message>
        <source>LAYERS</source>
        <translation>EBENEN</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>New layer</source>
        <translation>Neue Ebene</translation>
    </message>
    <message>
        <source>No layers yet</source>
        <translation>Noch keine Ebenen</translation>
    </message>
    <message>
        <source>Link your phone to see layers</source>
        <translation>Verbinden Sie Ihr Handy, um die Ebenen zu sehen</translation>
    </message>
    <message>
        <source>Search layers</source>
        <translation>Ebenen suchen</translation>
    </message>
    <message>
        <source>No layer name contains “%1”</source>
        <translation>Kein Ebenenname enthält „%1“</translation>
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
    <name>zentile::ui::CellVisual</name>
    <message>
        <source>key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>slider</source>
        <translation>Schieberegler</translation>
    </message>
    <message>
        <source>jog dial</source>
        <translation>Drehrad</translation>
    </message>
    <message>
        <source>D-pad</source>
        <translation>Steuerkreuz</translation>
    </message>
    <message>
        <source>toggle</source>
        <translation>Schalter</translation>
    </message>
    <message>
        <source>label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>trackpad</source>
        <translation>Trackpad</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>zentile::ui::CircularProgressIndicator</name>
    <message>
        <source>progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorCanvas</name>
    <message>
        <source>Layer grid</source>
        <translation>Ebenenraster</translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorDocument</name>
    <message>
        <source>My Layer</source>
        <translation>Meine Ebene</translation>
    </message>
    <message>
        <source>Rename layer</source>
        <translation>Ebene umbenennen</translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation>Rastergröße</translation>
    </message>
    <message>
        <source>%1 is not a regular file, so it cannot be a layer</source>
        <translation>%1 ist keine normale Datei und kann daher keine Ebene sein</translation>
    </message>
    <message>
        <source>%1 is too large to be a layer: the phone takes at most 1 MiB</source>
        <translation>%1 ist zu groß für eine Ebene: Das Handy nimmt höchstens 1 MiB an</translation>
    </message>
    <message>
        <source>Could not open %1: %2</source>
        <translation>%1 konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a valid layer: the text is not valid JSON at line %2, column %3</source>
        <translation>%1 ist keine gültige Ebene: Der Text ist in Zeile %2, Spalte %3 kein gültiges JSON</translation>
    </message>
    <message>
        <source>%1 is not a valid layer: %2</source>
        <translation>%1 ist keine gültige Ebene: %2</translation>
    </message>
    <message>
        <source>%1 holds no layer</source>
        <translation>%1 enthält keine Ebene</translation>
    </message>
    <message>
        <source>layer %1 of %2</source>
        <translation>Ebene %1 aus %2</translation>
    </message>
    <message>
        <source>%1 has a grid of %2 × %3: a layer has 1 to 8 columns and 1 to 8 rows</source>
        <translation>%1 hat ein Raster von %2 × %3: Eine Ebene hat 1 bis 8 Spalten und 1 bis 8 Zeilen</translation>
    </message>
    <message>
        <source>%1 holds %2 widgets, more than the %3 cells of its grid</source>
        <translation>%1 enthält %2 Widgets, mehr als die %3 Zellen seines Rasters</translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorInteraction</name>
    <message>
        <source>Add widget</source>
        <translation>Element hinzufügen</translation>
    </message>
    <message>
        <source>Edit widget</source>
        <translation>Element bearbeiten</translation>
    </message>
    <message>
        <source>Delete widget</source>
        <translation>Element löschen</translation>
    </message>
    <message>
        <source>Delete widgets</source>
        <translation>Elemente löschen</translation>
    </message>
    <message>
        <source>Move widget</source>
        <translation>Element verschieben</translation>
    </message>
    <message>
        <source>Import layer</source>
        <translation>Ebene importieren</translation>
    </message>
    <message>
        <source>The clipboard holds no widget: %1</source>
        <translation>Die Zwischenablage enthält kein Element: %1</translation>
    </message>
    <message>
        <source>Paste widget</source>
        <translation>Element einfügen</translation>
    </message>
    <message>
        <source>Grid is full — remove a key first</source>
        <translation>Das Raster ist voll — entfernen Sie zuerst eine Taste</translation>
    </message>
    <message>
        <source>The clipboard holds a widget of a type this studio does not know: %1</source>
        <translation>Die Zwischenablage enthält ein Widget eines Typs, den dieses Studio nicht kennt: %1</translation>
    </message>
    <message>
        <source>No free place fits this %1×%2 widget</source>
        <translation>Kein freier Platz passt für dieses %1×%2-Widget</translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorPush</name>
    <message>
        <source>Replace preset on phone?</source>
        <translation>Vorlage auf dem Handy ersetzen?</translation>
    </message>
    <message>
        <source>This overwrites the built-in &quot;%1&quot; preset on the phone with your changes. You can revert to the original anytime from the layer list.</source>
        <translation>Damit wird die eingebaute Vorlage „%1“ auf dem Handy mit Ihren Änderungen überschrieben. Über die Ebenenliste können Sie jederzeit zum Original zurückkehren.</translation>
    </message>
    <message>
        <source>Replace layer on phone?</source>
        <translation>Ebene auf dem Handy ersetzen?</translation>
    </message>
    <message>
        <source>This replaces &quot;%1&quot; on the phone with your changes.</source>
        <translation>Damit wird „%1“ auf dem Handy durch Ihre Änderungen ersetzt.</translation>
    </message>
    <message>
        <source>No phone linked: link your phone and push again</source>
        <translation>Kein Handy verbunden: Verbinden Sie Ihr Handy und übertragen Sie erneut</translation>
    </message>
    <message>
        <source>The phone did not answer in time: check the link and push again</source>
        <translation>Das Handy hat nicht rechtzeitig geantwortet: Prüfen Sie die Verbindung und übertragen Sie erneut</translation>
    </message>
    <message>
        <source>The phone refused the layer (%1)</source>
        <translation>Das Handy hat die Ebene abgelehnt (%1)</translation>
    </message>
    <message>
        <source>The push failed: %1</source>
        <translation>Die Übertragung ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>%1 layers added to the phone</source>
        <translation>%1 Ebenen zum Handy hinzugefügt</translation>
    </message>
    <message>
        <source>The phone closed the link while receiving the layer</source>
        <translation>Das Handy hat die Verbindung beim Empfangen der Ebene getrennt</translation>
    </message>
</context>
<context>
    <name>zentile::ui::EditorScreen</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Unpushed changes</source>
        <translation>Nicht übertragene Änderungen</translation>
    </message>
    <message>
        <source>This layer has changes that are not on the phone yet.</source>
        <translation>Diese Ebene hat Änderungen, die noch nicht auf dem Handy sind.</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Push</source>
        <translation>Übertragen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Layer name</source>
        <translation>Name der Ebene</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren …</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>1 widget doesn&apos;t fit the grid</source>
        <translation>1 Element passt nicht ins Raster</translation>
    </message>
    <message>
        <source>%1 widgets don&apos;t fit the grid</source>
        <translation>%1 Elemente passen nicht ins Raster</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; (%2, %3×%4)</source>
        <translation>„%1“ auswählen (%2, %3×%4)</translation>
    </message>
    <message>
        <source>Delete the widgets that don&apos;t fit</source>
        <translation>Elemente löschen, die nicht passen</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Export layer</source>
        <translation>Ebene exportieren</translation>
    </message>
    <message>
        <source>Layer files (*.json)</source>
        <translation>Ebenendateien (*.json)</translation>
    </message>
    <message>
        <source>Import layer</source>
        <translation>Ebene importieren</translation>
    </message>
    <message>
        <source>Push to phone</source>
        <translation>Aufs Handy übertragen</translation>
    </message>
    <message>
        <source>Pushing…</source>
        <translation>Wird übertragen …</translation>
    </message>
    <message>
        <source>Imported from %1</source>
        <translation>Importiert aus %1</translation>
    </message>
    <message>
        <source>%1 holds %2 layers</source>
        <translation>%1 enthält %2 Ebenen</translation>
    </message>
    <message>
        <source>Import the first one, &quot;%1&quot;, into this editor, or add all of them to the phone as new layers?</source>
        <translation>Die erste, „%1“, in diesen Editor importieren oder alle als neue Ebenen zum Handy hinzufügen?</translation>
    </message>
    <message>
        <source>Add all to the phone</source>
        <translation>Alle zum Handy hinzufügen</translation>
    </message>
    <message>
        <source>Import the first</source>
        <translation>Die erste importieren</translation>
    </message>
    <message>
        <source>No room for every widget</source>
        <translation>Nicht für jedes Widget ist Platz</translation>
    </message>
    <message>
        <source>A widget in the way finds no free place. It stays in the layer but is not shown until there is room.</source>
        <translation>Ein Widget im Weg findet keinen freien Platz. Es bleibt in der Ebene, wird aber erst angezeigt, wenn wieder Platz ist.</translation>
    </message>
    <message>
        <source>%1 widgets in the way find no free place. They stay in the layer but are not shown until there is room.</source>
        <translation>%1 Widgets im Weg finden keinen freien Platz. Sie bleiben in der Ebene, werden aber erst angezeigt, wenn wieder Platz ist.</translation>
    </message>
    <message>
        <source>Move anyway</source>
        <translation>Trotzdem verschieben</translation>
    </message>
</context>
<context>
    <name>zentile::ui::GridPreview</name>
    <message>
        <source>Layer grid</source>
        <translation>Ebenenraster</translation>
    </message>
</context>
<context>
    <name>zentile::ui::IconCatalog</name>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation>Vorheriger Titel</translation>
    </message>
    <message>
        <source>Next track</source>
        <translation>Nächster Titel</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Zurückspulen</translation>
    </message>
    <message>
        <source>Fast forward</source>
        <translation>Vorspulen</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>Lauter</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>Leiser</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>Mic</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>Mic off</source>
        <translation>Mikrofon aus</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Camera off</source>
        <translation>Kamera aus</translation>
    </message>
    <message>
        <source>Headphones</source>
        <translation>Kopfhörer</translation>
    </message>
    <message>
        <source>Arrows &amp; navigation</source>
        <translation>Pfeile &amp; Navigation</translation>
    </message>
    <message>
        <source>Arrow left</source>
        <translation>Pfeil links</translation>
    </message>
    <message>
        <source>Arrow right</source>
        <translation>Pfeil rechts</translation>
    </message>
    <message>
        <source>Arrow up</source>
        <translation>Pfeil hoch</translation>
    </message>
    <message>
        <source>Arrow down</source>
        <translation>Pfeil runter</translation>
    </message>
    <message>
        <source>Chevron left</source>
        <translation>Winkel links</translation>
    </message>
    <message>
        <source>Chevron right</source>
        <translation>Winkel rechts</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Runter</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Rücktaste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Editing &amp; tools</source>
        <translation>Bearbeiten &amp; Werkzeuge</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Razor / split</source>
        <translation>Klinge / teilen</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>Brush</source>
        <translation>Pinsel</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Magic</source>
        <translation>Zauberstab</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formatieren</translation>
    </message>
    <message>
        <source>Calculator</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Bug / debug</source>
        <translation>Fehler / Debuggen</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Communication &amp; presence</source>
        <translation>Kommunikation &amp; Anwesenheit</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Raise hand</source>
        <translation>Hand heben</translation>
    </message>
    <message>
        <source>Share screen</source>
        <translation>Bildschirm teilen</translation>
    </message>
    <message>
        <source>Leave / logout</source>
        <translation>Verlassen / abmelden</translation>
    </message>
    <message>
        <source>Broadcast</source>
        <translation>Übertragung</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Spiel</translation>
    </message>
    <message>
        <source>Scene</source>
        <translation>Szene</translation>
    </message>
    <message>
        <source>BRB / away</source>
        <translation>Gleich zurück / abwesend</translation>
    </message>
    <message>
        <source>Symbols &amp; misc</source>
        <translation>Symbole &amp; Sonstiges</translation>
    </message>
    <message>
        <source>Star</source>
        <translation>Stern</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Favorit</translation>
    </message>
    <message>
        <source>Flag</source>
        <translation>Flagge</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Haken</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
    <message>
        <source>Lightning</source>
        <translation>Blitz</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>Camera shutter</source>
        <translation>Kameraauslöser</translation>
    </message>
    <message>
        <source>Screenshot</source>
        <translation>Bildschirmfoto</translation>
    </message>
    <message>
        <source>Light / dark</source>
        <translation>Hell / dunkel</translation>
    </message>
    <message>
        <source>Dot</source>
        <translation>Punkt</translation>
    </message>
</context>
<context>
    <name>zentile::ui::IconPickerDialog</name>
    <message>
        <source>Choose icon</source>
        <translation>Symbol wählen</translation>
    </message>
    <message>
        <source>Search icons…</source>
        <translation>Symbole suchen …</translation>
    </message>
    <message>
        <source>No icon (text label)</source>
        <translation>Kein Symbol (Textbeschriftung)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>No icons match &quot;%1&quot;</source>
        <translation>Keine Symbole passen zu „%1“</translation>
    </message>
</context>
<context>
    <name>zentile::ui::InputFixDialog</name>
    <message>
        <source>Let Zentile Studio reach your desktop&apos;s input</source>
        <translation>Zentile Studio Zugriff auf die Eingabe Ihres Desktops geben</translation>
    </message>
    <message>
        <source>Allow again</source>
        <translation>Erneut erlauben</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Then log out and back in.</source>
        <translation>Melden Sie sich danach ab und wieder an.</translation>
    </message>
    <message>
        <source>On Wayland, Zentile Studio can send input through /dev/uinput. Access to it comes in a separate package, zentile-studio-uinput, because it is not the studio&apos;s alone: every program you run can then type and move the pointer as if it were you, past your desktop&apos;s input isolation. Install it only if you trust the programs you run:</source>
        <translation>Unter Wayland kann Zentile Studio Eingaben über /dev/uinput senden. Der Zugriff darauf kommt in einem eigenen Paket, zentile-studio-uinput, denn er gehört nicht dem Studio allein: Jedes Programm, das Sie starten, kann dann tippen und den Zeiger bewegen, als wären Sie es, vorbei an der Eingabe-Abschirmung Ihres Desktops. Installieren Sie es nur, wenn Sie Ihren Programmen vertrauen:</translation>
    </message>
    <message>
        <source>Your desktop asked whether Zentile Studio may send keystrokes and pointer input, and the permission was refused or remote control was stopped. Allow it to use the phone&apos;s keys.</source>
        <translation>Ihr Desktop hat gefragt, ob Zentile Studio Tastenanschläge und Zeigereingaben senden darf, und die Berechtigung wurde verweigert oder die Fernsteuerung beendet. Erlauben Sie es, um die Tasten des Handys zu nutzen.</translation>
    </message>
</context>
<context>
    <name>zentile::ui::InputNotice</name>
    <message>
        <source>Input notice</source>
        <translation>Hinweis zur Eingabe</translation>
    </message>
    <message>
        <source>How to fix</source>
        <translation>So beheben Sie das</translation>
    </message>
    <message>
        <source>Allow again</source>
        <translation>Erneut erlauben</translation>
    </message>
</context>
<context>
    <name>zentile::ui::KeyDropdown</name>
    <message>
        <source>Choose a key</source>
        <translation>Taste wählen</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
</context>
<context>
    <name>zentile::ui::KeyEditorPanel</name>
    <message>
        <source>Widget</source>
        <translation>Element</translation>
    </message>
    <message>
        <source>Close (deselect)</source>
        <translation>Schließen (Auswahl aufheben)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Choose icon</source>
        <translation>Symbol wählen</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Content (label &amp; icon)</source>
        <translation>Inhalt (Beschriftung &amp; Symbol)</translation>
    </message>
    <message>
        <source>Widget type</source>
        <translation>Elementtyp</translation>
    </message>
    <message>
        <source>Col span</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Row span</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>Makro</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>Text to type</source>
        <translation>Zu tippender Text</translation>
    </message>
    <message>
        <source>Media key</source>
        <translation>Medientaste</translation>
    </message>
    <message>
        <source>Media 0x%1</source>
        <translation>Medien 0x%1</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>long labels are shortened on the phone</source>
        <translation>lange Beschriftungen werden auf dem Handy gekürzt</translation>
    </message>
</context>
<context>
    <name>zentile::ui::KeyPicker</name>
    <message>
        <source>Navigation &amp; editing</source>
        <translation>Navigation &amp; Bearbeiten</translation>
    </message>
    <message>
        <source>Function keys</source>
        <translation>Funktionstasten</translation>
    </message>
    <message>
        <source>Letters</source>
        <translation>Buchstaben</translation>
    </message>
    <message>
        <source>Digits</source>
        <translation>Ziffern</translation>
    </message>
    <message>
        <source>Symbols</source>
        <translation>Symbole</translation>
    </message>
    <message>
        <source>Keypad</source>
        <translation>Ziffernblock</translation>
    </message>
    <message>
        <source>Type to search keys</source>
        <translation>Tippen, um Tasten zu suchen</translation>
    </message>
    <message>
        <source>Search keys</source>
        <translation>Tasten suchen</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>No key matches</source>
        <translation>Keine Taste passt</translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerHeader</name>
    <message>
        <source>Grid</source>
        <translation>Raster</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>Cols</source>
        <translation>Spalten</translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerListModel</name>
    <message>
        <source>preset</source>
        <translation>Vorlage</translation>
    </message>
    <message>
        <source>custom layer</source>
        <translation>eigene Ebene</translation>
    </message>
    <message>
        <source>modified preset</source>
        <translation>geänderte Vorlage</translation>
    </message>
    <message>
        <source>hidden</source>
        <translation>verborgen</translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerListView</name>
    <message>
        <source>Hidden on phone</source>
        <translation>Auf dem Handy verborgen</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>Ebenen</translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerPreviewPane</name>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>zentile::ui::LayerPreviewState</name>
    <message>
        <source> · hidden on phone</source>
        <translation> · auf dem Handy verborgen</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>Duplicate as custom</source>
        <translation>Als eigene Ebene duplizieren</translation>
    </message>
    <message>
        <source>Set active</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>Set active on phone</source>
        <translation>Auf dem Handy aktivieren</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Verbergen</translation>
    </message>
    <message>
        <source>Hide on phone</source>
        <translation>Auf dem Handy verbergen</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Show on phone</source>
        <translation>Auf dem Handy anzeigen</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Revert to default</source>
        <translation>Auf Standard zurücksetzen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Revert &quot;%1&quot; to default?</source>
        <translation>„%1“ auf Standard zurücksetzen?</translation>
    </message>
    <message>
        <source>Your modifications are removed; the preset returns to its default layout.</source>
        <translation>Ihre Änderungen werden entfernt; die Vorlage erhält wieder ihr ursprüngliches Layout.</translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot;?</source>
        <translation>„%1“ löschen?</translation>
    </message>
    <message>
        <source>This removes the layer from the phone.</source>
        <translation>Damit wird die Ebene vom Handy entfernt.</translation>
    </message>
</context>
<context>
    <name>zentile::ui::LinkPill</name>
    <message>
        <source>Not linked</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Linked to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>Show the QR code</source>
        <translation>QR-Code anzeigen</translation>
    </message>
    <message>
        <source>Link a phone</source>
        <translation>Handy verbinden</translation>
    </message>
</context>
<context>
    <name>zentile::ui::MacroStepsEditor</name>
    <message>
        <source>Add step</source>
        <translation>Schritt hinzufügen</translation>
    </message>
    <message>
        <source>Step %1</source>
        <translation>Schritt %1</translation>
    </message>
    <message>
        <source>Remove step</source>
        <translation>Schritt entfernen</translation>
    </message>
    <message>
        <source>Delay after (ms)</source>
        <translation>Pause danach (ms)</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Adds the keys you press as steps, until Stop or Esc</source>
        <translation>Fügt die gedrückten Tasten als Schritte hinzu, bis Stopp oder Esc</translation>
    </message>
    <message>
        <source>Drag to reorder</source>
        <translation>Zum Umordnen ziehen</translation>
    </message>
    <message>
        <source>Drag to reorder (Alt+Up, Alt+Down)</source>
        <translation>Zum Umordnen ziehen (Alt+Nach-oben, Alt+Nach-unten)</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>Aufnahme beenden</translation>
    </message>
</context>
<context>
    <name>zentile::ui::MediaKeys</name>
    <message>
        <source>Play/Pause</source>
        <translation>Wiedergabe/Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Next track</source>
        <translation>Nächster Titel</translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation>Vorheriger Titel</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Fast forward</source>
        <translation>Vorspulen</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Zurückspulen</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Eject</source>
        <translation>Auswerfen</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>Lauter</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>Leiser</translation>
    </message>
    <message>
        <source>Brightness up</source>
        <translation>Heller</translation>
    </message>
    <message>
        <source>Brightness down</source>
        <translation>Dunkler</translation>
    </message>
    <message>
        <source>Sleep</source>
        <translation>Ruhezustand</translation>
    </message>
    <message>
        <source>Media player</source>
        <translation>Medienwiedergabe</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Calculator</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Dateimanager</translation>
    </message>
    <message>
        <source>Web browser</source>
        <translation>Webbrowser</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Browser back</source>
        <translation>Browser zurück</translation>
    </message>
    <message>
        <source>Browser forward</source>
        <translation>Browser vor</translation>
    </message>
    <message>
        <source>Stop loading</source>
        <translation>Laden stoppen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Bookmarks</source>
        <translation>Lesezeichen</translation>
    </message>
</context>
<context>
    <name>zentile::ui::ModifierChips</name>
    <message>
        <source>Ctrl</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Win</source>
        <translation>Win</translation>
    </message>
</context>
<context>
    <name>zentile::ui::PairingView</name>
    <message>
        <source>Phone can&apos;t connect?</source>
        <translation>Handy kann sich nicht verbinden?</translation>
    </message>
    <message>
        <source>The phone and this computer must be on the same network.</source>
        <translation>Das Handy und dieser Computer müssen im selben Netzwerk sein.</translation>
    </message>
    <message>
        <source>A guest Wi-Fi or a VPN may keep them apart.</source>
        <translation>Ein Gast-WLAN oder ein VPN kann sie trennen.</translation>
    </message>
    <message>
        <source>A firewall may block the studio&apos;s ports (UDP 47820 and TCP 47822). To open them with ufw:</source>
        <translation>Eine Firewall kann die Ports des Studios sperren (UDP 47820 und TCP 47822). So öffnen Sie sie mit ufw:</translation>
    </message>
    <message>
        <source>or with firewalld:</source>
        <translation>oder mit firewalld:</translation>
    </message>
    <message>
        <source>Link your phone</source>
        <translation>Handy verbinden</translation>
    </message>
    <message>
        <source>Edit your Zentile&apos;s layers from your desktop.
On the phone: Connection → scan this code.</source>
        <translation>Bearbeiten Sie die Ebenen Ihres Zentile am Desktop.
Auf dem Handy: Verbindung → diesen Code scannen.</translation>
    </message>
    <message>
        <source>Pairing code</source>
        <translation>Kopplungscode</translation>
    </message>
    <message>
        <source>Address in the code</source>
        <translation>Adresse im Code</translation>
    </message>
    <message>
        <source>The address the phone links to</source>
        <translation>Die Adresse, mit der sich das Handy verbindet</translation>
    </message>
    <message>
        <source>Show link</source>
        <translation>Link anzeigen</translation>
    </message>
    <message>
        <source>Pairing link</source>
        <translation>Kopplungslink</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Unlink</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>New QR code</source>
        <translation>Neuer QR-Code</translation>
    </message>
    <message>
        <source>Back to layers</source>
        <translation>Zurück zu den Ebenen</translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation>Verbindung: %1</translation>
    </message>
    <message>
        <source>No network connection — connect to Wi-Fi or Ethernet</source>
        <translation>Keine Netzwerkverbindung — verbinden Sie sich mit WLAN oder Ethernet</translation>
    </message>
    <message>
        <source>Hide link</source>
        <translation>Link verbergen</translation>
    </message>
    <message>
        <source>QR code to scan with the phone</source>
        <translation>QR-Code zum Scannen mit dem Handy</translation>
    </message>
    <message>
        <source>Linked to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>Waiting for Zentile on your phone…</source>
        <translation>Warte auf Zentile auf Ihrem Handy …</translation>
    </message>
    <message>
        <source>Input: listening on UDP %1</source>
        <translation>Eingabe: empfängt auf UDP %1</translation>
    </message>
    <message>
        <source>Input: listening on UDP %1 — %2</source>
        <translation>Eingabe: empfängt auf UDP %1 — %2</translation>
    </message>
    <message>
        <source>%1, layout %2</source>
        <translation>%1, Belegung %2</translation>
    </message>
    <message>
        <source>Input: %1</source>
        <translation>Eingabe: %1</translation>
    </message>
    <message>
        <source>Input: not listening on UDP %1</source>
        <translation>Eingabe: empfängt nicht auf UDP %1</translation>
    </message>
    <message>
        <source>Input: starting…</source>
        <translation>Eingabe: startet …</translation>
    </message>
    <message>
        <source>Link: listening on TCP %1</source>
        <translation>Verbindung: empfängt auf TCP %1</translation>
    </message>
    <message>
        <source>Link: not listening on TCP %1</source>
        <translation>Verbindung: empfängt nicht auf TCP %1</translation>
    </message>
    <message>
        <source>The phone stopped answering, so the link was closed</source>
        <translation>Das Handy hat nicht mehr geantwortet, daher wurde die Verbindung getrennt</translation>
    </message>
</context>
<context>
    <name>zentile::ui::PalettePane</name>
    <message>
        <source>Add widget</source>
        <translation>Element hinzufügen</translation>
    </message>
    <message>
        <source>Tip: drag widgets onto the canvas, drag cells to reorder, tap a cell to edit it here.</source>
        <translation>Tipp: Ziehen Sie Elemente auf die Fläche, ziehen Sie Zellen zum Umordnen, tippen Sie eine Zelle an, um sie hier zu bearbeiten.</translation>
    </message>
</context>
<context>
    <name>zentile::ui::QrCodeView</name>
    <message>
        <source>qr code</source>
        <translation>QR-Code</translation>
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
    <message>
        <source>Type the characters the keys show</source>
        <translation>Die Zeichen tippen, die die Tasten zeigen</translation>
    </message>
    <message>
        <source>Press the same key positions, like a US keyboard (for games)</source>
        <translation>Dieselben Tastenpositionen drücken, wie eine US-Tastatur (für Spiele)</translation>
    </message>
    <message>
        <source>Keys from the phone</source>
        <translation>Tasten vom Telefon</translation>
    </message>
    <message>
        <source>Keys and text blocks type what the editor shows, whatever this desktop&apos;s keyboard layout.</source>
        <translation>Tasten und Textblöcke tippen, was der Editor zeigt, unabhängig von der Tastaturbelegung dieses Desktops.</translation>
    </message>
    <message>
        <source>Each key presses the key at the same place on a US keyboard; this desktop&apos;s layout decides the character.</source>
        <translation>Jede Taste drückt die Taste an derselben Stelle einer US-Tastatur; die Belegung dieses Desktops bestimmt das Zeichen.</translation>
    </message>
</context>
<context>
    <name>zentile::ui::SingleInstance</name>
    <message>
        <source>%1 is a folder, where the studio&apos;s socket should be; remove it</source>
        <translation>%1 ist ein Ordner, wo der Socket des Studios sein sollte; bitte entfernen</translation>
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
<context>
    <name>zentile::ui::SwatchRow</name>
    <message>
        <source>Theme default</source>
        <translation>Standard des Designs</translation>
    </message>
    <message>
        <source>graphite</source>
        <translation>Graphit</translation>
    </message>
    <message>
        <source>plum</source>
        <translation>Pflaume</translation>
    </message>
    <message>
        <source>forest green</source>
        <translation>Waldgrün</translation>
    </message>
    <message>
        <source>maroon</source>
        <translation>Kastanienbraun</translation>
    </message>
    <message>
        <source>navy</source>
        <translation>Marineblau</translation>
    </message>
    <message>
        <source>olive</source>
        <translation>Oliv</translation>
    </message>
    <message>
        <source>teal</source>
        <translation>Petrol</translation>
    </message>
    <message>
        <source>aubergine</source>
        <translation>Aubergine</translation>
    </message>
    <message>
        <source>white</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>violet</source>
        <translation>Violett</translation>
    </message>
    <message>
        <source>green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>amber</source>
        <translation>Bernstein</translation>
    </message>
    <message>
        <source>red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>pink</source>
        <translation>Rosa</translation>
    </message>
    <message>
        <source>grey</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>theme default</source>
        <translation>Theme-Standard</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>zentile::ui::WidgetParamEditor</name>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Pixels per step</source>
        <translation>Pixel pro Schritt</translation>
    </message>
    <message>
        <source>Modifiers</source>
        <translation>Modifikatortasten</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Nach links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Nach rechts</translation>
    </message>
    <message>
        <source>Detents per turn</source>
        <translation>Rasten pro Umdrehung</translation>
    </message>
    <message>
        <source>Cursor gain</source>
        <translation>Zeigerverstärkung</translation>
    </message>
    <message>
        <source>Host pixels moved per phone pixel dragged</source>
        <translation>Bewegte Computer-Pixel pro gezogenem Handy-Pixel</translation>
    </message>
</context>
<context>
    <name>zentile::ui::WidgetTypeView</name>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>Slider</source>
        <translation>Schieberegler</translation>
    </message>
    <message>
        <source>Jog dial</source>
        <translation>Drehrad</translation>
    </message>
    <message>
        <source>D-Pad</source>
        <translation>Steuerkreuz</translation>
    </message>
    <message>
        <source>Toggle</source>
        <translation>Schalter</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Trackpad</source>
        <translation>Trackpad</translation>
    </message>
</context>
<context>
    <name>zentile::ui::ZentileStudioApp</name>
    <message>
        <source>Zentile Studio</source>
        <translation>Zentile Studio</translation>
    </message>
</context>
</TS>
