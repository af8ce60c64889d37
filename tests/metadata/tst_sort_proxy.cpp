// sort_images_set_proxy_model: the seven orders over an image list whose
// metadata is set in exif_cache by the test.

#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"
#include "metadata/sort_images_set_proxy_model.h"

#include <ost/exiftool/exiftool.h>

#include <QAbstractItemModelTester>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{
// One file: "path|rating|YYYY:MM:DD HH:MM:SS" (rating and date may be empty).
void store(const QString& spec)
{
    // Missing fields read as empty through value(); parts[0] always exists because split returns
    // at least one part.
    const QStringList parts = spec.split(QLatin1Char('|'));
    auto cache = exif_cache::instance();
    const QString& path = parts[0];
    cache->set_tags(
        path, parts.value(1).isEmpty() ? ost::exif_tag_map() : ost::exif_tag_map{{QStringLiteral("Rating"), parts[1]}});
    // These paths do not exist, so an empty date has no file time to fall back on and the date
    // fields stay empty.
    cache->set_recording_date(path, parts.value(2));
}

// The worker thread's messages pass through here under a lock that each row
// takes once the bridge has ended: ThreadSanitizer does not see Qt's wait for
// a thread, so it would not see that those messages came before the row ended.
std::mutex message_mutex;
// Filled in initTestCase with the handler it replaces; forward_message passes every message on to
// it.
QtMessageHandler previous_handler = nullptr;

void forward_message(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::lock_guard<std::mutex> locker(message_mutex);
    previous_handler(type, context, message);
}

// Reads column 0 of each row in view order; that text is the full path, as the expected lists
// show.
QStringList proxy_paths(const QAbstractItemModel& model)
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths << model.index(row, 0).data().toString();
    return paths;
}
}

class tst_sort_proxy : public QObject
{
    Q_OBJECT

private slots:
    // The handler is swapped for the whole test run and put back at the end.
    void initTestCase() { previous_handler = qInstallMessageHandler(forward_message); }
    void cleanupTestCase() { qInstallMessageHandler(previous_handler); }

    // ExifTool's "File not found" on stderr may come after its answer: the
    // bridge is ended, and its thread waited for, before the row's data goes.
    void cleanup()
    {
        ost::exiftool::shutdown();
        // Taking the lock and releasing it at once waits for any message the ended thread is still
        // passing on.
        const std::lock_guard<std::mutex> after_last_message(message_mutex);
    }

    // Orders: 0 and 1 by file name with ties broken by full path, 2 and 3 by recording date, 4 and
    // 5 by rating, and 6 by a user list of row ids; any other value sorts full paths.
    void orders_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("user_order");
        QTest::addColumn<QStringList>("expected");

        // c10.jpg has no rating, and /p/one/a.jpg and /p/two/a.jpg share a name, so their order
        // comes from the path.
        const QStringList names = {"/p/one/b.jpg|1|2021:01:01 10:00:00", "/p/one/a.jpg|3|2020:06:01 10:00:00",
                                   "/p/two/a.jpg|2|2022:01:01 10:00:00", "/p/one/c10.jpg||2019:01:01 10:00:00"};
        QTest::newRow("0 names ascending, same name by path")
            << names << 0 << QList<int>()
            << QStringList{"/p/one/a.jpg", "/p/two/a.jpg", "/p/one/b.jpg", "/p/one/c10.jpg"};
        QTest::newRow("1 names descending, same name by path descending")
            << names << 1 << QList<int>()
            << QStringList{"/p/one/c10.jpg", "/p/one/b.jpg", "/p/two/a.jpg", "/p/one/a.jpg"};
        QTest::newRow("2 date increasing")
            << names << 2 << QList<int>()
            << QStringList{"/p/one/c10.jpg", "/p/one/a.jpg", "/p/one/b.jpg", "/p/two/a.jpg"};
        QTest::newRow("3 date decreasing")
            << names << 3 << QList<int>()
            << QStringList{"/p/two/a.jpg", "/p/one/b.jpg", "/p/one/a.jpg", "/p/one/c10.jpg"};
        // A missing rating counts as 0, giving ratings 3, 2, 1, 0.
        QTest::newRow("4 stars decreasing, missing rating is 0")
            << names << 4 << QList<int>()
            << QStringList{"/p/one/a.jpg", "/p/two/a.jpg", "/p/one/b.jpg", "/p/one/c10.jpg"};
        QTest::newRow("5 stars increasing")
            << names << 5 << QList<int>()
            << QStringList{"/p/one/c10.jpg", "/p/one/b.jpg", "/p/two/a.jpg", "/p/one/a.jpg"};

