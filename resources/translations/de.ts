<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>MainWindow</name>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Original filename</source>
        <translation>Ursprünglicher Dateiname</translation>
    </message>
    <message>
        <source>Original filename without numbers</source>
        <translation>Ursprünglicher Dateiname ohne Ziffern</translation>
    </message>
    <message>
        <source>Only numbers from original filename</source>
        <translation>Nur Ziffern des ursprünglichen Dateinamens</translation>
    </message>
    <message>
        <source>Recording Date</source>
        <translation>Aufnahmedatum</translation>
    </message>
    <message>
        <source>DD</source>
        <translation>TT</translation>
    </message>
    <message>
        <source>MM</source>
        <translation>MM</translation>
    </message>
    <message>
        <source>YYYY</source>
        <translation>JJJJ</translation>
    </message>
    <message>
        <source>YYYY-MM-DD</source>
        <translation>JJJJ-MM-TT</translation>
    </message>
    <message>
        <source>DD-MM-YYYY</source>
        <translation>TT-MM-JJJJ</translation>
    </message>
    <message>
        <source>YYYY_MM_DD</source>
        <translation>JJJJ_MM_TT</translation>
    </message>
    <message>
        <source>DD_MM_YYYY</source>
        <translation>TT_MM_JJJJ</translation>
    </message>
    <message>
        <source>YYYY.MM.DD</source>
        <translation>JJJJ.MM.TT</translation>
    </message>
    <message>
        <source>DD.MM.YYYY</source>
        <translation>TT.MM.JJJJ</translation>
    </message>
    <message>
        <source>YY</source>
        <translation>JJ</translation>
    </message>
    <message>
        <source>Recording Time</source>
        <translation>Aufnahmezeit</translation>
    </message>
    <message>
        <source>(HH)</source>
        <translation>(HH)</translation>
    </message>
    <message>
        <source>(MM)</source>
        <translation>(MM)</translation>
    </message>
    <message>
        <source>(SS)</source>
        <translation>(SS)</translation>
    </message>
    <message>
        <source>(HH-MM)</source>
        <translation>(HH-MM)</translation>
    </message>
    <message>
        <source>(HH_MM)</source>
        <translation>(HH_MM)</translation>
    </message>
    <message>
        <source>(HH.MM)</source>
        <translation>(HH.MM)</translation>
    </message>
    <message>
        <source>Filler</source>
        <translation>Füllzeichen</translation>
    </message>
    <message>
        <source>_</source>
        <translation>_</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>'space'</source>
        <translation>„Leerzeichen“</translation>
    </message>
    <message>
        <source>Exif</source>
        <translation>Exif</translation>
    </message>
    <message>
        <source>fstop</source>
        <translation>Blende</translation>
    </message>
    <message>
        <source>iso</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>focal_length</source>
        <translation>Brennweite</translation>
    </message>
    <message>
        <source>lens</source>
        <translation>Objektiv</translation>
    </message>
    <message>
        <source>camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>resolution (a x b)</source>
        <translation>Auflösung (a x b)</translation>
    </message>
    <message>
        <source>resolution (MP)</source>
        <translation>Auflösung (MP)</translation>
    </message>
    <message>
        <source>shutter speed (s)</source>
        <translation>Belichtungszeit (s)</translation>
    </message>
    <message>
        <source>user comment</source>
        <translation>Benutzerkommentar</translation>
    </message>
    <message>
        <source>File Extension</source>
        <translation>Dateiendung</translation>
    </message>
    <message>
        <source>keep as is</source>
        <translation>unverändert lassen</translation>
    </message>
    <message>
        <source>convert suffix to uppercase</source>
        <translation>Endung in Großbuchstaben</translation>
    </message>
    <message>
        <source>convert suffix to lowercase</source>
        <translation>Endung in Kleinbuchstaben</translation>
    </message>
    <message>
        <source>change .jpeg to .jpg</source>
        <translation>.jpeg in .jpg ändern</translation>
    </message>
    <message>
        <source>change .jpg to .jpeg</source>
        <translation>.jpg in .jpeg ändern</translation>
    </message>
    <message>
        <source>change .tiff to .tif</source>
        <translation>.tiff in .tif ändern</translation>
    </message>
    <message>
        <source>change .tif to .tiff</source>
        <translation>.tif in .tiff ändern</translation>
    </message>
    <message>
        <source>0-9, A-Z (Filename)</source>
        <translation>0-9, A-Z (Dateiname)</translation>
    </message>
    <message>
        <source>Z-A, 9-0 (Filename)</source>
        <translation>Z-A, 9-0 (Dateiname)</translation>
    </message>
    <message>
        <source>Recording Date (Exif) Increasing</source>
        <translation>Aufnahmedatum (Exif) aufsteigend</translation>
    </message>
    <message>
        <source>Recording Date (Exif) Decreasing</source>
        <translation>Aufnahmedatum (Exif) absteigend</translation>
    </message>
    <message>
        <source>Stars Decreasing (Same amount -&gt; Filename)</source>
        <translation>Sterne absteigend (bei Gleichstand -&gt; Dateiname)</translation>
    </message>
    <message>
        <source>Stars Increasing (Same amount -&gt; Filename)</source>
        <translation>Sterne aufsteigend (bei Gleichstand -&gt; Dateiname)</translation>
    </message>
    <message>
        <source>User defined</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Filename Options</source>
        <translation>Dateinamen-Optionen</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Adds the text as a textblock to the new file name</source>
        <translation>Fügt den Text als Textbaustein zum neuen Dateinamen hinzu</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Creates a number block for the new filename.
