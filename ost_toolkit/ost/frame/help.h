#pragma once

// Qt
#include <QString>

namespace ost
{
// Copies the built-in help page for the interface language (path_template
// holds "%1" for the code; falls back to "en") as UTF-8 into the per-user
// cache folder and opens the copy in the system browser. GUI thread only.
void open_help(const QString& path_template);

// Where open_help writes its copy for the given language code.
QString help_copy_path(const QString& lang);
}