        // All three files share date and rating, so every order from 2 to 5 falls back to name
        // ascending, in the decreasing orders too.
        const QStringList same_second = {"/q/d.jpg|2|2020:01:01 12:00:00", "/q/b.jpg|2|2020:01:01 12:00:00",
                                         "/q/c.jpg|2|2020:01:01 12:00:00"};
        const QStringList by_name = {"/q/b.jpg", "/q/c.jpg", "/q/d.jpg"};
        QTest::newRow("2 ties by name") << same_second << 2 << QList<int>() << by_name;
        QTest::newRow("3 ties by name ascending") << same_second << 3 << QList<int>() << by_name;
        QTest::newRow("4 ties by name") << same_second << 4 << QList<int>() << by_name;
        QTest::newRow("5 ties by name") << same_second << 5 << QList<int>() << by_name;

        // Berlin skips 02:00 to 03:00 on 2021-03-28 and repeats it on 2021-10-31.
        const QStringList spring = {"/g/gap.jpg||2021:03:28 02:30:00", "/g/old.jpg||1900:01:01 00:00:00",
                                    "/g/after.jpg||2021:03:28 03:00:01", "/g/before.jpg||2021:03:28 01:59:59"};
        // 02:30 on that day does not exist locally, yet it sorts between 01:59:59 and 03:00:01;
        // the 1900 date sorts first.
        const QStringList spring_order = {"/g/old.jpg", "/g/before.jpg", "/g/gap.jpg", "/g/after.jpg"};
        QTest::newRow("2 skipped summer-time hour") << spring << 2 << QList<int>() << spring_order;
        QTest::newRow("3 skipped summer-time hour")
            << spring << 3 << QList<int>() << QStringList{spring_order.rbegin(), spring_order.rend()};
        const QStringList autumn = {"/h/late.jpg||2021:10:31 02:50:00", "/h/after.jpg||2021:10:31 03:10:00",
                                    "/h/early.jpg||2021:10:31 02:10:00", "/h/before.jpg||2021:10:31 01:50:00",
                                    "/h/same.jpg||2021:10:31 02:10:00"};
        // 02:10 and 02:50 fall in the repeated hour but sort by their written time; early and same
        // tie at 02:10 and go by name.
        const QStringList autumn_order = {"/h/before.jpg", "/h/early.jpg", "/h/same.jpg", "/h/late.jpg",
                                          "/h/after.jpg"};
        QTest::newRow("2 repeated autumn hour") << autumn << 2 << QList<int>() << autumn_order;
        // Descending keeps the name tie ascending, so early still comes before same.
        QTest::newRow("3 repeated autumn hour")
            << autumn << 3 << QList<int>()
            << QStringList{"/h/after.jpg", "/h/late.jpg", "/h/early.jpg", "/h/same.jpg", "/h/before.jpg"};