It starts at the entered number, has the same amount
of digits and increases as defined by the interval</source>
        <translation>Erzeugt einen Nummernbaustein für den neuen Dateinamen.
Er beginnt bei der eingegebenen Zahl, hat ebenso viele
Stellen und steigt um das angegebene Intervall</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Intervall</translation>
    </message>
    <message>
        <source>To quickly insert a filler block press &lt;Ctrl&gt; and any of the fillers.</source>
        <translation>Ein Füllzeichen fügen Sie schnell mit &lt;Strg&gt; und dem Füllzeichen ein.</translation>
    </message>
    <message>
        <source>New Filename</source>
        <translation>Neuer Dateiname</translation>
    </message>
    <message>
        <source>Change block text</source>
        <translation>Bausteintext ändern</translation>
    </message>
    <message>
        <source>Clear new filename box</source>
        <translation>Neuen Dateinamen zurücksetzen</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Import preset</source>
        <translation>Vorlage importieren</translation>
    </message>
    <message>
        <source>Export preset</source>
        <translation>Vorlage exportieren</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Vorlage umbenennen</translation>
    </message>
    <message>
        <source>Save preset</source>
        <translation>Vorlage speichern</translation>
    </message>
    <message>
        <source>Load preset</source>
        <translation>Vorlage laden</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Vorlage löschen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetze</translation>
    </message>
    <message>
        <source>with</source>
        <translation>durch</translation>
    </message>
    <message>
        <source>Create replacement</source>
        <translation>Ersetzung anlegen</translation>
    </message>
    <message>
        <source>Select files to rename</source>
        <translation>Dateien zum Umbenennen auswählen</translation>
    </message>
    <message>
        <source>Waiting for thumbnail generation to finish</source>
        <translation>Warte auf das Ende der Vorschaubild-Erzeugung</translation>
    </message>
    <message>
        <source>You have specified no file extension. Proceed with caution.</source>
        <translation>Sie haben keine Dateiendung angegeben. Vorsicht beim Fortfahren.</translation>
    </message>
    <message>
        <source>Edit Block</source>
        <translation>Baustein bearbeiten</translation>
    </message>
    <message>
        <source>New text:</source>
        <translation>Neuer Text:</translation>
    </message>
    <message>
        <source>Overwrite preset?</source>
        <translation>Vorlage überschreiben?</translation>
    </message>
    <message>
        <source>Preset not saved</source>
        <translation>Vorlage nicht gespeichert</translation>
    </message>
    <message>
        <source>A preset with name %1 already exists. Overwrite?</source>
        <translation>Eine Vorlage mit dem Namen %1 gibt es bereits. Überschreiben?</translation>
    </message>
    <message>
        <source>Name preset</source>
        <translation>Vorlage benennen</translation>
    </message>
    <message>
        <source>Preset name:</source>
        <translation>Name der Vorlage:</translation>
    </message>
    <message>
        <source>No preset name</source>
        <translation>Kein Vorlagenname</translation>
    </message>
    <message>
        <source>The presets name is empty. Please specify a name for the preset.</source>
        <translation>Der Name der Vorlage ist leer. Bitte geben Sie der Vorlage einen Namen.</translation>
    </message>
    <message>
        <source>Delete preset?</source>
        <translation>Vorlage löschen?</translation>
    </message>
    <message>
        <source>Do you really want to delete the preset "%1"?
