/*
 * Keeps style rules as ordered maps from selector to properties and writes them out as sheet text.
 * Separately, it edits a widget's current sheet text one declaration at a time, matching property
 * names only at name boundaries.
 */
#include "ost/widgets/stylesheet.h"

// Local
#include "ost/core/split.h"

// Qt
#include <QWidget>

ost::qt::stylesheet::stylesheet(const std::string& selector)
{
    rules[selector];
}

void ost::qt::stylesheet::set(const std::string& declarations)
{
    if (rules.empty())
        rules[std::string()];
    // This is the first selector in byte order, which is the constructor's selector unless more
    // rules were added to the map.
    auto& properties = rules.begin()->second;
    for (const std::string& piece : ost::split_to_vector(declarations, ';', 0)) {
        const std::vector<std::string> name_value = ost::split_to_vector(piece, ':', 1);
        // Pieces without a colon, or with an empty name or value, are dropped, and a repeated name
        // keeps its last value.
        if (name_value.size() == 2 && !name_value[0].empty() && !name_value[1].empty())
            properties[name_value[0]] = name_value[1];
    }
}

void ost::qt::stylesheet::apply(QWidget* widget) const
{
    std::string text;
    for (const auto& [selector, properties] : rules) {
        if (properties.empty())
            continue;
        // An empty selector writes bare declarations; selector QLabel with color red gives
        // QLabel{color:red;}.
        if (!selector.empty())
            text += selector + "{";
        for (const auto& [name, value] : properties)
            text += name + ":" + value + ";";
        if (!selector.empty())
            text += "}\n";
    }
    widget->setStyleSheet(QString::fromUtf8(text.data(), int(text.size())));
}

namespace
{
bool is_property_name_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// First place where key stands as a whole property name: "color:" must not be
// found inside "background-color:".
int find_property(const QString& sheet, const QString& key)
{
    const bool key_starts_with_name = !key.isEmpty() && is_property_name_char(key[0]);
    for (int from = 0;;) {
        const int found = sheet.indexOf(key, from);
        // A match right after a name character belongs to a longer name: in
        // background-color:red;color:blue; the key color: is skipped at 11 and found at 21.
        if (found < 0 || !key_starts_with_name || found == 0 || !is_property_name_char(sheet[found - 1]))
            return found;
        from = found + 1;
    }
}
}

void ost::qt::merge_style_properties(QWidget* widget, const QString& declarations)
{
    if (declarations.isEmpty())
        return;
    QString merged = declarations;
    // The trailing semicolon means every declaration, the last one included, ends at a ';'.
    if (!merged.endsWith(QLatin1Char(';')))
        merged += QLatin1Char(';');

    QString sheet = widget->styleSheet();
    for (int start = 0; start < merged.size();) {
        const int end = merged.indexOf(QLatin1Char(';'), start);
        const QString declaration = merged.mid(start, end - start + 1);
        const int colon = declaration.indexOf(QLatin1Char(':'));
        // The key keeps its colon, so color: cannot match a longer name such as color-scheme.
        const QString key = colon < 0 ? declaration : declaration.left(colon + 1);

        const int found = find_property(sheet, key);
        if (found < 0)
            sheet += declaration;
        else {
            const int old_end = sheet.indexOf(QLatin1Char(';'), found);
            // The old declaration runs to its ';' or to the end of the sheet, and an identical
            // declaration is left as it is.
            const int old_length = (old_end < 0 ? sheet.size() : old_end + 1) - found;
            if (sheet.midRef(found, old_length) != declaration)
                sheet.replace(found, old_length, declaration);
        }
        start = end + 1;
    }
    widget->setStyleSheet(sheet);
}
