#include "ost/exiftool/exiftool.h"

// Local
#include "ost/exiftool/exif_response.h"
#include "ost/exiftool/exiftool_worker.h"

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QtDebug>

// STL
#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>

using namespace std::string_view_literals;

namespace ost
{
namespace
{
// Constant-initialised, so the containers below never depend on the
// initialisation order of other source files.
constexpr std::string_view excluded_tag_name_literals[] = {
#include "ost/exiftool/exiftool_excluded_tags.inc"
};
constexpr std::size_t file_access_date_index = 5116;
static_assert(std::size(excluded_tag_name_literals) == 15895);
static_assert(excluded_tag_name_literals[file_access_date_index] == "FileAccessDate"sv);

// Worker state; touched only by the requesting thread.
QThread* worker_thread = nullptr;
exiftool_worker* worker = nullptr;
// A lost process may be replaced once until the next retry.
bool restart_allowed = true;
// A request timed out since the last retry: later ones wait less.
bool timed_out_since_retry = false;
// Ample for one file's read, including the start of a fresh ExifTool.
constexpr int replacement_timeout_ms = 5000;

bool has_control_character(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

bool is_tag_name(const QString& name)
{
    if (name.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == ':' ||
            u == '#' || u == '-';
    });
}

// Tags that make ExifTool move, rename or link the file instead of writing
// metadata.
bool moves_file(const QString& name)
{
    QString bare = name;
    while (bare.endsWith(QLatin1Char('#')))
        bare.chop(1);
    bare = bare.mid(bare.lastIndexOf(QLatin1Char(':')) + 1);
    static const QStringList moving = {QStringLiteral("filename"), QStringLiteral("directory"),
                                       QStringLiteral("symlink"), QStringLiteral("hardlink"),
                                       QStringLiteral("testname")};
    return moving.contains(bare.toLower());
}

void end_worker();

// Queues a command, replacing a lost process first when that is still
// allowed.
exif_response* submit(const QByteArray& command)
{
    if (worker && exiftool::process_lost.load() && restart_allowed) {
        restart_allowed = false;
        end_worker();
    }
    exiftool_worker_init();
    return exiftool::start_task(command);
}

// Frees a response the worker has let go of. The worker sets the flag after
// its last signal, which the waiting side may have seen a moment earlier, so
// a completed response is given a short while. One still queued (the wait
// ended early) stays with the worker thread object until shutdown.
void dispose(const QPointer<exif_response>& response)
{
    if (!response)
        return;
    if (response->is_ok() || response->has_failed()) {
        for (int round = 0; round < 1000 && !response->released_by_worker(); ++round)
            std::this_thread::yield();
    }
    if (response->released_by_worker())
        delete response.data();
}

// Waits for the answer; a time-out ends the process (see exiftool.h).
std::optional<QByteArray> wait_for_answer(exif_response* request, QEventLoop::ProcessEventsFlags flags,
                                          const char* signature)
{
    const int full_timeout = exiftool::request_timeout_ms.load();
    const bool again = timed_out_since_retry;
    const int timeout = again ? std::min(full_timeout, replacement_timeout_ms) : full_timeout;
    const QPointer<exif_response> response(request);
    QElapsedTimer elapsed;
    elapsed.start();
    if (response->wait(timeout, flags))
        return response->take_data();
    // An early end (the response was deleted, or the application quits) is no
    // time-out.
    if (response && !response->has_failed() && elapsed.elapsed() >= timeout) {
        if (again)
            qWarning("%s: ExifTool did not answer within %d ms again; ending it.", signature, timeout);
        else
            qWarning("%s: ExifTool did not answer within %d ms; ending it.", signature, timeout);
        timed_out_since_retry = true;
        // A replacement that times out as well is not replaced again.
        const bool may_replace = restart_allowed;
        exiftool::abort_requests();
        restart_allowed = may_replace;
    }
    return std::nullopt;
}

// Returns the answer, or nothing. The response is freed here.
std::optional<QByteArray> await_answer(exif_response* request, QEventLoop::ProcessEventsFlags flags,
                                       const char* signature)
{
    const QPointer<exif_response> response(request);
    std::optional<QByteArray> answer = wait_for_answer(request, flags, signature);
    dispose(response);
    return answer;
}

std::optional<exif_tag_map> run_read(const QString& file, const QByteArray& options,
                                     QEventLoop::ProcessEventsFlags flags)
{
    const char* signature = "static exif_tag_map ost::exiftool::read_tags(const QString&, bool, bool)";
    const std::optional<QByteArray> path = exiftool::path_argument(file);
    if (!path) {
        qWarning("%s: Cannot pass the path '%s' to exiftool; its metadata stays empty.", signature,
                 qUtf8Printable(file));
        return exif_tag_map();
    }
    const std::optional<QByteArray> answer = await_answer(submit(options + *path + '\n'), flags, signature);
    if (!answer)
        return std::nullopt;
    return exiftool::parse_tags(*answer);
}
}

const std::vector<std::string_view> exiftool::excluded_tag_names(std::begin(excluded_tag_name_literals),
                                                                 std::end(excluded_tag_name_literals));

const std::set<std::string_view> exiftool::known_file_extensions = {
    "360"sv,  "3g2"sv,  "3gp"sv,  "3gp2"sv, "3gpp"sv, "aax"sv,  "ai"sv,   "ait"sv, "apng"sv, "arq"sv, "arw"sv,
    "avif"sv, "ciff"sv, "cr2"sv,  "cr3"sv,  "crm"sv,  "crw"sv,  "cs1"sv,  "dcp"sv, "dng"sv,  "dr4"sv, "dvb"sv,
    "eps"sv,  "eps2"sv, "eps3"sv, "epsf"sv, "erf"sv,  "exif"sv, "exv"sv,  "f4a"sv, "f4b"sv,  "f4p"sv, "f4v"sv,
    "fff"sv,  "flif"sv, "gif"sv,  "gpr"sv,  "hdp"sv,  "heic"sv, "heif"sv, "hif"sv, "icc"sv,  "icm"sv, "iiq"sv,
    "ind"sv,  "indd"sv, "indt"sv, "insp"sv, "j2k"sv,  "jng"sv,  "jp2"sv,  "jpe"sv, "jpeg"sv, "jpf"sv, "jpg"sv,
    "jpm"sv,  "jps"sv,  "jpx"sv,  "jxl"sv,  "jxr"sv,  "lrv"sv,  "m4a"sv,  "m4b"sv, "m4p"sv,  "m4v"sv, "mef"sv,
    "mie"sv,  "mng"sv,  "mos"sv,  "mov"sv,  "mp4"sv,  "mpo"sv,  "mqv"sv,  "mrw"sv, "nef"sv,  "nrw"sv, "orf"sv,
    "ori"sv,  "pbm"sv,  "pdf"sv,  "pef"sv,  "pgm"sv,  "png"sv,  "ppm"sv,  "ps"sv,  "ps2"sv,  "ps3"sv, "psb"sv,
    "psd"sv,  "psdt"sv, "qt"sv,   "raf"sv,  "raw"sv,  "rw2"sv,  "rwl"sv,  "sr2"sv, "srw"sv,  "thm"sv, "tif"sv,
    "tiff"sv, "vrd"sv,  "wdp"sv,  "x3f"sv,  "xmp"sv};

const std::vector<std::string_view> exiftool::file_date_tags = {excluded_tag_name_literals[file_access_date_index],
                                                                "FileCreateDate"sv, "FileModifyDate"sv};

std::atomic<int> exiftool::response_counter{0};
std::atomic<bool> exiftool::unavailable{false};
std::atomic<bool> exiftool::process_lost{false};
std::atomic<int> exiftool::failure{static_cast<int>(exiftool_failure::none)};
std::atomic<bool> exiftool::gone_reported{false};
std::atomic<int> exiftool::request_timeout_ms{60000};

bool exiftool::is_unavailable()
{
    return unavailable.load();
}

exiftool_failure exiftool::last_failure()
{
    return static_cast<exiftool_failure>(failure.load());
}

void exiftool::retry_after_failure()
{
    restart_allowed = true;
    timed_out_since_retry = false;
    gone_reported = false;
}

void exiftool::abort_requests()
{
    if (!worker)
        return;
    if (!QMetaObject::invokeMethod(worker, "abort", Qt::BlockingQueuedConnection))
        qWarning("Failed to call abort method on exiftool worker");
    restart_allowed = true;
}

void exiftool_worker_init()
{
    if (worker)
        return;
    qRegisterMetaType<ost::exif_response*>("ost::exif_response*");
    qRegisterMetaType<ost::exif_response*>("exif_response*");
    qRegisterMetaType<ost::exif_error>("ost::exif_error");

    worker_thread = new QThread();
    worker_thread->setObjectName(QStringLiteral("Exiftol IO Worker"));
    worker_thread->start(QThread::InheritPriority);

    worker = new exiftool_worker();
    worker->moveToThread(worker_thread);

    bool started = false;
    if (!QMetaObject::invokeMethod(worker, "start", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, started)))
        qWarning("Failed to call start method on exiftool worker");
    // A program that cannot be started is not tried again before a retry.
    if (!started)
        restart_allowed = false;
    qInfo("%s: Worker started: %s", "void ost::exiftool_worker_init()", started ? "Ok" : "Failed");

    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, worker_thread,
            [] {
                if (worker_thread)
                    exiftool::shutdown();
            },
            Qt::DirectConnection);
    }
}

