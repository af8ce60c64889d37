/*
 * Turns a failed check into a thrown std::string naming the expression, file, line and function,
 * writing null pointers as empty text.
 */
#include "ost/core/assertion.h"

// STL
#include <string>

namespace ost
{
void assertion(bool condition, const char* file, int line, const char* function, const char* expression)
{
    if (condition)
        return;
    std::string text = "assert \"";
    text += expression ? expression : "";
    text += "\" failed at ";
    text += file ? file : "";
    text += ":";
    text += std::to_string(line);
    text += " in ";
    text += function ? function : "";
    text += "\n";
    throw text;
}
}