This action can't be undone.</source>
        <translation>Wollen Sie die Vorlage „%1“ wirklich löschen?
Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>New preset name:</source>
        <translation>Neuer Name der Vorlage:</translation>
    </message>
    <message>
        <source>Invalid preset file</source>
        <translation>Ungültige Vorlagendatei</translation>
    </message>
    <message>
        <source>The file "%1" already exists.
Do you want to replace it?</source>
        <translation>Die Datei „%1“ existiert bereits.
Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>This preset file can't be read.
Please check the file permissions and that the file actually contains a preset.</source>
        <translation>Diese Vorlagendatei lässt sich nicht lesen.
Bitte prüfen Sie die Dateirechte und ob die Datei wirklich eine Vorlage enthält.</translation>
    </message>
    <message>
        <source>Preset files (*.kzr)</source>
        <translation>Vorlagendateien (*.kzr)</translation>
    </message>
    <message>
        <source>Application language changed</source>
        <translation>Sprache der Anwendung geändert</translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation>Die Sprache der Anwendung wurde geändert.
Die Anwendung muss neu gestartet werden, um die neue Sprache zu verwenden.</translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation>Weiterarbeiten</translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation>Jetzt beenden</translation>
    </message>
    <message>
        <source>Talvane uses ExifTool by Phil Harvey to read the metadata of images.
https://exiftool.org/</source>
        <translation>Talvane liest die Metadaten der Bilder mit ExifTool von Phil Harvey.
https://exiftool.org/</translation>
    </message>
    <message>
        <source>Metadata not available</source>
        <translation>Metadaten nicht verfügbar</translation>
    </message>
    <message>
        <source>ExifTool could not be started, so recording dates, star ratings and camera values of these files are missing.

Install ExifTool (on Debian the package libimage-exiftool-perl) and add the files again.</source>
        <translation>ExifTool konnte nicht gestartet werden, daher fehlen Aufnahmedaten, Sternebewertungen und Kamerawerte dieser Dateien.

Installieren Sie ExifTool (unter Debian das Paket libimage-exiftool-perl) und fügen Sie die Dateien erneut hinzu.</translation>
    </message>
    <message>
        <source>ExifTool stopped while reading the metadata, so recording dates, star ratings and camera values of %1 of the %2 files added are missing. Names built from recording dates use the file times for them.

Clear the list and add the files again to read their metadata.</source>
        <translation>ExifTool wurde beim Lesen der Metadaten beendet, daher fehlen Aufnahmedaten, Sternebewertungen und Kamerawerte von %1 der %2 hinzugefügten Dateien. Namen aus Aufnahmedaten verwenden für sie die Dateizeiten.

