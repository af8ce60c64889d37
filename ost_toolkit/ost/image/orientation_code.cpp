// Local
#include "ost/image/orientation_code.h"

namespace ost
{
int orientation_code(const QString& orientation_text)
{
    struct entry
    {
        const char* text;
        int code;
    };
    // "Mirror horizontal" comes last: it starts two of the longer texts.
    static const entry table[] = {
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},
        {"Mirror horizontal", 2},
    };
    // The test is containment, not equality. For "Mirror horizontal and rotate 90 CW", "Rotate 90
    // CW" does not match because of its capital R, so the loop stops at code 7 before it reaches
    // "Mirror horizontal".
    for (const entry& e : table)
        if (orientation_text.contains(QLatin1String(e.text), Qt::CaseSensitive))
            return e.code;
    return 0;
}
}