exif_response* exiftool::start_task(const QByteArray& command)
{
    auto* response = new exif_response(response_counter.fetch_add(1), worker_thread);
    if (!worker ||
        !QMetaObject::invokeMethod(worker, "add_task", Qt::BlockingQueuedConnection,
                                   Q_ARG(ost::exif_response*, response), Q_ARG(QByteArray, command))) {
        qWarning("%s: Failed to invoke add_task method in exiftool worker.",
                 "static ost::exif_response* ost::exiftool::start_task(const QByteArray&)");
        // Nobody will answer: fail now rather than at the time-out.
        response->set_error(exif_error_no_process);
    }
    return response;
}

exif_tag_map exiftool::read_tags(const QString& file, bool group_names, bool debug)
{
    exif_tag_map tags =
        run_read(file, group_names ? QByteArray("-G1\n") : QByteArray(), QEventLoop::ExcludeUserInputEvents)
            .value_or(exif_tag_map());
    if (debug)
        qDebug() << file << tags;
    return tags;
}

exif_tag_map exiftool::read_tags(const QString& file, const QStringList& tags)
{
    QByteArray options;
    for (const QString& tag : tags) {
        if (!is_tag_name(tag)) {
            qWarning("%s: Refusing the tag name '%s'.",
                     "static exif_tag_map ost::exiftool::read_tags(const QString&, const QStringList&)",
                     qUtf8Printable(tag));
            return {};
        }
        options += '-' + tag.toUtf8() + '\n';
    }
    return run_read(file, options, QEventLoop::ExcludeUserInputEvents).value_or(exif_tag_map());
}

