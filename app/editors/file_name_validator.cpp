/*
 * Rejects or strips the nine characters in forbidden: validate reports the first one found as
 * Invalid, and fixup removes every occurrence of each.
 */
#include "editors/file_name_validator.h"

file_name_validator::file_name_validator(QObject* parent)
    : QValidator(parent), forbidden{QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('\\'),
                                    QLatin1Char('*'), QLatin1Char('?'), QLatin1Char('"'),
                                    QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('|')}
{}

QValidator::State file_name_validator::validate(QString& input, int& pos) const
{
    // The search goes by character, not by position, so for "a|b/c" pos becomes 3 (the '/'), since
    // '/' is checked before '|'.
    for (const QChar character : forbidden) {
        const int index = input.indexOf(character);
        if (index >= 0) {
            pos = index;
            return Invalid;
        }
    }
    return Acceptable;
}

void file_name_validator::fixup(QString& input) const
{
    for (const QChar character : forbidden)
        input.remove(character);
}
