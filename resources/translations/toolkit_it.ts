<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>QObject</name>
    <message>
        <source>Help not available</source>
        <translation>Guida non disponibile</translation>
    </message>
    <message>
        <source>Can't write the help page to
%1

%2</source>
        <translation>Impossibile scrivere la pagina della guida in
%1

%2</translation>
    </message>
    <message>
        <source>Out Of Memory while creating an image.</source>
        <translation>Memoria esaurita durante la creazione di un'immagine.</translation>
    </message>
    <message>
        <source>There seems to be not enough usable memory.
You can work with smaller images or use a 64-bit version of this program to avoid this problem. %1 %2</source>
        <translation>Sembra che non ci sia abbastanza memoria utilizzabile.
Puoi lavorare con immagini più piccole o usare una versione a 64 bit di questo programma per evitare il problema. %1 %2</translation>
    </message>
    <message>
        <source>Application language changed</source>
        <translation>Lingua dell'applicazione modificata</translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation>La lingua dell'applicazione è stata modificata.
L'applicazione deve essere riavviata per usare la nuova lingua.</translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation>Continua a lavorare</translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation>Esci ora</translation>
    </message>
    <message>
        <source>Fatal error</source>
        <translation>Errore fatale</translation>
    </message>
    <message>
        <source>%1 encountered a fatal error and must be terminated:
%2</source>
        <translation>%1 ha riscontrato un errore fatale e deve essere chiuso:
%2</translation>
    </message>
</context>
<context>
    <name>ost::application_log</name>
    <message>
        <source>Application Log</source>
        <translation>Registro dell'applicazione</translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation>Salva su disco</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Svuota registro</translation>
    </message>
    <message>
        <source>Network report</source>
        <translation>Rapporto di rete</translation>
    </message>
    <message>
        <source>Failed to save application logs</source>
        <translation>Impossibile salvare i registri dell'applicazione</translation>
    </message>
    <message>
        <source>Can't save the application logs: the folder
%1
does not exist and could not be made.</source>
        <translation>Impossibile salvare i registri dell'applicazione: la cartella
%1
non esiste e non è stato possibile crearla.</translation>
    </message>
    <message>
        <source>Can't save the application logs to
%1

You might not have write permission or the disk might be full.</source>
        <translation>Impossibile salvare i registri dell'applicazione in
%1

Potresti non avere i permessi di scrittura oppure il disco potrebbe essere pieno.</translation>
    </message>
    <message>
        <source>Failed to write the complete application logs to
%1

Could only write %2/%3 bytes. The disk might be full.</source>
        <translation>Impossibile scrivere completamente i registri dell'applicazione in
%1

Sono stati scritti solo %2/%3 byte. Il disco potrebbe essere pieno.</translation>
    </message>
    <message>
        <source>Application logs saved</source>
        <translation>Registri dell'applicazione salvati</translation>
    </message>
    <message>
        <source>The application logs were saved to
%1</source>
        <translation>I registri dell'applicazione sono stati salvati in
%1</translation>
    </message>
    <message>
        <source>Clear application logs</source>
        <translation>Svuota i registri dell'applicazione</translation>
    </message>
    <message>
        <source>Do you really want to clear the application logs?</source>
        <translation>Vuoi davvero svuotare i registri dell'applicazione?</translation>
    </message>
</context>
<context>
    <name>ost::dialog_3rd_part_lib_info</name>
    <message>
        <source>About 3rd party libraries</source>
        <translation>Informazioni sulle librerie di terze parti</translation>
    </message>
    <message>
        <source>%1 uses the following open source and/or 3rd party libraries:</source>
        <translation>%1 utilizza le seguenti librerie open source e/o di terze parti:</translation>
    </message>
    <message>
        <source>This software dynamically links to Qt which is licensed under the LGPL license.
The source code of the Qt SDK can be found at https://download.qt.io/archive/qt/.</source>
        <translation>Questo software è collegato dinamicamente a Qt, distribuito con licenza LGPL.
Il codice sorgente dell'SDK Qt si trova su https://download.qt.io/archive/qt/.</translation>
    </message>
    <message>
        <source>Could not open license text resource at </source>
        <translation>Impossibile aprire la risorsa del testo di licenza: </translation>
    </message>
</context>
<context>
    <name>ost::dialog_about</name>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Versione:</translation>
    </message>
    <message>
        <source>Webseite:</source>
        <translation>Sito web:</translation>
    </message>
    <message>
        <source>Click here for 3rd party library information</source>
        <translation>Fai clic qui per informazioni sulle librerie di terze parti</translation>
    </message>
    <message>
        <source>Copyright %1 %2</source>
        <translation>Copyright %1 %2</translation>
    </message>
    <message>
        <source>%1 uses ExifTool by Phil Harvey.
See https://exiftool.org for more information.</source>
        <translation>%1 utilizza ExifTool di Phil Harvey.
Ulteriori informazioni su https://exiftool.org.</translation>
    </message>
    <message>
        <source>This software uses the FreeImage open source image library.
See https://freeimage.sourceforge.io for details.
FreeImage is used under the FIPL, version 1.0.</source>
        <translation>Questo software utilizza la libreria di immagini open source FreeImage.
Dettagli su https://freeimage.sourceforge.io.
FreeImage è utilizzata con licenza FIPL, versione 1.0.</translation>
    </message>
    <message>
        <source>This software uses the Little CMS open source color management library.
See https://www.littlecms.com for details.</source>
        <translation>Questo software utilizza la libreria open source di gestione del colore Little CMS.
Dettagli su https://www.littlecms.com.</translation>
    </message>
</context>
<context>
    <name>ost::qt::widget_fold</name>
    <message>
        <source>fold</source>
        <translation>comprimi</translation>
    </message>
    <message>
        <source>unfold</source>
        <translation>espandi</translation>
    </message>
</context>
</TS>