#pragma once

// Local
#include "exif_tag_map.h"

// Qt
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// STL
#include <atomic>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace ost
{
class exif_response;

// Starts the worker thread, the worker and the ExifTool process unless a
// worker exists. Called at the start of every request, on the requesting
// thread.
void exiftool_worker_init();

// The toolkit's ExifTool bridge: static operations only, never instantiated.
//
// Threads: every operation is called from one thread (the GUI thread in the
// application); the worker thread talks to the process. The three catalogue
// containers are built before main and only read afterwards.
class exiftool : public QObject
{
    Q_OBJECT

public:
    exiftool() = delete;

    static exif_response* start_task(const QByteArray& command);

    static exif_tag_map read_tags(const QString& file, bool group_names, bool debug);
    static exif_tag_map read_tags(const QString& file, const QStringList& tags);
    static bool write_tags(const QString& file, const exif_tag_map& tags);

    static exif_tag_map remove_excluded_tags(const exif_tag_map& tags, bool keep_file_name);
    static void add_creator_tags(exif_tag_map& tags);
    static bool write_tags_with_creator(const QString& file);

    static void shutdown();
    static void shutdown_if_running();
    // True once a request failed because the ExifTool process could not run;
    // false again when a later start succeeds. Any thread.
    static bool is_unavailable();
    static void set_verbose(bool value);
    static void set_do_ping(bool value);

    // Parses ExifTool's argument-format answer ("-Tag=value" lines).
    static exif_tag_map parse_tags(const QByteArray& output);

    // The argument-file line that names `file`, or nothing when the path
    // cannot be sent safely (empty, or a control character together with '$'
    // or '@', which ExifTool's C-string lines do not carry).
    static std::optional<QByteArray> path_argument(const QString& file);

    // Whether `write_tags` accepts the tag (name and value) at all.
    static bool is_writable_tag(const QString& name, const QString& value);

    static std::atomic<int> response_counter;
    static std::atomic<bool> unavailable;

    // Tag catalogue.
    static const std::vector<std::string_view> excluded_tag_names;
    static const std::set<std::string_view> known_file_extensions;
    static const std::vector<std::string_view> file_date_tags;
};
}
