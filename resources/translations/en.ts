<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>ExifTool stopped while reading the metadata, so recording dates, star ratings and camera values of %1 of the %n files read are missing.</source>
        <translation>
            <numerusform>ExifTool stopped while reading the metadata, so recording dates, star ratings and camera values of %1 of the %n file read are missing.</numerusform>
            <numerusform>ExifTool stopped while reading the metadata, so recording dates, star ratings and camera values of %1 of the %n files read are missing.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n further files were not read because the loading was cancelled. Names built from recording dates use the file times for all of them.

Clear the list and add the files again to read their metadata.</source>
        <translation>
            <numerusform>%n further file was not read because the loading was cancelled. Names built from recording dates use the file times for it.

Clear the list and add the files again to read their metadata.</numerusform>
            <numerusform>%n further files were not read because the loading was cancelled. Names built from recording dates use the file times for all of them.

Clear the list and add the files again to read their metadata.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>drop_images_widget</name>
    <message numerus="yes">
        <source>%n files could not be added: their names cannot be represented on this system. Rename them with a file manager first; the application log lists them.</source>
        <translation>
            <numerusform>%n file could not be added: its name cannot be represented on this system. Rename it with a file manager first; the application log lists it.</numerusform>
            <numerusform>%n files could not be added: their names cannot be represented on this system. Rename them with a file manager first; the application log lists them.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>rename_batch</name>
    <message numerus="yes">
        <source>Can&apos;t rename. %n new names are not valid file names in their files&apos; own folders:</source>
        <translation>
            <numerusform>Can&apos;t rename. %n new name is not a valid file name in its file&apos;s own folder:</numerusform>
            <numerusform>Can&apos;t rename. %n new names are not valid file names in their files&apos; own folders:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files could not be renamed.</source>
        <translation>
            <numerusform>%1 of %n file could not be renamed.</numerusform>
            <numerusform>%1 of %n files could not be renamed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of their new names were already taken.</source>
        <translation>
            <numerusform>%n of their new names was already taken.</numerusform>
            <numerusform>%n of their new names were already taken.</numerusform>
        </translation>
    </message>
</context>
</TS>
