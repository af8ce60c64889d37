/*
 * Registers the preset model's metatypes, installs the translators for the language that
 * ost::current_language gives for "lang", and creates the application log with app as parent.
 */
#include "window/startup_registrations.h"

// Local
#include "renaming/presets_model.h"
#include "ost/frame/application_log.h"
#include "ost/frame/language.h"

// Qt
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

void install_translators(QApplication& app, const QString& lang)
{
    const struct
    {
        QString file;
        QString folder;
    } sources[] = {
        {QStringLiteral("qt_") + lang, QLibraryInfo::location(QLibraryInfo::TranslationsPath)},
        {QStringLiteral(":/translations/") + lang, QString()},
        {QStringLiteral(":/translations/toolkit_") + lang, QString()},
    };
    for (const auto& source : sources) {
        // Parented to app so it lives as long as the application; it is installed whether or not
        // load finds the file.
        auto* translator = new QTranslator(&app);
        translator->load(source.file, source.folder);
        QCoreApplication::installTranslator(translator);
    }
}

void run_startup_registrations(QApplication& app)
{
    presets_model::register_metatypes();
    install_translators(app, ost::current_language(QStringLiteral("lang")));
    ost::application_log::create(&app);
}
