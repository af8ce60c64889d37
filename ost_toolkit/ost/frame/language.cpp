/*
 * Picks the interface language and where settings are kept. current_language prefers a non-empty
 * stored value. Failing that, it takes the system language, but only when that language has a code
 * and is in supported_languages; otherwise it takes English. language_code maps a locale to its
 * code, or to an empty string when the language has none. ask_restart_for_language compares the
 * stored choice with the running one and offers to quit. use_device_global_configuration moves
 * QSettings to an INI file under PUBLIC.
 */
#include "ost/frame/language.h"

// Local
#include "ost/widgets/message_box.h"

// Qt
#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>

// Compiled into this library; referenced here so the linker keeps it.
static void init_toolkit_translations()
{
    Q_INIT_RESOURCE(toolkit_translations);
}

namespace ost
{
namespace
{
// This initialiser runs during static initialisation, so the resource is registered before main
// without any caller.
const bool toolkit_translations_registered = (init_toolkit_translations(), true);
}

const QList<QLocale> supported_languages = {QLocale(QLocale::German), QLocale(QLocale::English)};

const QMap<QLocale::Language, QString> language_codes = {
    {QLocale::English, QStringLiteral("en")},
    {QLocale::French, QStringLiteral("fr")},
    {QLocale::German, QStringLiteral("de")},
    {QLocale::Korean, QStringLiteral("kr")},
};

QString current_language(const QString& key)
{
    return current_language(key, QLocale::system().language());
}

QString current_language(const QString& key, QLocale::Language system_language)
{
    const QString stored = QSettings().value(key).toString();
    if (!stored.isEmpty())
        return stored;

    // Both checks matter: French and Korean have codes but are not offered, so a French system
    // gets "en", as does a language missing from language_codes.
    if (language_codes.contains(system_language) && supported_languages.contains(QLocale(system_language)))
        return language_codes.value(system_language);
    return language_codes.value(QLocale::English);
}

QString language_code(const QLocale& locale)
{
    return language_codes.value(locale.language());
}

bool ask_restart_for_language(QWidget* parent, const QString& code)
{
    // No prompt when the chosen language already matches the running one.
    if (current_language(QStringLiteral("lang")) == code)
        return false;

    const QMessageBox::StandardButton answer = message_box::question_two_buttons(
        parent, QCoreApplication::translate("QObject", "Application language changed"),
        QCoreApplication::translate("QObject",
                                    "The application language has been changed.\n"
                                    "The application needs to be restarted to use the new language."),
        QCoreApplication::translate("QObject", "Continue working"), QCoreApplication::translate("QObject", "Quit now"),
        QMessageBox::Yes);
    // Only a No answer quits. quit ends the event loop rather than the process, so the caller
    // still runs after true.
    if (answer == QMessageBox::No) {
        QCoreApplication::quit();
        return true;
    }
    return false;
}

void use_device_global_configuration()
{
    const QString public_folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PUBLIC"));
    // When PUBLIC is unset, the default per-user stores stay.
    if (public_folder.isEmpty())
        return;

    const QString path = public_folder + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
        QCoreApplication::applicationName() + QStringLiteral(".ini");
    if (!QFile::exists(path))
        return;

    qInfo("Using device global configuration from '%s'", path.toUtf8().constData());
    // Both scopes point at the same folder, so user and system lookups share
    // <PUBLIC>/<organisation>/<application>.ini. Only INI paths change, which is why the default
    // format is switched too. QSettings objects made earlier keep their old location.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, public_folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, public_folder);
    QSettings::setDefaultFormat(QSettings::IniFormat);
}
}
