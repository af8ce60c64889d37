#pragma once

// Qt
#include <QString>

// STL
#include <map>
#include <string>

class QWidget;

namespace ost::qt
{
// A style sheet held as rules of property names and values, both ordered by
// byte comparison, so a property appears once and the written sheet is stable.
class stylesheet
{
public:
    explicit stylesheet(const std::string& selector = std::string());

    // Adds "name:value;" declarations to the first rule; later values win.
    void set(const std::string& declarations);
    void apply(QWidget* widget) const;

    std::map<std::string, std::map<std::string, std::string>> rules;
};

// Replaces or appends single declarations in the widget's current sheet text.
void merge_style_properties(QWidget* widget, const QString& declarations);
}
