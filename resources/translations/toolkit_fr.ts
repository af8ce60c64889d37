<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>QObject</name>
    <message>
        <source>Help not available</source>
        <translation>Aide indisponible</translation>
    </message>
    <message>
        <source>Can't write the help page to
%1

%2</source>
        <translation>Impossible d'écrire la page d'aide dans
%1

%2</translation>
    </message>
    <message>
        <source>Out Of Memory while creating an image.</source>
        <translation>Mémoire insuffisante lors de la création d'une image.</translation>
    </message>
    <message>
        <source>There seems to be not enough usable memory.
You can work with smaller images or use a 64-bit version of this program to avoid this problem. %1 %2</source>
        <translation>Il semble qu'il n'y ait pas assez de mémoire utilisable.
Vous pouvez travailler avec des images plus petites ou utiliser une version 64 bits de ce programme pour éviter ce problème. %1 %2</translation>
    </message>
    <message>
        <source>Application language changed</source>
        <translation>Langue de l'application modifiée</translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation>La langue de l'application a été modifiée.
L'application doit être redémarrée pour utiliser la nouvelle langue.</translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation>Continuer à travailler</translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation>Quitter maintenant</translation>
    </message>
    <message>
        <source>Fatal error</source>
        <translation>Erreur fatale</translation>
    </message>
    <message>
        <source>%1 encountered a fatal error and must be terminated:
%2</source>
        <translation>%1 a rencontré une erreur fatale et doit être fermé :
%2</translation>
    </message>
</context>
<context>
    <name>ost::application_log</name>
    <message>
        <source>Application Log</source>
        <translation>Journal de l'application</translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation>Enregistrer sur le disque</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Vider le journal</translation>
    </message>
    <message>
        <source>Network report</source>
        <translation>Rapport réseau</translation>
    </message>
    <message>
        <source>Failed to save application logs</source>
        <translation>Échec de l'enregistrement des journaux de l'application</translation>
    </message>
    <message>
        <source>Can't save the application logs: the folder
%1
does not exist and could not be made.</source>
        <translation>Impossible d'enregistrer les journaux de l'application : le dossier
%1
n'existe pas et n'a pas pu être créé.</translation>
    </message>
    <message>
        <source>Can't save the application logs to
%1

You might not have write permission or the disk might be full.</source>
        <translation>Impossible d'enregistrer les journaux de l'application dans
%1

Vous n'avez peut-être pas le droit d'écriture ou le disque est peut-être plein.</translation>
    </message>
    <message>
        <source>Failed to write the complete application logs to
%1

Could only write %2/%3 bytes. The disk might be full.</source>
        <translation>Impossible d'écrire entièrement les journaux de l'application dans
%1

Seuls %2/%3 octets ont pu être écrits. Le disque est peut-être plein.</translation>
    </message>
    <message>
        <source>Application logs saved</source>
        <translation>Journaux de l'application enregistrés</translation>
    </message>
    <message>
        <source>The application logs were saved to
%1</source>
        <translation>Les journaux de l'application ont été enregistrés dans
%1</translation>
    </message>
    <message>
        <source>Clear application logs</source>
        <translation>Vider les journaux de l'application</translation>
    </message>
    <message>
        <source>Do you really want to clear the application logs?</source>
        <translation>Voulez-vous vraiment vider les journaux de l'application ?</translation>
    </message>
</context>
<context>
    <name>ost::dialog_3rd_part_lib_info</name>
    <message>
        <source>About 3rd party libraries</source>
        <translation>À propos des bibliothèques tierces</translation>
    </message>
    <message>
        <source>%1 uses the following open source and/or 3rd party libraries:</source>
        <translation>%1 utilise les bibliothèques open source et/ou tierces suivantes :</translation>
    </message>
    <message>
        <source>This software dynamically links to Qt which is licensed under the LGPL license.
The source code of the Qt SDK can be found at https://download.qt.io/archive/qt/.</source>
        <translation>Ce logiciel est lié dynamiquement à Qt, distribué sous licence LGPL.
Le code source du SDK Qt se trouve à l'adresse https://download.qt.io/archive/qt/.</translation>
    </message>
    <message>
        <source>Could not open license text resource at </source>
        <translation>Impossible d'ouvrir la ressource du texte de licence : </translation>
    </message>
</context>
<context>
    <name>ost::dialog_about</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Webseite:</source>
        <translation>Site web :</translation>
    </message>
    <message>
        <source>Click here for 3rd party library information</source>
        <translation>Cliquez ici pour les informations sur les bibliothèques tierces</translation>
    </message>
    <message>
        <source>Copyright %1 %2</source>
        <translation>Copyright %1 %2</translation>
    </message>
    <message>
        <source>%1 uses ExifTool by Phil Harvey.
See https://exiftool.org for more information.</source>
        <translation>%1 utilise ExifTool de Phil Harvey.
Plus d'informations sur https://exiftool.org.</translation>
    </message>
    <message>
        <source>This software uses the FreeImage open source image library.
See https://freeimage.sourceforge.io for details.
FreeImage is used under the FIPL, version 1.0.</source>
        <translation>Ce logiciel utilise la bibliothèque d'images open source FreeImage.
Détails sur https://freeimage.sourceforge.io.
FreeImage est utilisé sous la licence FIPL, version 1.0.</translation>
    </message>
    <message>
        <source>This software uses the Little CMS open source color management library.
See https://www.littlecms.com for details.</source>
        <translation>Ce logiciel utilise la bibliothèque de gestion des couleurs open source Little CMS.
Détails sur https://www.littlecms.com.</translation>
    </message>
</context>
<context>
    <name>ost::qt::widget_fold</name>
    <message>
        <source>fold</source>
        <translation>replier</translation>
    </message>
    <message>
        <source>unfold</source>
        <translation>déplier</translation>
    </message>
</context>
</TS>