std::optional<exif_tag_map> exiftool::read_file_tags(const QString& file, QEventLoop::ProcessEventsFlags wait_flags)
{
    return run_read(file, QByteArray(), wait_flags);
}

bool exiftool::write_tags(const QString& file, const exif_tag_map& tags)
{
    const char* signature = "static bool ost::exiftool::write_tags(const QString&, const exif_tag_map&)";
    const std::optional<QByteArray> path = path_argument(file);
    if (!path) {
        qWarning("%s: Cannot pass the path '%s' to exiftool.", signature, qUtf8Printable(file));
        return false;
    }
    QByteArray command = '\n' + *path + "\n-overwrite_original_in_place\n-m\n";
    for (const auto& [name, value] : tags) {
        if (!is_writable_tag(name, value)) {
            qWarning("%s: Refusing to write the tag '%s' into '%s'.", signature, qUtf8Printable(name),
                     qUtf8Printable(file));
            return false;
        }
        command += '-' + name.toUtf8() + '=' + value.toUtf8() + '\n';
    }
    std::optional<QByteArray> answer = await_answer(submit(command), QEventLoop::ExcludeUserInputEvents, signature);
    if (!answer)
        return false;
    QByteArray output = *answer;
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    const QString text = QString::fromUtf8(output);
    if (text.contains(QStringLiteral("files weren't updated due to errors"))) {
        qWarning("%s: Failed to execute command on '%s': '%s'.", signature, qUtf8Printable(file), qUtf8Printable(text));
        return false;
    }
    return true;
}

bool exiftool::is_writable_tag(const QString& name, const QString& value)
{
    if (!is_tag_name(name) || moves_file(name))
        return false;
    return !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) && !value.contains(QChar(0));
}

exif_tag_map exiftool::remove_excluded_tags(const exif_tag_map& tags, bool keep_file_name)
{
    static const QStringList look_tags = {
        QStringLiteral("LookAmount"),
        QStringLiteral("LookGroup"),
        QStringLiteral("LookName"),
        QStringLiteral("LookParametersCameraProfile"),
        QStringLiteral("LookParametersConvertToGrayscale"),
        QStringLiteral("LookParametersLookTable"),
        QStringLiteral("LookParametersProcessVersion"),
        QStringLiteral("LookParametersToneCurvePV2012"),
        QStringLiteral("LookParametersToneCurvePV2012Blue"),
        QStringLiteral("LookParametersToneCurvePV2012Green"),
        QStringLiteral("LookParametersToneCurvePV2012Red"),
        QStringLiteral("LookParametersVersion"),
        QStringLiteral("LookSupportsAmount"),
        QStringLiteral("LookSupportsMonochrome"),
        QStringLiteral("LookSupportsOutputReferred"),
        QStringLiteral("LookUuid"),
        QStringLiteral("OverrideLookVignette"),
    };
    static const QStringList file_tags = {QStringLiteral("FileName"), QStringLiteral("Directory")};

    exif_tag_map result;
    // The list is sorted in byte order, so each key is looked up in it rather
    // than walking all of its names for every call.
    for (const auto& entry : tags) {
        const QByteArray key = entry.first.toUtf8();
        const std::string_view key_view(key.constData(), static_cast<std::size_t>(key.size()));
        if (!std::binary_search(excluded_tag_names.begin(), excluded_tag_names.end(), key_view))
            result.insert(result.end(), entry);
    }
    for (const QString& name : look_tags)
        result.erase(name);
    if (!keep_file_name) {
        for (const QString& name : file_tags)
            result.erase(name);
    }
    result.erase(QStringLiteral("ThumbnailLength"));
    result.erase(QStringLiteral("ThumbnailOffset"));
    result.erase(QStringLiteral("PhotoshopThumbnail"));
    return result;
}

