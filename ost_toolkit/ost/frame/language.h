#pragma once

// Qt
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

class QWidget;

namespace ost
{
// The languages the interface offers, German first.
extern const QList<QLocale> supported_languages;
// Language to its two-letter code; Korean is "kr".
extern const QMap<QLocale::Language, QString> language_codes;

// The interface language: the stored value of `key` when not empty, else the
// system language when offered, else "en". Reads the settings at every call.
QString current_language(const QString& key);
// The same choice for a given system language (the system locale is read once
// per process, so tests choose it here).
QString current_language(const QString& key, QLocale::Language system_language);

// The code of the locale's language, or an empty string.
QString language_code(const QLocale& locale);

// Asks to restart after a language change; true when it asked the
// application to quit. `code` is the language the running application uses.
bool ask_restart_for_language(QWidget* parent, const QString& code);

// Moves every settings store into %PUBLIC%/<organisation>/<application>.ini
// when that file exists.
void use_device_global_configuration();
}
