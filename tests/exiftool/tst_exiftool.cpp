// The ExifTool bridge against the real exiftool and, for failure paths, a fake
// one: round trips per format, awkward file names, writing, the worker thread's
// life, a missing or dying program, and an ExifTool that ends with the program.

#include "process_movement.h"
#include "photo_fixture.h"

#include <ost/exiftool/exif_response.h>
#include <ost/exiftool/exiftool.h>
#include <ost/exiftool/exiftool_program.h>

#include <QtTest>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <iostream>
#include <mutex>
#include <optional>
#include <string>

namespace
{
// The worker thread logs too.
std::mutex captured_mutex;
QStringList captured_warnings;
QStringList captured_infos;
QtMessageHandler previous_handler = nullptr;

void capture_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        std::lock_guard<std::mutex> locker(captured_mutex);
        captured_warnings << message;
    }
    if (type == QtInfoMsg) {
        std::lock_guard<std::mutex> locker(captured_mutex);
        captured_infos << message;
    }
    previous_handler(type, context, message);
}

QString fake_exiftool()
{
    return qEnvironmentVariable("OST_SOURCE_DIR", QStringLiteral(OST_TEST_SOURCE_DIR)) +
        QStringLiteral("/tests/fake_exiftool.pl");
}

void clear_captured()
{
    std::lock_guard<std::mutex> locker(captured_mutex);
    captured_warnings.clear();
    captured_infos.clear();
}

// Resident memory in KiB, after the allocator gave back what it can.
qint64 resident_kib()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Notes every object given a thread object as its parent: the bridge's
// responses, which are children of the worker thread object until freed. The
// responses are made on this thread, and so are these notes.
class response_tracker : public QObject
{
public:
    response_tracker() { QCoreApplication::instance()->installEventFilter(this); }
    ~response_tracker() override { QCoreApplication::instance()->removeEventFilter(this); }

    int made() const { return static_cast<int>(responses.size()); }
    int alive() const
    {
        return static_cast<int>(std::count_if(responses.begin(), responses.end(),
                                              [](const QPointer<QObject>& response) { return !response.isNull(); }));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && qobject_cast<QThread*>(watched))
            responses.append(static_cast<QChildEvent*>(event)->child());
        return false;
    }

private:
    QList<QPointer<QObject>> responses;
};

int count_containing(const QStringList& messages, const QString& text)
{
    std::lock_guard<std::mutex> locker(captured_mutex);
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const QString& message) { return message.contains(text); }));
}

// A process as /proc shows it; its start time tells a reused pid apart.
constexpr int start_time_field = 19; // counted from the state
struct process_identity
{
    qint64 pid = 0;
    QByteArray start_time;
};

// The fields of /proc/<pid>/stat from the state on (the state is the first),
// or nothing once the process has been reaped.
QList<QByteArray> stat_fields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name may hold blanks and parentheses.
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// Alive: neither reaped nor a zombie (an orphan's zombie may wait long for
// init), and not replaced by another process under the same pid.
bool is_running(const process_identity& process)
{
    const QList<QByteArray> fields = stat_fields(process.pid);
    if (fields.size() <= start_time_field || fields.at(start_time_field) != process.start_time)
        return false;
    return fields.at(0) != "Z" && fields.at(0) != "X";
}

struct exiftool_child
{
    process_identity process;
    QByteArray thread_name; // of the thread that started it
};

// The ExifTool processes in -stay_open mode that any thread of `parent`
// started.
QList<exiftool_child> stay_open_exiftools(qint64 parent)
{
    QList<exiftool_child> found;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(parent);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + '/' + task + QStringLiteral("/children"));
        QFile name(tasks + '/' + task + QStringLiteral("/comm"));
        if (!children.open(QIODevice::ReadOnly) || !name.open(QIODevice::ReadOnly))
            continue;
        const QByteArray thread_name = name.readAll().trimmed();
        for (const QByteArray& child : children.readAll().simplified().split(' ')) {
            QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child)));
            if (child.isEmpty() || !command_line.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> arguments = command_line.readAll().split('\0');
            const bool is_exiftool = std::any_of(arguments.begin(), arguments.end(), [](const QByteArray& argument) {
                return argument == "exiftool" || argument.endsWith("/exiftool");
            });
            const QList<QByteArray> fields = stat_fields(child.toLongLong());
            if (is_exiftool && arguments.contains("-stay_open") && fields.size() > start_time_field)
                found.append({{child.toLongLong(), fields.at(start_time_field)}, thread_name});
        }
    }
    return found;
}

