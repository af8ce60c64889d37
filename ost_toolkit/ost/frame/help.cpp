/*
 * Opens the help page for the interface language. The template is filled with the current language
 * code, or with "en" when that file is missing. The page is read as UTF-8 and two spellings in it
 * are replaced. The result is written atomically to the per-user cache file named by
 * help_copy_path, which the system then opens through its file URL. A page that can't be read only
 * logs a warning; a copy that can't be written shows a warning box.
 */
#include "ost/frame/help.h"

// Local
#include "ost/frame/language.h"
#include "ost/widgets/message_box.h"

// Qt
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace ost
{
QString help_copy_path(const QString& lang)
{
    // Example: an application named "My Tool" gives "mytool", so the copy for "de" becomes
    // <cache>/mytool_help_de.html.
    QString name = QCoreApplication::applicationName().toLower();
    name.remove(QLatin1Char(' '));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
        QStringLiteral("/%1_help_%2.html").arg(name, lang);
}

void open_help(const QString& path_template)
{
    QString lang = current_language(QStringLiteral("lang"));
    QString path = path_template.arg(lang);
    // Only the first choice is checked; the "en" fallback is opened unchecked, so a missing
    // English page ends in the warning below.
    if (!QFile::exists(path)) {
        lang = QStringLiteral("en");
        path = path_template.arg(lang);
    }

    QFile page(path);
    if (!page.open(QIODevice::ReadOnly)) {
        qWarning() << "Could not open help file for language" << lang << "with template" << path_template
                   << "resulting in" << page.fileName();
        return;
    }
    QString text = QString::fromUtf8(page.readAll());
    text.replace(QStringLiteral("StXrg"), QStringLiteral("Strg"));
    text.replace(QStringLiteral("CtXrl"), QStringLiteral("Ctrl"));

    // A per-user folder, written atomically: a fixed name in the shared
    // temporary folder could be planted or swapped by another user.
    const QString copy_path = help_copy_path(lang);
    // The cache folder may not exist yet, and the save file can't be opened in a missing folder.
    QDir().mkpath(QFileInfo(copy_path).absolutePath());
    QSaveFile copy(copy_path);
    const QByteArray bytes = text.toUtf8();
    // A short write counts as failure, and commit replaces the target only after every step
    // succeeded.
    const bool written = copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit();
    if (!written) {
        message_box::warning(nullptr, QCoreApplication::translate("QObject", "Help not available"),
                             QCoreApplication::translate("QObject", "Can't write the help page to\n%1\n\n%2")
                                 .arg(QDir::toNativeSeparators(copy_path), copy.errorString()));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy_path));
}
}