Leeren Sie die Liste und fügen Sie die Dateien erneut hinzu, um ihre Metadaten zu lesen.</translation>
    </message>
    <message numerus="yes">
        <source>ExifTool stopped while reading the metadata, so recording dates, star ratings and camera values of %1 of the %n files read are missing.</source>
        <translation>
            <numerusform>ExifTool wurde beim Lesen der Metadaten beendet, daher fehlen Aufnahmedaten, Sternebewertungen und Kamerawerte von %1 der %n gelesenen Datei.</numerusform>
            <numerusform>ExifTool wurde beim Lesen der Metadaten beendet, daher fehlen Aufnahmedaten, Sternebewertungen und Kamerawerte von %1 der %n gelesenen Dateien.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n further files were not read because the loading was cancelled. Names built from recording dates use the file times for all of them.

Clear the list and add the files again to read their metadata.</source>
        <translation>
            <numerusform>%n weitere Datei wurde nicht gelesen, weil das Laden abgebrochen wurde. Namen aus Aufnahmedaten verwenden für alle diese Dateien die Dateizeiten.

Leeren Sie die Liste und fügen Sie die Dateien erneut hinzu, um ihre Metadaten zu lesen.</numerusform>
            <numerusform>%n weitere Dateien wurden nicht gelesen, weil das Laden abgebrochen wurde. Namen aus Aufnahmedaten verwenden für alle diese Dateien die Dateizeiten.

Leeren Sie die Liste und fügen Sie die Dateien erneut hinzu, um ihre Metadaten zu lesen.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>custom_tableview_header</name>
    <message>
        <source>Current Name, Sorted by: </source>
        <translation>Aktueller Name, sortiert nach: </translation>
    </message>
    <message>
        <source>Change to:</source>
        <translation>Ändern in:</translation>
    </message>
</context>
<context>
    <name>dialog_settings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Decimal separator for focal length:</source>
        <translation>Dezimaltrennzeichen für die Brennweite:</translation>
    </message>
    <message>
        <source>Comma (,)</source>
        <translation>Komma (,)</translation>
    </message>
    <message>
        <source>Dot (.)</source>
        <translation>Punkt (.)</translation>
    </message>
    <message>
        <source>Remove trailing zeros from focal length</source>
        <translation>Nachgestellte Nullen der Brennweite entfernen</translation>
    </message>
    <message>
        <source>Decimal separator for fstop:</source>
        <translation>Dezimaltrennzeichen für die Blende:</translation>
    </message>
    <message>
        <source>Remove trailing zeros from fstop</source>
        <translation>Nachgestellte Nullen der Blende entfernen</translation>
    </message>
    <message>
        <source>Shutter Speed settings:</source>
        <translation>Einstellungen für die Belichtungszeit:</translation>
    </message>
    <message>
        <source>Display shutter speed as decimal (0.x)</source>
        <translation>Belichtungszeit als Dezimalzahl anzeigen (0.x)</translation>
    </message>
    <message>
        <source>Display shutter speed as fraction (1/x)</source>
        <translation>Belichtungszeit als Bruch anzeigen (1/x)</translation>
    </message>
    <message>
        <source>Character to use to indicate fraction:</source>
        <translation>Zeichen für den Bruchstrich:</translation>
    </message>
    <message>
        <source>Decimal separator:</source>
        <translation>Dezimaltrennzeichen:</translation>
    </message>
    <message>
        <source>Replace invalid characters in exif data with:</source>
        <translation>Ungültige Zeichen in EXIF-Daten ersetzen durch:</translation>
    </message>
    <message>
        <source>&lt;delete&gt;</source>
        <translation>&lt;löschen&gt;</translation>
    </message>
    <message>
        <source>Number of decimal places for exif data:</source>
        <translation>Anzahl der Nachkommastellen für EXIF-Daten:</translation>
    </message>
    <message>
        <source>Allow replacing characters in file extensions</source>
        <translation>Ersetzen von Zeichen in Dateiendungen erlauben</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
