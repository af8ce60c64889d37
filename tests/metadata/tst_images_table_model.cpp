// images_table_model: rows, ids and metadata loading through the real
// exiftool, changes that arrive while it loads (with a slow fake exiftool), an
// ExifTool that stops or hangs, and cancelling a load.

#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"
#include "slow_exiftool.h"

#include <ost/exiftool/exiftool.h>
#include <ost/exiftool/exiftool_program.h>

#include <QAbstractItemModelTester>
#include <QtTest>

#include <mutex>

namespace
{
// The worker thread logs too.
std::mutex captured_mutex;
// The main thread and the model's worker thread both append to these lists, so every reader and
// writer, tests included, holds captured_mutex.
QStringList captured_infos;
QStringList captured_warnings;
// Saved by initTestCase when capture_messages is installed, restored by cleanupTestCase. Every
// message is forwarded to it so the usual output still appears.
QtMessageHandler previous_handler = nullptr;

void capture_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtInfoMsg) {
        std::lock_guard<std::mutex> locker(captured_mutex);
        captured_infos << message;
    }
    if (type == QtWarningMsg) {
        std::lock_guard<std::mutex> locker(captured_mutex);
        captured_warnings << message;
    }
    previous_handler(type, context, message);
}

// Counts the captured warnings that contain text. The failing-ExifTool test uses it to count full
// time-outs.
int warnings_containing(const QString& text)
{
    std::lock_guard<std::mutex> locker(captured_mutex);
    return static_cast<int>(std::count_if(captured_warnings.begin(), captured_warnings.end(),
                                          [&](const QString& message) { return message.contains(text); }));
}

// Called before each measured load so warnings from earlier tests or rows are not counted.
void clear_warnings()
{
    std::lock_guard<std::mutex> locker(captured_mutex);
    captured_warnings.clear();
}

// Builds paths such as "/x/f0.jpg" and "/x/f1.jpg" for count 2. The files do not exist; only a
// fake ExifTool is ever asked about them.
QStringList fake_paths(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/%1/f%2.jpg").arg(folder).arg(i);
    return paths;
}

// Metadata a good earlier read left (the fake answers rating 3).
void store_earlier_metadata(const QString& path)
{
    // The cache is one instance shared by all models and tests, so what is stored here outlives
    // the model. set_tags takes ExifTool tag names: "Rating" is read back later under the key
    // "rating".
    auto cache = exif_cache::instance();
    cache->set_tags(path, {{QStringLiteral("Rating"), QStringLiteral("5")}});
    cache->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
}

// Reads the display text of column 0 in row order, so comparing the result with a list also checks
// the row order.
QStringList column_paths(const QAbstractItemModel& model)
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths << model.index(row, 0).data().toString();
    return paths;
}
}