// Kills the processes a test found unless they ended, also when it fails.
struct stray_process_guard
{
    QList<process_identity> processes;
    ~stray_process_guard()
    {
        for (const process_identity& process : processes) {
            if (is_running(process))
                ::kill(static_cast<pid_t>(process.pid), SIGKILL);
        }
    }
};

// The child of `exiftool_ends_with_the_program`: reads one photo through the
// bridge, says so, and ends as told once its parent writes a line (or is
// killed before).
int bridge_child(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QByteArray ending = argv[3];
    const bool answered = !ost::exiftool::read_tags(file, false, false).empty();
    std::cout << (answered ? "answered" : "no answer") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (ending == "fatal") {
        const rlimit no_core_file{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core_file);
        qFatal("The child ends by a fatal message.");
    }
    // Returns without shutting the bridge down.
    return 0;
}
}

class tst_exiftool : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs the bridge against another program until the end of the scope.
    struct program_scope
    {
        program_scope(const QString& program, const QByteArray& mode, int answers = 0)
        {
            ost::exiftool::shutdown();
            qputenv("FAKE_EXIFTOOL_MODE", mode);
            qputenv("FAKE_EXIFTOOL_ANSWERS", QByteArray::number(answers));
            ost::set_exiftool_program_override(program);
        }
        ~program_scope()
        {
            ost::exiftool::shutdown();
            ost::set_exiftool_program_override(QString());
            qunsetenv("FAKE_EXIFTOOL_MODE");
            qunsetenv("FAKE_EXIFTOOL_ANSWERS");
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
        previous_handler = qInstallMessageHandler(capture_messages);
    }

    void cleanupTestCase()
    {
        ost::exiftool::shutdown();
        qInstallMessageHandler(previous_handler);
    }

    void round_trip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << "round trip.jpg";
        QTest::newRow("TIFF") << "round trip.tif";
        QTest::newRow("PNG") << "round trip.png";
    }
    void round_trip()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        QVERIFY(photo_fixture::make_photo(file, photo_fixture::camera_tags()));

        const ost::exif_tag_map tags = ost::exiftool::read_tags(file, false, false);
        QCOMPARE(tags.at("FNumber"), QStringLiteral("2.8"));
        QCOMPARE(tags.at("ISO"), QStringLiteral("400"));
        QCOMPARE(tags.at("FocalLength"), QStringLiteral("35.0 mm"));
        QCOMPARE(tags.at("ExposureTime"), QStringLiteral("1/250"));
        QCOMPARE(tags.at("ShutterSpeed"), QStringLiteral("1/250"));
        QCOMPARE(tags.at("DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09"));
        QCOMPARE(tags.at("Orientation"), QStringLiteral("Rotate 90 CW"));
        QCOMPARE(tags.at("Rating"), QStringLiteral("4"));
        QCOMPARE(tags.at("LensModel"), QStringLiteral("Test Lens 35mm F2.8"));
        QCOMPARE(tags.at("Model"), QStringLiteral("Test Camera X1"));
        QCOMPARE(tags.at("UserComment"), QStringLiteral("Harbour at dawn"));
        QCOMPARE(tags.at("FileName"), name);
    }

    void one_worker_thread_for_all_requests()
    {
        const QString file = path("thread.jpg");
        QVERIFY(photo_fixture::make_photo(file, {}));
        ost::exiftool_worker_init();
        ost::exif_response* first = ost::exiftool::start_task(file.toUtf8() + '\n');
        ost::exif_response* second = ost::exiftool::start_task(file.toUtf8() + '\n');
        QVERIFY(second->wait(60000));
        QVERIFY(first->is_ok());
        auto* thread = qobject_cast<QThread*>(first->parent());
        QVERIFY(thread);
        QCOMPARE(thread->objectName(), QStringLiteral("Exiftol IO Worker"));
        QCOMPARE(second->parent(), thread);
        QVERIFY(second->id() > first->id());
    }

    void answers_go_to_their_own_request()
    {
        const QString a = path("queue a.jpg");
        const QString b = path("queue b.jpg");
        QVERIFY(photo_fixture::make_photo(a, {{"Rating", "1"}}));
        QVERIFY(photo_fixture::make_photo(b, {{"Rating", "5"}}));
        ost::exiftool_worker_init();
        ost::exif_response* first = ost::exiftool::start_task(a.toUtf8() + '\n');
        ost::exif_response* second = ost::exiftool::start_task(b.toUtf8() + '\n');
        QVERIFY(second->wait(60000));
        QVERIFY(first->wait(0));
        QCOMPARE(ost::exiftool::parse_tags(first->data()).at("Rating"), QStringLiteral("1"));
        QCOMPARE(ost::exiftool::parse_tags(second->data()).at("Rating"), QStringLiteral("5"));
    }

    void file_name_with_newline_and_dash()
    {
        // The second line of the name would be an option if sent raw.
        const QString neighbour = path("-Rating=5.jpg");
        const QString tricky = path("x\n-Rating=5.jpg");
        QVERIFY(photo_fixture::make_photo(neighbour, {{"Rating", "1"}}));
        QVERIFY(photo_fixture::make_photo(tricky, {{"Rating", "2"}, {"UserComment", "ready {ready7} marker"}}));

        ost::exif_tag_map tags = ost::exiftool::read_tags(tricky, false, false);
        QCOMPARE(tags["Rating"], QStringLiteral("2"));
        QCOMPARE(tags["UserComment"], QStringLiteral("ready {ready7} marker"));
        QCOMPARE(ost::exiftool::read_tags(neighbour, false, false)["Rating"], QStringLiteral("1"));

        QVERIFY(ost::exiftool::write_tags(tricky, {{QStringLiteral("Rating"), QStringLiteral("3")}}));
        QCOMPARE(ost::exiftool::read_tags(tricky, false, false)["Rating"], QStringLiteral("3"));
        QCOMPARE(ost::exiftool::read_tags(neighbour, false, false)["Rating"], QStringLiteral("1"));
        QCOMPARE(QDir(dir.path()).entryList(QStringList{"*Rating*"}, QDir::Files).size(), 2);
    }

    void file_name_with_newline_and_dollar_is_reported()
    {
        const QString file = path("a\n$HOME.jpg");
        QVERIFY(photo_fixture::make_photo(file, {{"Rating", "2"}}));
        clear_captured();
        QVERIFY(ost::exiftool::read_tags(file, false, false).empty());
        QCOMPARE(count_containing(captured_warnings, QStringLiteral("Cannot pass the path")), 1);
        QVERIFY(!ost::exiftool::write_tags(file, {{QStringLiteral("Rating"), QStringLiteral("4")}}));
        QCOMPARE(photo_fixture::run_exiftool({"-s3", "-Rating", file}).trimmed(), QByteArray("2"));
    }

    void write_tags_writes_and_refuses()
    {
        const QString file = path("write.jpg");
        QVERIFY(photo_fixture::make_photo(file, {}));
        QVERIFY(ost::exiftool::write_tags(file,
                                          {{QStringLiteral("Artist"), QStringLiteral("A. Person")},
                                           {QStringLiteral("Rating"), QStringLiteral("5")}}));
        ost::exif_tag_map tags = ost::exiftool::read_tags(file, false, false);
        QCOMPARE(tags["Artist"], QStringLiteral("A. Person"));
        QCOMPARE(tags["Rating"], QStringLiteral("5"));

        // Nothing is sent when one tag would move the file or break the request.
        QVERIFY(!ost::exiftool::write_tags(file,
                                           {{QStringLiteral("Artist"), QStringLiteral("B")},
                                            {QStringLiteral("FileName"), QStringLiteral("moved.jpg")}}));
        QVERIFY(!ost::exiftool::write_tags(file, {{QStringLiteral("Artist"), QStringLiteral("B\n-execute")}}));
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(path("moved.jpg")));
        QCOMPARE(ost::exiftool::read_tags(file, false, false)["Artist"], QStringLiteral("A. Person"));

        // The bridge goes on answering after refusals.
        QVERIFY(ost::exiftool::write_tags_with_creator(file));
        QCOMPARE(ost::exiftool::read_tags(file, {QStringLiteral("Software")})["Software"],
                 QStringLiteral("Talvane - Ostrova"));
    }

    void unreadable_file_gives_empty_map()
    {
        QVERIFY(ost::exiftool::read_tags(path("missing.jpg"), false, false).empty());
        // The next request is answered normally.
        const QString file = path("after missing.jpg");
        QVERIFY(photo_fixture::make_photo(file, {{"Rating", "2"}}));
        QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("2"));
    }

    void restart_after_shutdown()
    {
        const QString file = path("restart.jpg");
        QVERIFY(photo_fixture::make_photo(file, {{"Rating", "3"}}));
        QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("3"));
        ost::exiftool::shutdown();
        ost::exiftool::shutdown();
        QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("3"));
    }

    void quitting_the_application_ends_the_worker()
    {
        const QString file = path("quit.jpg");
        QVERIFY(photo_fixture::make_photo(file, {}));
        ost::exiftool_worker_init();
        ost::exif_response* response = ost::exiftool::start_task(file.toUtf8() + '\n');
        QVERIFY(response->wait(60000));
        QPointer<QObject> thread = response->parent();
        QVERIFY(thread);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        // The thread object, and every response with it, is gone.
        QVERIFY(thread.isNull());
        QVERIFY(!ost::exiftool::read_tags(file, false, false).empty());
    }

    void answers_in_pieces_with_crlf()
    {
        program_scope scope(fake_exiftool(), "split");
        const ost::exif_tag_map tags = ost::exiftool::read_tags(QStringLiteral("/any/file.jpg"), false, false);
        QCOMPARE(tags.at("SourceFile"), QStringLiteral("/any/file.jpg"));
        QCOMPARE(tags.at("Rating"), QStringLiteral("3"));
        QCOMPARE(ost::exiftool::read_tags(QStringLiteral("/any/next.jpg"), false, false).at("SourceFile"),
                 QStringLiteral("/any/next.jpg"));
    }

    void missing_exiftool_fails_at_once_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("missing program") << dir.filePath("no/such/exiftool") << QByteArray("slow");
        QTest::newRow("ends at start") << fake_exiftool() << QByteArray("exit");
        QTest::newRow("ends on the first request") << fake_exiftool() << QByteArray("die");
    }
    void missing_exiftool_fails_at_once()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, mode);
        program_scope scope(program, mode);
        clear_captured();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < 3; ++i)
            QVERIFY(ost::exiftool::read_tags(QStringLiteral("/any/file%1.jpg").arg(i), false, false).empty());
        QVERIFY(!ost::exiftool::write_tags(QStringLiteral("/any/file.jpg"), {}));
        // Well below even one 60 s time-out: nothing waits for a dead process.
        QVERIFY(elapsed.elapsed() < 30000);
        QCOMPARE(count_containing(captured_warnings, QStringLiteral("Not writing: Process is not running.")), 1);
        if (mode == "slow")
            QCOMPARE(count_containing(captured_warnings, QStringLiteral("does not exist")), 1);
    }

    // Parsed answers are freed, and an answer past the cap ends the process:
    // what stays in memory is far below what went through the pipe. The next
    // request gets a fresh process.
    void answers_do_not_pile_up_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("answered");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The memory is not compared under a sanitizer's allocator.
        QTest::newRow("answers of 2 MB") << QByteArray("big") << 4 << true;