</context>
<context>
    <name>drop_images_widget</name>
    <message>
        <source>Files left out</source>
        <translation>Dateien ausgelassen</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be added: their names cannot be represented on this system. Rename them with a file manager first; the application log lists them.</source>
        <translation>
            <numerusform>%n Datei konnte nicht hinzugefügt werden: Ihr Name lässt sich auf diesem System nicht darstellen. Benennen Sie sie zuerst mit einem Dateimanager um; das Anwendungsprotokoll führt sie auf.</numerusform>
            <numerusform>%n Dateien konnten nicht hinzugefügt werden: Ihre Namen lassen sich auf diesem System nicht darstellen. Benennen Sie sie zuerst mit einem Dateimanager um; das Anwendungsprotokoll führt sie auf.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>filename_blocks_widget</name>
    <message>
        <source>&lt;original filename&gt;</source>
        <translation>&lt;ursprünglicher Dateiname&gt;</translation>
    </message>
    <message>
        <source>&lt;original filename without numbers&gt;</source>
        <translation>&lt;ursprünglicher Dateiname ohne Ziffern&gt;</translation>
    </message>
    <message>
        <source>&lt;only numbers from original filename&gt;</source>
        <translation>&lt;nur Ziffern des ursprünglichen Dateinamens&gt;</translation>
    </message>
    <message>
        <source>Date: DD</source>
        <translation>Datum: TT</translation>
    </message>
    <message>
        <source>Date: MM</source>
        <translation>Datum: MM</translation>
    </message>
    <message>
        <source>Date: YYYY</source>
        <translation>Datum: JJJJ</translation>
    </message>
    <message>
        <source>Date: YYYY-MM-DD</source>
        <translation>Datum: JJJJ-MM-TT</translation>
    </message>
    <message>
        <source>Date: DD-MM-YYYY</source>
        <translation>Datum: TT-MM-JJJJ</translation>
    </message>
    <message>
        <source>Date: YYYY_MM_DD</source>
        <translation>Datum: JJJJ_MM_TT</translation>
    </message>
    <message>
        <source>Date: DD_MM_YYYY</source>
        <translation>Datum: TT_MM_JJJJ</translation>
    </message>
    <message>
        <source>Date: YYYY.MM.DD</source>
        <translation>Datum: JJJJ.MM.TT</translation>
    </message>
    <message>
        <source>Date: DD.MM.YYYY</source>
        <translation>Datum: TT.MM.JJJJ</translation>
    </message>
    <message>
        <source>Date: YY</source>
        <translation>Datum: JJ</translation>
    </message>
    <message>
        <source>Time: (HH)</source>
        <translation>Zeit: (HH)</translation>
    </message>
    <message>
        <source>Time: (MM)</source>
        <translation>Zeit: (MM)</translation>
    </message>
    <message>
        <source>Time: (SS)</source>
        <translation>Zeit: (SS)</translation>
    </message>
    <message>
        <source>Time: (HH-MM)</source>
        <translation>Zeit: (HH-MM)</translation>
    </message>
    <message>
        <source>Time: (HH_MM)</source>
        <translation>Zeit: (HH_MM)</translation>
    </message>
    <message>
        <source>Time: (HH.MM)</source>
        <translation>Zeit: (HH.MM)</translation>
    </message>
    <message>
        <source>_</source>
        <translation>_</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>'space'</source>
        <translation>„Leerzeichen“</translation>
    </message>
    <message>
        <source>&lt;fstop&gt;</source>
        <translation>&lt;Blende&gt;</translation>
    </message>
    <message>
        <source>&lt;iso&gt;</source>
        <translation>&lt;ISO&gt;</translation>
    </message>
    <message>
        <source>&lt;focal length&gt;</source>
        <translation>&lt;Brennweite&gt;</translation>
    </message>
    <message>
        <source>&lt;lens&gt;</source>
        <translation>&lt;Objektiv&gt;</translation>
    </message>
    <message>
        <source>&lt;camera&gt;</source>
        <translation>&lt;Kamera&gt;</translation>
    </message>
    <message>
        <source>&lt;resolution (a x b)&gt;</source>
        <translation>&lt;Auflösung (a x b)&gt;</translation>
    </message>
    <message>
        <source>&lt;resolution (MP)&gt;</source>
        <translation>&lt;Auflösung (MP)&gt;</translation>
    </message>
    <message>
        <source>&lt;shutter speed (s)&gt;</source>
        <translation>&lt;Belichtungszeit (s)&gt;</translation>
    </message>
    <message>
        <source>&lt;user comment&gt;</source>
        <translation>&lt;Benutzerkommentar&gt;</translation>
    </message>
    <message>
        <source>.(as is)</source>
        <translation>.(unverändert)</translation>
    </message>
    <message>
        <source>.FORMAT</source>
        <translation>.FORMAT</translation>
    </message>
    <message>
        <source>.format</source>
        <translation>.format</translation>
    </message>
    <message>
        <source>.jpeg -&gt; .jpg</source>
        <translation>.jpeg -&gt; .jpg</translation>
    </message>
    <message>
        <source>.jpg -&gt; .jpeg</source>
        <translation>.jpg -&gt; .jpeg</translation>
    </message>
    <message>
        <source>.tiff -&gt; .tif</source>
        <translation>.tiff -&gt; .tif</translation>
    </message>
    <message>
        <source>.tif -&gt; .tiff</source>
        <translation>.tif -&gt; .tiff</translation>
    </message>
    <message>
        <source>Edit Block</source>
        <translation>Baustein bearbeiten</translation>
    </message>
    <message>
        <source>New text:</source>
        <translation>Neuer Text:</translation>
    </message>