void exiftool::add_creator_tags(exif_tag_map& tags)
{
    const QString creator =
        QStringLiteral("%1 - %2").arg(QCoreApplication::applicationName(), QCoreApplication::organizationName());
    tags[QStringLiteral("Software")] = creator;
    tags[QStringLiteral("CreatorTool")] = creator;
}

bool exiftool::write_tags_with_creator(const QString& file)
{
    exif_tag_map tags;
    add_creator_tags(tags);
    return write_tags(file, tags);
}

namespace
{
void end_worker()
{
    if (!worker_thread)
        return;
    bool done = false;
    if (!worker ||
        !QMetaObject::invokeMethod(worker, "shutdown", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, done)))
        qWarning("Failed to call shutdown method on exiftool worker");
    qInfo("%s: Worker shutdown: %s", "static void ost::exiftool::shutdown()", done ? "Ok" : "Failed");
    if (worker) {
        worker->deleteLater();
        worker = nullptr;
    }
    QThread* thread = worker_thread;
    worker_thread = nullptr;
    thread->quit();
    // The worker is deleted on its thread as the thread finishes; deleting the
    // thread object then deletes the responses still left with it (those of
    // `start_task` callers and of waits that ended early). A thread that did
    // not end is left alone: destroying a running QThread aborts the program.
    if (thread->wait(10000))
        delete thread;
    else
        qWarning("%s: The worker thread did not end.", "static void ost::exiftool::shutdown()");
}
}

void exiftool::shutdown()
{
    end_worker();
    // A new run starts without the failures of the last one.
    retry_after_failure();
}

void exiftool::shutdown_if_running()
{
    if (worker_thread)
        shutdown();
}

void exiftool::set_verbose(bool value)
{
    if (worker)
        QMetaObject::invokeMethod(worker, "verbose", Qt::QueuedConnection, Q_ARG(bool, value));
}

void exiftool::set_do_ping(bool value)
{
    if (worker)
        QMetaObject::invokeMethod(worker, "do_ping", Qt::QueuedConnection, Q_ARG(bool, value));
}

exif_tag_map exiftool::parse_tags(const QByteArray& output)
{
    // Each line is converted on its own, straight from the bytes: a value of
    // many megabytes then exists once as text, not also as a copy of the
    // whole answer and of its line. Neither '\n' nor '=' occurs inside a
    // UTF-8 sequence. A value is converted from its '=' on: fromUtf8 drops a
    // byte-order mark at the start of what it converts, and a value keeps the
    // one it begins with.
    const int nul = output.indexOf('\0');
    const int end = nul >= 0 ? nul : output.size();
    const char* const data = output.constData();
    exif_tag_map tags;
    for (int start = 0; start < end;) {
        int line_end = output.indexOf('\n', start);
        if (line_end < 0 || line_end > end)
            line_end = end;
        const char* const line = data + start;
        const int length = line_end - start;
        if (const void* equals = std::memchr(line, '=', static_cast<size_t>(length))) {
            const int key_length = static_cast<int>(static_cast<const char*>(equals) - line);
            QString value = QString::fromUtf8(line + key_length, length - key_length);
            value.remove(0, 1); // in place, as is the trim below
            tags[QString::fromUtf8(line, key_length).mid(1).trimmed()] = std::move(value).trimmed();
        }
        start = line_end + 1;
    }
    return tags;
}

std::optional<QByteArray> exiftool::path_argument(const QString& file)
{
    if (file.isEmpty())
        return std::nullopt;
    // A relative path gets "./" so that no name can be read as an option.
    const QString path = QDir::isAbsolutePath(file) ? file : QStringLiteral("./") + file;
    if (!has_control_character(path))
        return path.toUtf8();
    // ExifTool's C-string lines turn '$' and '@' into "\$" and "\@".
    if (path.contains(QLatin1Char('$')) || path.contains(QLatin1Char('@')))
        return std::nullopt;
    QByteArray line = "#[CSTR]";
    for (const char c : path.toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '"':
            line += "\\\"";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\a':
            line += "\\a";
            break;
        case '\b':
            line += "\\b";
            break;
        case '\f':
            line += "\\f";
            break;
        default:
            line += c;
            break;
        }
    }
    return line;
}
}