#else
        QTest::newRow("answers of 2 MB") << QByteArray("big") << 40 << true;
#endif
        QTest::newRow("flood without a marker") << QByteArray("flood") << 1 << false;
    }
    void answers_do_not_pile_up()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, requests);
        QFETCH(bool, answered);
        // One good answer per process.
        program_scope scope(fake_exiftool(), mode, 1);
        qputenv("FAKE_EXIFTOOL_VALUE_BYTES", QByteArray::number(2 * 1024 * 1024));
        QVERIFY(!ost::exiftool::read_tags(QStringLiteral("/any/warm-up.jpg"), false, false).empty());
        clear_captured();
        const qint64 before = resident_kib();
        for (int i = 0; i < requests; ++i) {
            const ost::exif_tag_map tags = ost::exiftool::read_tags(QStringLiteral("/any/%1.jpg").arg(i), false, false);
            QCOMPARE(tags.empty(), !answered);
        }
        const qint64 after = resident_kib();
        qInfo("Resident memory: %lld KiB before, %lld KiB after", before, after);
        qunsetenv("FAKE_EXIFTOOL_VALUE_BYTES");
        if (!answered) {
            QCOMPARE(count_containing(captured_warnings, QStringLiteral("Answer longer than")), 1);
            QCOMPARE(ost::exiftool::read_tags(QStringLiteral("/any/after.jpg"), false, false).at("Rating"),
                     QStringLiteral("3"));
        }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        Q_UNUSED(before);
        Q_UNUSED(after);