class tst_images_table_model : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Filled in the order b.jpg, a.tif, c.png, so an equal column_paths shows rows keep insertion
    // order rather than being sorted.
    QStringList photos;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Installed before any model exists, so messages from the first load are captured.
        previous_handler = qInstallMessageHandler(capture_messages);
        for (const char* name : {"b.jpg", "a.tif", "c.png"})
            photos << path(QString::fromLatin1(name));
        QVERIFY(photo_fixture::make_image(photos[0], "JPEG"));
        QVERIFY(photo_fixture::make_image(photos[1], "TIFF"));
        QVERIFY(photo_fixture::make_image(photos[2], "PNG"));
        // Tags all three files in one ExifTool run, giving every test the same camera metadata.
        QVERIFY(photo_fixture::tag(photos, photo_fixture::camera_tags()));
    }

    void cleanupTestCase()
    {
        // Ends the shared ExifTool process once all tests are done.
        ost::exiftool::shutdown();
        qInstallMessageHandler(previous_handler);
    }

    void add_files_fills_cache()
    {
        images_table_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // add_files returns only after the metadata is loaded, so the cache can be checked right
        // away and loading() is already false.
        model.add_files(photos);
        QCOMPARE(column_paths(model), photos);
        QVERIFY(!model.loading());

        auto cache = exif_cache::instance();
        for (const QString& photo : photos) {
            const std::map<QString, QString> entry = cache->entry(photo);
            QCOMPARE(entry.at("fstop"), QStringLiteral("2.8"));
            QCOMPARE(entry.at("iso"), QStringLiteral("400"));
            QCOMPARE(entry.at("focal_length"), QStringLiteral("35.0"));
            QCOMPARE(entry.at("lens"), QStringLiteral("Test Lens 35mm F2.8"));
            QCOMPARE(entry.at("camera"), QStringLiteral("Test Camera X1"));
            QCOMPARE(entry.at("image_w"), QStringLiteral("64"));
            QCOMPARE(entry.at("image_h"), QStringLiteral("48"));
            QCOMPARE(entry.at("rating"), QStringLiteral("4"));
            QCOMPARE(entry.at("shutter_speed_fractional"), QStringLiteral("1/250"));
            // 1/250 in single precision is exactly 0.0040000001899898052215576171875. The cache
            // stores that float's full decimal expansion, not "0.004".
            QCOMPARE(entry.at("shutter_speed_decimal"), QStringLiteral("0.0040000001899898052215576171875"));
            QCOMPARE(entry.at("orientation"), QStringLiteral("Rotate 90 CW"));
            QCOMPARE(entry.at("user_comment"), QStringLiteral("Harbour at dawn"));
            QCOMPARE(entry.at("rec_year"), QStringLiteral("2024"));
            QCOMPARE(entry.at("rec_month"), QStringLiteral("05"));
            QCOMPARE(entry.at("rec_day"), QStringLiteral("06"));
            QCOMPARE(entry.at("rec_hour"), QStringLiteral("07"));
            QCOMPARE(entry.at("rec_minute"), QStringLiteral("08"));
            QCOMPARE(entry.at("rec_second"), QStringLiteral("09"));
            QCOMPARE(entry.at("has_data"), QStringLiteral("true"));
        }
    }

    void rows_ids_and_data()
    {
        images_table_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Ids are handed out 0, 1, 2 in call order.
        model.add_files({photos[0], photos[1], photos[0]});
        // One call that names a path twice lists it twice; the later id wins.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.file_id(photos[0]), 2);
        QCOMPARE(model.file_id(photos[1]), 1);
        // An unknown path also reads as 0, the same as the first real id, so 0 alone does not mark
        // an unknown file.
        QCOMPARE(model.file_id(path("unknown.jpg")), 0);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.index(1, 0).data().toString(), photos[1]);
        QVERIFY(!model.index(1, 1).data().isValid());
        // Qt::UserRole gives the row's file id in both columns. Column 1 has no display value and
        // column 0 no decoration.
        QCOMPARE(model.index(1, 0).data(Qt::UserRole).toInt(), 1);
        QCOMPARE(model.index(1, 1).data(Qt::UserRole).toInt(), 1);
        QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.file(1), photos[1]);
        QCOMPARE(model.files(), (QStringList{photos[0], photos[1], photos[0]}));
    }

    void adding_again_adds_and_logs_nothing()
    {
        images_table_model model;
        model.add_files(photos);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        {
            std::lock_guard<std::mutex> locker(captured_mutex);
            captured_infos.clear();
        }
        // Paths already listed are skipped as a whole, unlike a path named twice in one call.
        // Neither this call nor the empty one inserts a row or logs an info line.
        model.add_files(photos);
        model.add_files({});
        QCOMPARE(model.rowCount(), photos.size());
        QCOMPARE(inserted.count(), 0);
        std::lock_guard<std::mutex> locker(captured_mutex);
        QVERIFY(captured_infos.isEmpty());
    }

    void ids_go_on_after_clear_and_remove()
    {
        images_table_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.add_files(photos);
        QCOMPARE(model.file_id(photos[0]), 0);
        model.set_user_order({2, 1, 0});
        // clear empties the rows, the user order and the path-to-id mapping. The cached metadata
        // survives it.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.user_order().isEmpty());
        QCOMPARE(model.file_id(photos[2]), 0);
        QCOMPARE(exif_cache::instance()->value(photos[2], "has_data"), QStringLiteral("true"));

        model.add_files({photos[2]});
        // Ids keep counting after clear: the first batch used 0 to 2, so photos[2] now gets 3 and
        // photos[0] gets 4.
        QCOMPARE(model.file_id(photos[2]), 3);
        model.add_files({photos[0]});
        model.set_user_order({4, 3});
        // remove_file drops the row but, unlike clear, keeps the path's id and leaves the user
        // order untouched, still naming the removed id 3.
        model.remove_file(photos[2]);
        QCOMPARE(column_paths(model), QStringList{photos[0]});
        QCOMPARE(model.file_id(photos[2]), 3);
        QCOMPARE(model.user_order(), (QList<int>{4, 3}));

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Removing a path that was never listed emits neither rowsRemoved nor modelReset.
        model.remove_file(path("never listed.jpg"));
        QCOMPARE(removed.count() + reset.count(), 0);
    }

    void unreadable_files_still_get_rows()
    {
        const QString text_file = path("notes.jpg");
        QFile file(text_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        const QString missing = path("gone.jpg");

        images_table_model model;
        // A non-image with a .jpg name and a missing file both still get rows and has_data "true".
        model.add_files({text_file, missing});
        QCOMPARE(model.rowCount(), 2);
        auto cache = exif_cache::instance();
        QCOMPARE(cache->value(text_file, "has_data"), QStringLiteral("true"));
        QCOMPARE(cache->value(text_file, "fstop"), QString());
        // With no EXIF date, a readable file's rec_year falls back to the year of its modification
        // time. The missing file has none.
        QCOMPARE(cache->value(text_file, "rec_year"),
                 QString::number(QFileInfo(text_file).lastModified().date().year()));
        QCOMPARE(cache->value(missing, "has_data"), QStringLiteral("true"));
        QCOMPARE(cache->value(missing, "rec_year"), QString());
    }

    void long_user_comment_is_kept_cut()
    {
        const QString photo = path("long comment.jpg");
        const QString text_file = path("long comment.txt");
        QVERIFY(photo_fixture::make_image(photo, "JPEG"));
        QString comment;
        // Each item is 7 characters ("000000,"), so the loop stops at 14286 items, 100002
        // characters.
        for (int i = 0; comment.size() < 100000; ++i)
            comment += QStringLiteral("%1,").arg(i, 6, 10, QLatin1Char('0'));
        QFile text(text_file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(comment.toUtf8());
        text.close();
        photo_fixture::run_exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                     QStringLiteral("-XMP-exif:UserComment<=") + text_file, photo});
        // ExifTool reads the full comment back, so any cut seen later is made by the cache.
        QCOMPARE(
            photo_fixture::run_exiftool({QStringLiteral("-b"), QStringLiteral("-XMP-exif:UserComment"), photo}).size(),
            comment.size());

        images_table_model model;
        model.add_files({photo});
        // The cache keeps only the first max_value_length characters, and the file is still marked
        // has_data.
        QCOMPARE(exif_cache::instance()->value(photo, "user_comment"), comment.left(exif_cache::max_value_length));
        QCOMPARE(exif_cache::instance()->value(photo, "has_data"), QStringLiteral("true"));
    }

    // ExifTool prints the value as the file holds it, byte-order mark and all.
    void value_keeps_its_leading_byte_order_mark()
    {
        const QString photo = path("marked model.jpg");
        const QString text_file = path("marked model.txt");
        // These three octal bytes are the UTF-8 encoding of U+FEFF. The cache keeps it as the
        // first character of the camera value instead of stripping it.
        const QByteArray model_bytes = "\357\273\277Cam";
        QVERIFY(photo_fixture::make_image(photo, "JPEG"));
        QFile text(text_file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(model_bytes);
        text.close();
        photo_fixture::run_exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                     QStringLiteral("-Model<=") + text_file, photo});
        QCOMPARE(photo_fixture::run_exiftool({QStringLiteral("-b"), QStringLiteral("-Model"), photo}), model_bytes);

        images_table_model model;
        model.add_files({photo});
        QCOMPARE(exif_cache::instance()->value(photo, "camera"), QStringLiteral("\uFEFFCam"));
    }

    void changes_during_loading_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("clear") << "clear" << QStringList();
        QTest::newRow("remove") << "remove" << QStringList{"/slow/a.jpg", "/slow/c.jpg"};
        QTest::newRow("add") << "add" << QStringList{"/slow/a.jpg", "/slow/b.jpg", "/slow/c.jpg", "/slow/d.jpg"};
        QTest::newRow("clear then add") << "clear then add" << QStringList{"/slow/d.jpg"};
    }
    void changes_during_loading()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        slow_exiftool fake;
        images_table_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        bool was_loading = false;
        // The timer fires while add_files is still loading, which was_loading proves. So add_files
        // runs an event loop while it waits, and model changes can arrive mid-load.
        QTimer::singleShot(100, &model, [&] {
            was_loading = model.loading();
            if (change.startsWith("clear"))
                model.clear();
            if (change == "remove")
                model.remove_file("/slow/b.jpg");
            if (change.endsWith("add"))
                model.add_files({"/slow/d.jpg"});
        });
        model.add_files({"/slow/a.jpg", "/slow/b.jpg", "/slow/c.jpg"});
        QVERIFY(was_loading);
        QVERIFY(!model.loading());
        QCOMPARE(column_paths(model), expected);
        // c.jpg's metadata is still cached in every row, even when clear or remove dropped its row
        // during the load.
        QCOMPARE(exif_cache::instance()->value("/slow/c.jpg", "rating"), QStringLiteral("3"));
    }

    // The files a failing ExifTool did not answer keep their earlier metadata
    // (the last file has none and gets the unreadable-file values), the report
    // tells why, and one full time-out at most is waited out. The next batch
    // starts a fresh process.
    void failing_exiftool_during_loading_data()
    {
        QTest::addColumn<QByteArray>("mode");
        // How many files each fake process answers before it fails in the given way.
        QTest::addColumn<int>("answers"); // per process
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("answered");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("full_timeouts");
        // Rows that need no time-out get a long one.
        QTest::addColumn<int>("timeout_ms");
        const int stopped = static_cast<int>(ost::exiftool_failure::stopped);
        // With 2 answers: the first process reads f0 and f1, then hangs on f2 for one full
        // time-out. A fresh process then reads f3 and f4.
        QTest::newRow("hangs, fresh process answers")
            << QByteArray("hang") << 2 << 5 << QList<int>{0, 1, 3, 4} << stopped << 1 << 2000;
        // With 1 answer: f0 is read, f1 hangs out the full 2000 ms, and a fresh process reads f2
        // then fails on f3 without a second full wait. f3 keeps its earlier 5; f4, the last file,
        // has no metadata.
        QTest::newRow("hangs, fresh process hangs too")
            << QByteArray("hang") << 1 << 5 << QList<int>{0, 2} << stopped << 1 << 2000;
        QTest::newRow("answers under a wrong id")
            << QByteArray("wrong_id") << 1 << 4 << QList<int>{0, 2} << stopped << 1 << 2000;
        // A process that dies causes no time-out wait. The 30000 ms limit would make any wait show
        // as a warning.
        QTest::newRow("dies, fresh process answers")
            << QByteArray("die") << 2 << 5 << QList<int>{0, 1, 3, 4} << stopped << 0 << 30000;
        QTest::newRow("dies, fresh process dies too")
            << QByteArray("die") << 1 << 4 << QList<int>{0, 2} << stopped << 0 << 30000;
        QTest::newRow("floods without a marker")
            << QByteArray("flood") << 1 << 3 << QList<int>{0, 2} << stopped << 0 << 30000;
        // An empty mode points at a program that does not exist, so no file is answered and the
        // failure is not_started.
        QTest::newRow("missing program") << QByteArray() << 0 << 3 << QList<int>{}
                                         << static_cast<int>(ost::exiftool_failure::not_started) << 0 << 30000;
    }
    void failing_exiftool_during_loading()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, answers);
        QFETCH(int, count);
        QFETCH(QList<int>, answered);
        QFETCH(int, failure);
        QFETCH(int, full_timeouts);
        QFETCH(int, timeout_ms);
        // Each row uses its own folder so cache entries from earlier rows cannot match. Only
        // spaces are replaced; commas stay.
        const QString folder = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        fake_exiftool_scope fake(mode, answers, timeout_ms,
                                 mode.isEmpty() ? path(QStringLiteral("no-such-exiftool")) : fake_exiftool());
        const QStringList files = fake_paths(folder, count);
        for (int i = 0; i < count - 1; ++i)
            store_earlier_metadata(files[i]);
        clear_warnings();

        images_table_model model;
        model.add_files(files);
        QCOMPARE(column_paths(model), files);
        auto cache = exif_cache::instance();
        for (int i = 0; i < count; ++i) {
            // An answered file reads the fake's 3. An unanswered one keeps the stored 5, except
            // the last file, which had nothing stored and reads empty.
            const QString expected = answered.contains(i) ? "3" : i < count - 1 ? "5" : "";
            QCOMPARE(cache->value(files[i], "rating"), expected);
            QCOMPARE(cache->value(files[i], "has_data"), QStringLiteral("true"));
        }
        const images_table_model::load_report report = model.take_load_report();
        QCOMPARE(report.files_read, count);
        QCOMPARE(report.files_without_metadata, count - answered.size());
        QCOMPARE(static_cast<int>(report.failure), failure);
        // Only warnings naming this row's exact time-out count, so each row's expected full waits
        // are measured alone.
        QCOMPARE(warnings_containing(QStringLiteral("did not answer within %1 ms;").arg(timeout_ms)), full_timeouts);
        // take_load_report resets the report, so a second call reports no files without metadata.
        QCOMPARE(model.take_load_report().files_without_metadata, 0);

        // A bridge that stayed failed tries a fresh process for the next batch.
        if (mode.isEmpty() || answered.contains(count - 1))
            return;
        const QString next = QStringLiteral("/%1/next.jpg").arg(folder);
        model.add_files({next});
        QCOMPARE(cache->value(next, "rating"), QStringLiteral("3"));
        QCOMPARE(model.take_load_report().files_without_metadata, 0);
    }

    // A cancel ends the loading at the next file; an answer in flight is
    // awaited, a stuck ExifTool is ended (the time-out here is the full
    // minute) and the next request gets a fresh process. Additions queued
    // before the cancel are dropped, later ones and a deferred clear run. The
    // report and the log tell the files read from those never read.
    void cancel_loading_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QList<int>>("answered");
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("skipped");
        QTest::newRow("answering exiftool")
            << QByteArray("slow") << QString() << QList<int>{0, 1} << QList<int>{0, 1, 2, 3} << 2 << 2;
        QTest::newRow("stuck exiftool") << QByteArray("hang") << QString() << QList<int>{0} << QList<int>{0, 1, 2, 3}
                                        << 1 << 3;
        QTest::newRow("stuck, then clear and add")
            << QByteArray("hang") << QString("clear, add") << QList<int>{0} << QList<int>{5} << 2 << 3;
    }
    void cancel_loading()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, then);
        QFETCH(QList<int>, answered);
        QFETCH(QList<int>, listed);
        QFETCH(int, read);
        QFETCH(int, skipped);
        // The "cancel_" prefix keeps these paths apart from the failing-ExifTool rows.
        const QString folder =
            QStringLiteral("cancel_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        fake_exiftool_scope fake(mode, 1);
        // Delays each fake answer by 400 ms for the rest of this test's load. It is unset right
        // after add_files returns.
        qputenv("FAKE_EXIFTOOL_DELAY_MS", "400");
        const QStringList files = fake_paths(folder, 6);
        clear_warnings();
        {
            std::lock_guard<std::mutex> locker(captured_mutex);
            captured_infos.clear();
        }

        images_table_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A cancel when nothing is loading must change nothing; the model tester would report any
        // stray signal.
        model.cancel_loading(); // not loading: nothing to end
        // Once the first file is read, the request for the second is in flight
        // well before its answer (400 ms late, or never).
        QTimer poll;
        // Polls every 10 ms until files[0] has been read. Then, 100 ms later, with the request for
        // files[1] in flight, it adds files[4] before cancelling, so that addition is dropped.
        poll.callOnTimeout([&] {
            if (exif_cache::instance()->value(files[0], "has_data").isEmpty())
                return;
            poll.stop();
            QTimer::singleShot(100, &model, [&] {
                model.add_files({files[4]});
                model.cancel_loading();
                if (!then.isEmpty()) {
                    // The clear and the added files[5] come after the cancel, so both still run.
                    // Only files[5] ends up listed and read, which makes read 2 in that row.
                    model.clear();
                    model.add_files({files[5]});
                }
            });
        });
        poll.start(10);
        model.add_files(files.mid(0, 4));
        qunsetenv("FAKE_EXIFTOOL_DELAY_MS");
        QVERIFY(!model.loading());

        QStringList expected;
        for (int i : listed)
            expected << files[i];
        QCOMPARE(column_paths(model), expected);
        auto cache = exif_cache::instance();
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(cache->value(files[i], "rating"), answered.contains(i) ? QStringLiteral("3") : QString());
            // Every file of the first four is marked has_data, including those skipped by the
            // cancel. Only the answered ones have a rating.
            QCOMPARE(cache->value(files[i], "has_data"), QStringLiteral("true"));
        }
        // files[4] was queued before the cancel and dropped, so it was never read.
        QCOMPARE(cache->value(files[4], "has_data"), QString());
        const images_table_model::load_report report = model.take_load_report();
        // Files skipped by a cancel count as skipped, not as files without metadata.
        QCOMPARE(report.files_without_metadata, 0);
        QCOMPARE(report.files_read, read);
        QCOMPARE(report.files_skipped, skipped);
        // The rate counts the files read only.
        const QRegularExpression loaded(
            QStringLiteral("^Loaded EXIF information of %1 of 4 files in ([0-9.]+) seconds \\(avg: ([0-9.]+)/sec\\); "
                           "%2 skipped because the loading was cancelled$")
                .arg(answered.size())
                .arg(4 - answered.size()));
        QStringList infos;
        {
            std::lock_guard<std::mutex> locker(captured_mutex);
            infos = captured_infos;
        }
        const QStringList lines = infos.filter(loaded);
        QVERIFY2(lines.size() == 1, qPrintable(infos.join('\n')));
        const QRegularExpressionMatch match = loaded.match(lines.first());
        const double seconds = match.captured(1).toDouble();
        QVERIFY(seconds > 0);
        // The average times the seconds must equal the number of files answered. In the answering
        // row, 2 files in 0.5 s must report 4/sec.
        QVERIFY(qAbs(match.captured(2).toDouble() * seconds - answered.size()) < 0.01);
        // Cancelling ends a stuck process without waiting out its time-out, so no time-out warning
        // appears.
        QCOMPARE(warnings_containing(QStringLiteral("did not answer within")), 0);
        // After a stuck process is ended, the next request goes to a fresh process that answers
        // rating 3: either files[5] or a direct read.
        if (mode == "hang") {
            if (listed == QList<int>{5})
                QCOMPARE(cache->value(files[5], "rating"), QStringLiteral("3"));
            else
                QCOMPARE(ost::exiftool::read_tags("/cancel/after.jpg", false, false).at("Rating"), QStringLiteral("3"));
        }
    }

    void model_deleted_during_loading()
    {
        slow_exiftool fake;
        auto* parent = new QObject;
        QPointer<images_table_model> model = new images_table_model(parent);
        // Deletes the parent, and with it the model, while add_files is still waiting on the slow
        // fake.
        QTimer::singleShot(100, [&] { delete parent; });
        model->add_files({"/slow/x.jpg", "/slow/y.jpg", "/slow/z.jpg"});
        // add_files returns even though its model was deleted during the call, and the QPointer is
        // then null.
        QVERIFY(model.isNull());
        // The bridge is still usable afterwards.
        QCOMPARE(ost::exiftool::read_tags("/slow/after.jpg", false, false).at("SourceFile"),
                 QStringLiteral("/slow/after.jpg"));
    }
};

// Runs the tests with a QCoreApplication, without a GUI, so the timers and event loops above can
// run.
QTEST_GUILESS_MAIN(tst_images_table_model)
#include "tst_images_table_model.moc"
