// Reads hostile preset files: a 108 MB preset (one text block of 54 million
// characters) and one of 5,000,000 replacements, as an import reads them and as
// a start finds them in the preset folder, next to a small valid preset. Each
// case runs in a child process, so its time and its peak memory are its own.
// "items" counts the blocks or replacements read, or the rows after a start.

// Local
#include "renaming/presets_model.h"

// Qt
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// STL
#include <chrono>
#include <cstdio>
#include <functional>

// POSIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using clock_type = std::chrono::steady_clock;
using preset = presets_model::preset_type;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Writes the preset's bytes without building it whole where it is large.
bool write_big_text(const QString& path, int characters)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(17);
    stream << QStringLiteral("big") << qint32(1) << qint32(presets_model::text);
    stream << quint32(QMetaType::QString) << qint8(0) << quint32(characters * 2);
    const QByteArray chunk(1 << 20, 'x'); // U+7878, any character will do
    qint64 left = qint64(characters) * 2;
    while (left > 0) {
        const int piece = int(std::min<qint64>(left, chunk.size()));
        stream.writeRawData(chunk.constData(), piece);
        left -= piece;
    }
    stream << qint32(0);
    return stream.status() == QDataStream::Ok;
}

bool write_many_replacements(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(17);
    stream << QStringLiteral("many") << qint32(1) << qint32(presets_model::file_extension);
    stream << quint32(QMetaType::Int) << qint8(0) << qint32(1);
    stream << qint32(count);
    for (int i = 0; i < count; ++i)
        stream << QStringLiteral("a") << QStringLiteral("b");
    return stream.status() == QDataStream::Ok;
}

bool write_small(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(17);
    const presets_model::filename_block_type unchanged_name(presets_model::original_name, 1);
    stream << preset{QStringLiteral("small"), {unchanged_name}, {}};
    return stream.status() == QDataStream::Ok;
}

// Runs the work in a child; prints its wall time and its peak resident memory.
// The child's own output (the store's warning lines) goes to /dev/null.
void measure(const char* label, const std::function<int()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int report = dup(STDOUT_FILENO);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        const auto start = clock_type::now();
        const int items = work();
        const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
        dprintf(report, "%-44s %8.3f s  items %8d", label, seconds, items);
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
        std::printf("%-44s failed\n", label);
        return;
    }
    std::printf("  peak %6.1f MB\n", double(usage.ru_maxrss) / 1024.0);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("TalvaneBench"));
    presets_model::register_metatypes();
    qInstallMessageHandler(quiet);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString big_home = dir.filePath(QStringLiteral("big"));
    const QString many_home = dir.filePath(QStringLiteral("many"));
    const QString big = big_home + QStringLiteral("/presets/big.kzr");
    const QString many = many_home + QStringLiteral("/presets/many.kzr");
    if (!QDir().mkpath(big_home + QStringLiteral("/presets")) || !QDir().mkpath(many_home + QStringLiteral("/presets"))
        || !write_big_text(big, 54 * 1000 * 1000) || !write_many_replacements(many, 5 * 1000 * 1000)
        || !write_small(big_home + QStringLiteral("/presets/small.kzr"))
        || !write_small(many_home + QStringLiteral("/presets/small.kzr")))
        return 1;
    std::printf("files: %.1f MB and %.1f MB\n", double(QFile(big).size()) / 1e6, double(QFile(many).size()) / 1e6);
    measure("baseline (nothing read)", [] { return 0; });
    measure("import: 108 MB preset", [&] { return presets_model::load_preset_file(big).blocks.size(); });
    measure("import: 5,000,000 replacements",
            [&] { return presets_model::load_preset_file(many).replacements.size(); });
    const auto start_with = [](const QString& home) {
        return [home] {
            presets_model::storage_location = [home] { return home; };
            presets_model model;
            return model.rowCount();
        };
    };
    measure("start: folder with the 108 MB preset", start_with(big_home));
    measure("start: folder with 5,000,000 replacements", start_with(many_home));
    return 0;
}