        // Ids follow the order of loading: /u/a 0, /u/b 1, /u/c 2, /u/d 3.
        const QStringList user = {"/u/a.jpg|1|", "/u/b.jpg|1|", "/u/c.jpg|1|", "/u/d.jpg|1|"};
        // Ids 2, 0, 3, 1 give c, a, d, b.
        QTest::newRow("6 user order") << user << 6 << QList<int>{2, 0, 3, 1}
                                      << QStringList{"/u/c.jpg", "/u/a.jpg", "/u/d.jpg", "/u/b.jpg"};
        // 99 matches no row and is skipped. Ids 1 and 2 are left out and come first as b and c,
        // then 3 and 0 follow as d and a.
        QTest::newRow("6 ids not arranged come first in loading order")
            << user << 6 << QList<int>{3, 99, 0} << QStringList{"/u/b.jpg", "/u/c.jpg", "/u/d.jpg", "/u/a.jpg"};
        // With order 7, /z/a/z.jpg comes first even though its name z sorts after a.
        QTest::newRow("outside 0 to 6 sorts full paths") << QStringList{"/z/b/a.jpg|1|", "/z/a/z.jpg|1|"} << 7
                                                         << QList<int>() << QStringList{"/z/a/z.jpg", "/z/b/a.jpg"};
    }
    void orders()
    {
        QFETCH(QStringList, files);
        QFETCH(int, order);
        QFETCH(QList<int>, user_order);
        QFETCH(QStringList, expected);

        // QAbstractItemModelTester checks both models through loading and sorting, and fails the
        // row on any broken model rule.
        images_table_model model;
        sort_images_set_proxy_model proxy(&model);
        QAbstractItemModelTester source_tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxy_tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList paths;
        for (const QString& spec : files)
            paths << spec.section(QLatin1Char('|'), 0, 0);
        // Rows go in before their metadata; the sort reads the cache only when set_sort_order
        // runs, so the later store calls still count.
        model.add_files(paths);
        // The files do not exist: the test sets the metadata the sort reads.
        for (const QString& spec : files)
            store(spec);
        model.set_user_order(user_order);

        QSignalSpy changed(&proxy, &sort_images_set_proxy_model::sort_order_changed);
        proxy.set_sort_order(order);
        // Exactly one sort_order_changed per call.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(proxy_paths(proxy), expected);
        // For order 6, current_order returns the list given; for the others it returns one id per
        // row.
        if (order == 6)
            QCOMPARE(proxy.current_order(order), user_order);
        else
            QCOMPARE(proxy.current_order(order).size(), files.size());
    }

    // Setting the order already in force sorts again and emits the signal again.
    void same_order_again_still_sorts_and_signals()
    {
        images_table_model model;
        sort_images_set_proxy_model proxy(&model);
        model.add_files({"/r/b.jpg", "/r/a.jpg"});
        store("/r/b.jpg|1|");
        store("/r/a.jpg|1|");
        proxy.set_sort_order(0);
        QCOMPARE(proxy_paths(proxy), (QStringList{"/r/a.jpg", "/r/b.jpg"}));
        QSignalSpy changed(&proxy, &sort_images_set_proxy_model::sort_order_changed);
        proxy.set_sort_order(0);
        QCOMPARE(changed.count(), 1);
    }

    void rows_added_later_take_their_place()
    {
        images_table_model model;
        sort_images_set_proxy_model proxy(&model);
        QAbstractItemModelTester proxy_tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.add_files({"/s/c.jpg", "/s/a.jpg"});
        // Order 1 is name descending; b, added afterwards, is placed between c and a without
        // another set_sort_order.
        proxy.set_sort_order(1);
        model.add_files({"/s/b.jpg"});
        QCOMPARE(proxy_paths(proxy), (QStringList{"/s/c.jpg", "/s/b.jpg", "/s/a.jpg"}));
        // current_order lists ids in view order: c is 0, b is 2 and a is 1, following the order of
        // loading.
        QCOMPARE(proxy.current_order(1), (QList<int>{0, 2, 1}));
        // Removing a file and clearing the model both reach the proxy.
        model.remove_file("/s/b.jpg");
        QCOMPARE(proxy_paths(proxy), (QStringList{"/s/c.jpg", "/s/a.jpg"}));
        model.clear();
        QCOMPARE(proxy.rowCount(), 0);
    }
};

int main(int argc, char** argv)
{
    // Name order and local date-times depend on the machine otherwise.
    setenv("LC_ALL", "C.UTF-8", 1);
    // tzset after setenv so the C library uses Berlin time before QCoreApplication starts.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QCoreApplication app(argc, argv);
    tst_sort_proxy test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sort_proxy.moc"
