#pragma once

// Local
#include "ost/exiftool/exif_tag_map.h"

// Qt
#include <QByteArray>
#include <QEventLoop>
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

// Why the latest request that could not be answered failed.
enum class exiftool_failure
{
    none,
    not_started, // the program is missing or could not be started
    stopped, // the process ended, or was ended because it stopped answering
};

// Starts the worker thread, the worker and the ExifTool process unless a
// worker exists. Called at the start of every request, on the requesting
// thread.
void exiftool_worker_init();

// The toolkit's ExifTool bridge: static operations only, never instantiated.
//
// A process that does not answer a request within the time-out, or whose
// answer grows past `max_answer_bytes`, is ended at once and every queued
// request fails. The next request starts a fresh process; once that one
// fails as well (or a start fails), every request fails at once until
// `retry_after_failure`. After a time-out, requests wait at most five seconds
// until `retry_after_failure`, so a caller sits out at most one full time-out
// between two retries.
//
// Threads: every operation is called from one thread (the GUI thread in the
// application); the worker thread talks to the process. The three catalogue
// containers are built before main and only read afterwards.
class exiftool : public QObject
{
    Q_OBJECT

public:
    exiftool() = delete;

    // The response is a child of the worker thread object: it lives until the
    // bridge shuts down unless the caller deletes it once
    // `released_by_worker()`. The reads and writes below free their own.
    static exif_response* start_task(const QByteArray& command);

    static exif_tag_map read_tags(const QString& file, bool group_names, bool debug);
    static exif_tag_map read_tags(const QString& file, const QStringList& tags);
    // All tags of one file, or nothing when ExifTool could not answer (a file
    // ExifTool cannot read still gives a map). The wait runs events with
    // `wait_flags`.
    static std::optional<exif_tag_map> read_file_tags(const QString& file, QEventLoop::ProcessEventsFlags wait_flags);
    static bool write_tags(const QString& file, const exif_tag_map& tags);

    static exif_tag_map remove_excluded_tags(const exif_tag_map& tags, bool keep_file_name);
    static void add_creator_tags(exif_tag_map& tags);
    static bool write_tags_with_creator(const QString& file);

    static void shutdown();
    static void shutdown_if_running();
    // Ends the process at once and fails every queued request; the next
    // request starts a fresh process. For a caller that must not wait.
    static void abort_requests();
    // Forgets earlier failures: the next request may start a fresh process and
    // waits the full time-out again.
    static void retry_after_failure();
    // True once a request failed because the ExifTool process could not run;
    // false again when a later start succeeds. Any thread.
    static bool is_unavailable();
    static exiftool_failure last_failure();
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
    // Written by the worker thread: the process is gone (not started, ended or
    // ended by the bridge), and why.
    static std::atomic<bool> process_lost;
    static std::atomic<int> failure;
    // "Process is not running" has been logged since the last retry.
    static std::atomic<bool> gone_reported;
    // Milliseconds a request waits for its answer; tests shorten it.
    static std::atomic<int> request_timeout_ms;
    static constexpr int max_answer_bytes = 64 * 1024 * 1024;

    // Tag catalogue.
    static const std::vector<std::string_view> excluded_tag_names;
    static const std::set<std::string_view> known_file_extensions;
    static const std::vector<std::string_view> file_date_tags;
};
}
