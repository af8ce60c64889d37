<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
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
        <source>&apos;space&apos;</source>
        <translation>&apos;Leerzeichen&apos;</translation>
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
        <source>The preset &quot;%1&quot; cannot be stored: its file &quot;%2&quot; already holds the preset &quot;%3&quot;. Please choose another name.</source>
        <translation>Die Vorlage „%1“ kann nicht gespeichert werden: Ihre Datei „%2“ enthält bereits die Vorlage „%3“. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Preset %01</source>
        <translation>Vorlage %01</translation>
    </message>
</context>
<context>
    <name>rename_batch</name>
    <message>
        <source>the new name is empty</source>
        <translation>der neue Name ist leer</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a file name</source>
        <translation>„%1“ ist kein Dateiname</translation>
    </message>
    <message>
        <source>the new name contains &quot;/&quot;</source>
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
        <source>Can&apos;t rename</source>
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
        <source>Can&apos;t rename. %n new name(s) are not valid file names in the file&apos;s own folder:</source>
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
        <source>Can&apos;t rename. At least one new name is not a valid file name.</source>
        <translation>Umbenennen nicht möglich. Mindestens ein neuer Name ist kein gültiger Dateiname.</translation>
    </message>
    <message>
        <source>Can&apos;t rename. There are at least two file which would be renamed to the same name.</source>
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
    <message>
        <source>%1 of %2 files could not be renamed; %3 of their new names were already taken.</source>
        <translation>%1 von %2 Dateien konnten nicht umbenannt werden; %3 ihrer neuen Namen waren bereits vergeben.</translation>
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
        <source>Do you want to replace the current substitution for &apos;%1&apos; (&apos;%2&apos;) with &apos;%3&apos;?</source>
        <translation>Möchten Sie die aktuelle Ersetzung für &apos;%1&apos; (&apos;%2&apos;) durch &apos;%3&apos; austauschen?</translation>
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