#else
        // 64 MB or more went through.
        QVERIFY2(after - before < 32 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(after - before)));
#endif
    }

    // Every read's response object is freed once the worker has let go of
    // it, whether it was answered, failed by a dying program or timed out;
    // otherwise each read of a batch would stay behind until shutdown.
    void finished_reads_free_their_responses_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("timeout_ms");
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << QByteArray("split") << 0 << 60000 << true;
        QTest::newRow("program dies") << QByteArray("die") << 1 << 60000 << false;
        // Long enough for a fresh program's first answer on a loaded machine.
        QTest::newRow("program hangs") << QByteArray("hang") << 1 << 2000 << false;
    }
    void finished_reads_free_their_responses()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, answers);
        QFETCH(int, timeout_ms);
        QFETCH(bool, answered);
        program_scope scope(fake_exiftool(), mode, answers);
        ost::exiftool_worker_init();
        // Responses are children of the worker thread object until freed.
        ost::exif_response* probe = ost::exiftool::start_task("/any/probe.jpg\n");
        QVERIFY(probe->wait(60000));
        auto* thread = qobject_cast<QThread*>(probe->parent());
        QVERIFY(thread);
        const int before = thread->children().size();
        ost::exiftool::request_timeout_ms = timeout_ms;
        // Each fresh fake program answers once before it misbehaves again.
        const int reads = answered ? 20 : 6;
        int failed = 0;
        int left_after_a_read = 0;
        response_tracker responses;
        for (int i = 0; i < reads; ++i) {
            ost::exiftool::retry_after_failure();
            if (!ost::exiftool::read_file_tags(QStringLiteral("/any/%1.jpg").arg(i), QEventLoop::AllEvents))
                ++failed;
            left_after_a_read = std::max(left_after_a_read, responses.alive());
        }
        ost::exiftool::request_timeout_ms = 60000;
        ost::exiftool::retry_after_failure();
        QCOMPARE(failed, answered ? 0 : reads / 2);
        // Each read made its response and freed it before it returned, also
        // when the program died or hung (a replaced process brings a new
        // worker thread). Under the address sanitizer the rows also show that
        // nothing is freed twice or used after.
        QCOMPARE(responses.made(), reads);
        QCOMPARE(left_after_a_read, 0);
        if (answered)
            QCOMPARE(thread->children().size(), before);
    }

    void wait_zero_and_time_out()
    {
        program_scope scope(fake_exiftool(), "slow");
        qputenv("FAKE_EXIFTOOL_DELAY_MS", "400");
        ost::exiftool_worker_init();
        ost::exif_response* response = ost::exiftool::start_task("/any/slow.jpg\n");
        QSignalSpy errors(response, &ost::exif_response::error);
        QVERIFY(!response->wait(0));
        QVERIFY(!response->wait(1));
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors.at(0).at(0).value<ost::exif_error>(), ost::exif_error_timeout);
        // The late answer still lands in its response.
        QTRY_VERIFY_WITH_TIMEOUT(response->is_ok(), slow_work_ms);
        QVERIFY(response->wait(0));
        QVERIFY(response->data().contains("-SourceFile=/any/slow.jpg"));
        qunsetenv("FAKE_EXIFTOOL_DELAY_MS");
    }

    // However the program ends, its ExifTool ends with it: ExifTool itself
    // keeps polling its closed standard input for ever.
    void exiftool_ends_with_the_program_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::newRow("killed") << QByteArray("kill");
        QTest::newRow("fatal message") << QByteArray("fatal");
        QTest::newRow("returns without shutdown") << QByteArray("exit");
    }
    void exiftool_ends_with_the_program()
    {
        QFETCH(QByteArray, ending);
        const QString file = path("child.jpg");
        QVERIFY(photo_fixture::make_photo(file, {{"Rating", "2"}}));
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bridge-child"), file, ending});
        QVERIFY(child.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, slow_work_ms);
        QCOMPARE(child.readLine(), QByteArray("answered\n"));

        const QList<exiftool_child> exiftools = stay_open_exiftools(child.processId());
        stray_process_guard guard;
        for (const exiftool_child& exiftool : exiftools)
            guard.processes.append(exiftool.process);
        QCOMPARE(exiftools.size(), 1);
        const process_identity exiftool = exiftools.first().process;
        QVERIFY(is_running(exiftool));

        if (ending == "kill")
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        else
            child.write("\n");
        QVERIFY(finish_unless_stuck(child));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(exiftool), slow_work_ms);
    }

    // Each start of ExifTool, also a replacement after a time-out or a start
    // after a shutdown, leaves one that keeps running and answering.
    void exiftool_keeps_running_after_a_restart_data()
    {
        QTest::addColumn<bool>("after_time_out");
        QTest::newRow("restart after a time-out") << true;
        QTest::newRow("start after a shutdown") << false;
    }
    void exiftool_keeps_running_after_a_restart()
    {
        QFETCH(bool, after_time_out);
        const QString file = path("restarted.jpg");
        QVERIFY(photo_fixture::make_photo(file, {{"Rating", "4"}}));
        const qint64 self = QCoreApplication::applicationPid();
        std::optional<program_scope> fake;
        if (after_time_out) {
            // Answers once, then stays silent; the real one replaces it.
            fake.emplace(fake_exiftool(), "hang", 1);
            QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("3"));
            ost::exiftool::request_timeout_ms = 1000;
            QVERIFY(ost::exiftool::read_tags(file, false, false).empty());
            ost::exiftool::request_timeout_ms = 60000;
            ost::set_exiftool_program_override(QString());
        } else {
            QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("4"));
            const QList<exiftool_child> before = stay_open_exiftools(self);
            QCOMPARE(before.size(), 1);
            ost::exiftool::shutdown();
            QVERIFY(!is_running(before.first().process));
        }

        QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("4"));
        const QList<exiftool_child> started = stay_open_exiftools(self);
        QCOMPARE(started.size(), 1);
        // The worker thread, under the kernel's 15-character name.
        QCOMPARE(started.first().thread_name, QByteArray("Exiftol IO Work"));
        QCOMPARE(ost::exiftool::read_tags(file, false, false)["Rating"], QStringLiteral("4"));
        QVERIFY(is_running(started.first().process));
        QCOMPARE(stay_open_exiftools(self).size(), 1);

        clear_captured();
        ost::exiftool::shutdown();
        QVERIFY(!is_running(started.first().process));
        QCOMPARE(count_containing(captured_infos, QStringLiteral("Worker shutdown: Ok")), 1);
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--bridge-child") == 0)
        return bridge_child(argc, argv);
    QCoreApplication app(argc, argv);
    tst_exiftool suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_exiftool.moc"
