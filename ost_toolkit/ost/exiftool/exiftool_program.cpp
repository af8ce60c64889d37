// Stands in for the Windows rule "exiftool.exe in the application's
// directory". On Linux the program is an executable named "exiftool" in the
// application's directory when one is bundled there, otherwise the path fixed
// at build time (OST_EXIFTOOL_PATH, found by CMake; Debian installs it as
// /usr/bin/exiftool). Promises: never looks in the working directory or in
// PATH, and reads no argument and no environment variable.
#include "ost/exiftool/exiftool_program.h"

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// STL
#include <mutex>

#ifndef OST_EXIFTOOL_PATH
#define OST_EXIFTOOL_PATH "/usr/bin/exiftool"
#endif

namespace ost
{
namespace
{
std::mutex override_mutex;
QString& override_path()
{
    static QString path;
    return path;
}
}

QString exiftool_program()
{
    {
        std::lock_guard<std::mutex> guard(override_mutex);
        if (!override_path().isEmpty())
            return override_path();
    }
    const QString app_dir = QCoreApplication::applicationDirPath();
    if (!app_dir.isEmpty()) {
        const QFileInfo bundled(app_dir + QDir::separator() + QStringLiteral("exiftool"));
        if (bundled.isFile() && bundled.isExecutable())
            return bundled.absoluteFilePath();
    }
    return QStringLiteral(OST_EXIFTOOL_PATH);
}

void set_exiftool_program_override(const QString& path)
{
    std::lock_guard<std::mutex> guard(override_mutex);
    override_path() = path;
}
}