</context>
<context>
    <name>presets_model</name>
    <message>
        <source>Fatal Error!</source>
        <translation>Schwerwiegender Fehler!</translation>
    </message>
    <message>
        <source>Could not find preset storage location.
QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) returned an empty value!
The application will be shutdown.</source>
        <translation>Der Speicherort für Vorlagen wurde nicht gefunden.
QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) lieferte einen leeren Wert!
Die Anwendung wird beendet.</translation>
    </message>
    <message>
        <source>The preset "%1" cannot be stored: its file "%2" already holds the preset "%3". Please choose another name.</source>
        <translation>Die Vorlage „%1“ kann nicht gespeichert werden: Ihre Datei „%2“ enthält bereits die Vorlage „%3“. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>The preset "%1" cannot be stored: its file name "%2" is taken by a file without a preset name. Please choose another name.</source>
        <translation>Die Vorlage „%1“ kann nicht gespeichert werden: Ihr Dateiname „%2“ ist bereits von einer Datei ohne Vorlagennamen belegt. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Preset %01</source>
        <translation>Vorlage %01</translation>
    </message>
    <message>
        <source>Could not create the preset folder "%1".
The application will be shutdown.</source>
        <translation>Der Ordner für Vorlagen „%1“ konnte nicht angelegt werden.
Die Anwendung wird beendet.</translation>
    </message>
    <message>
        <source>The preset "%1" cannot be stored: a preset holds at most %2 blocks and %2 replacements, no text longer than %3 characters, and in every block a value of its kind.</source>
        <translation>Die Vorlage „%1“ kann nicht gespeichert werden: Eine Vorlage enthält höchstens %2 Bausteine und %2 Ersetzungen, keinen Text mit mehr als %3 Zeichen und in jedem Baustein einen Wert seiner Art.</translation>
    </message>
    <message>
        <source>The preset "%1" could not be saved: its name is too long for a file name.</source>
        <translation>Die Vorlage „%1“ konnte nicht gespeichert werden: Ihr Name ist für einen Dateinamen zu lang.</translation>
    </message>
    <message>
        <source>The preset "%1" could not be saved: the file "%2" is not writable.</source>
        <translation>Die Vorlage „%1“ konnte nicht gespeichert werden: Die Datei „%2“ ist nicht beschreibbar.</translation>
    </message>
</context>
<context>
    <name>rename_batch</name>
    <message>
        <source>the new name is empty</source>
        <translation>der neue Name ist leer</translation>
    </message>
    <message>
        <source>"%1" is not a file name</source>
        <translation>„%1“ ist kein Dateiname</translation>
    </message>
    <message>
        <source>the new name begins with "." and would hide the file</source>
        <translation>der neue Name beginnt mit „.“ und würde die Datei verbergen</translation>
    </message>
    <message>
        <source>the new name contains "/"</source>
        <translation>der neue Name enthält „/“</translation>
    </message>
    <message>
        <source>the new name contains a control character</source>
        <translation>der neue Name enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the new name is longer than 255 bytes</source>
        <translation>der neue Name ist länger als 255 Bytes</translation>
    </message>
    <message>
        <source>the new name leads into another folder</source>
        <translation>der neue Name führt in einen anderen Ordner</translation>
    </message>
    <message>
        <source>Can't rename</source>
        <translation>Umbenennen nicht möglich</translation>
    </message>
    <message>
        <source>Rename files?</source>
        <translation>Dateien umbenennen?</translation>
    </message>
    <message>
        <source>You did not specify a file extension for the renamed files. Continue?</source>
        <translation>Sie haben keine Dateiendung für die umbenannten Dateien angegeben. Fortfahren?</translation>
    </message>
    <message numerus="yes">
        <source>Can't rename. %n new names are not valid file names in their files' own folders:</source>
        <translation>
            <numerusform>Umbenennen nicht möglich. %n neuer Name ist kein gültiger Dateiname im Ordner der Datei:</numerusform>
            <numerusform>Umbenennen nicht möglich. %n neue Namen sind keine gültigen Dateinamen im Ordner der jeweiligen Datei:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weitere</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Can't rename. At least one new name is not a valid file name.</source>
        <translation>Umbenennen nicht möglich. Mindestens ein neuer Name ist kein gültiger Dateiname.</translation>
    </message>
    <message>
        <source>Can't rename. There are at least two file which would be renamed to the same name.</source>
        <translation>Umbenennen nicht möglich. Mindestens zwei Dateien würden denselben Namen erhalten.</translation>
    </message>
    <message>
        <source>Renaming files</source>
        <translation>Dateien werden umbenannt</translation>
    </message>
    <message>
        <source>Renaming incomplete</source>
        <translation>Umbenennen unvollständig</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files could not be renamed.</source>
        <translation>
            <numerusform>Nicht umbenannt: %1 von %n Datei.</numerusform>
            <numerusform>Nicht umbenannt: %1 von %n Dateien.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of their new names were already taken.</source>
        <translation>
            <numerusform>%n ihrer neuen Namen war bereits vergeben.</numerusform>
            <numerusform>%n ihrer neuen Namen waren bereits vergeben.</numerusform>
        </translation>
    </message>
    <message>
        <source>The application log lists every file.</source>
        <translation>Das Anwendungsprotokoll führt jede Datei auf.</translation>
    </message>
    <message>
        <source>Undo incomplete</source>
        <translation>Rückgängigmachen unvollständig</translation>
    </message>
</context>
<context>
    <name>replace_block_widget</name>
    <message>
        <source>Replace substitution?</source>
        <translation>Ersetzung austauschen?</translation>
    </message>
    <message>
        <source>Do you want to replace the current substitution for '%1' ('%2') with '%3'?</source>
        <translation>Möchten Sie die aktuelle Ersetzung für „%1“ („%2“) durch „%3“ austauschen?</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 durch %2</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>%1 löschen</translation>
    </message>
</context>
</TS>