// The thumbnail strip: adding, numbering, removing, ordering, dragging tiles
// and the relay of the last job's end.

// Local
#include "test_patience.h"
#include "metadata/exif_cache.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "thumbnails/image_resources.h"
#include "thumbnails/placeholder_preview.h"
#include "thumbnails/thumbnail_pool.h"

// Qt
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Builds count paths named img_0.gif up to img_{count-1}.gif, so gif_paths(1).first() is the same
// string as the first path of any longer call.
QStringList gif_paths(int count)
{
    QStringList paths;
    for (int number = 0; number < count; ++number)
        paths.append(QStringLiteral("/photos/img_%1.gif").arg(number));
    return paths;
}

// Reads each tile's own index() in display order, so a strip that renumbers correctly yields 0, 1,
// 2 and so on with no gaps or repeats.
QList<int> indices(const image_preview_list& strip)
{
    QList<int> numbers;
    for (const image_preview* tile : strip.previews())
        numbers.append(tile->index());
    return numbers;
}

// Collects each tile's file path in display order, which lets a test check the on-screen order
// tile by tile instead of trusting strip.paths().
QStringList order(const image_preview_list& strip)
{
    QStringList paths;
    for (const image_preview* tile : strip.previews())
        paths.append(tile->file_path());
    return paths;
}

// Mouse events go to the tile under the pointer, which passes them on to the
// strip as a real press, move and release would.
void send_mouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons,
                Qt::MouseButton button = Qt::LeftButton)
{
    // A move carries Qt::NoButton as its button while buttons still holds what is pressed, as Qt
    // reports a real drag; the global position is derived from the target so both coordinates
    // agree.
    QMouseEvent event(type, QPointF(local), target->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the tile and the strip have handled the event by the
    // time send_mouse returns.
    QApplication::sendEvent(target, &event);
}

bool wait_idle()
{
    // Both counters must reach zero; gives up after slow_work_ms and returns false, so callers can
    // wrap it in QVERIFY.
    return QTest::qWaitFor([] { return running_thumbnail_jobs.load() == 0 && busy_thumbnail_jobs() == 0; },
                           slow_work_ms);
}
}

class tst_thumbnails_strip : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test slot.
    void initTestCase() { init_image_resources(); }

    void cleanup()
    {
        // Waiting here keeps a job started by one test from ending inside the next test and
        // changing its counters or signals.
        QVERIFY(wait_idle());
        // Flushes deleteLater requests so tiles removed or cleared during the test are really
        // destroyed before the next one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void adding_numbers_and_skips_duplicates()
    {
        image_preview_list strip;
        strip.add_previews(gif_paths(10));
        // Adding a path that is already in the strip is ignored, so the count stays at 10 and the
        // numbering stays 0 to 9.
        strip.add_preview(gif_paths(1).first(), -1);
        QCOMPARE(strip.previews().size(), 10);
        QCOMPARE(indices(strip), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // A freshly added tile has no thumbnail yet, because its thumbnail is not made during
        // add_previews.
        QVERIFY(!strip.previews().first()->has_thumbnail());

        // Another spelling of the same file is another tile.
        strip.add_preview(QStringLiteral("/photos/IMG_0.gif"), -1);
        // The duplicate check compares paths exactly, so a path differing only in case counts as
        // new.
        QCOMPARE(strip.previews().size(), 11);
    }

    void removing_renumbers_and_cancels_only_that_job()
    {
        const QStringList paths = {QStringLiteral("/nowhere/a.jpg"), QStringLiteral("/nowhere/b.jpg"),
                                   QStringLiteral("/nowhere/c.jpg"), QStringLiteral("/nowhere/d.jpg"),
                                   QStringLiteral("/nowhere/e.jpg")};
        image_preview_list strip;
        strip.add_previews(paths);
        const QList<image_preview*> tiles = strip.previews();
        // Keeps the third tile's job record before the removal, so its cancelled flag can still be
        // read once the tile is gone.
        const auto third = tiles[2]->job_record();
        strip.remove_preview(paths[2]);
        // An unknown path changes nothing: the count stays 4 and the numbering stays 0 to 3.
        strip.remove_preview(QStringLiteral("/nowhere/unknown.jpg"));
        QCOMPARE(indices(strip), QList<int>({0, 1, 2, 3}));
        // The removed tile's job is cancelled; the loop below checks that the other four are not.
        QVERIFY(third->cancelled.load());
        QStringList expected = paths;
        expected.removeAt(2);
        QCOMPARE(strip.paths(), expected);

        // The jobs wait for metadata; marking every path, the removed one included, as having data
        // lets the remaining jobs go on and finish.
        for (const QString& path : paths)
            exif_cache::instance()->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
        for (image_preview* tile : strip.previews()) {
            QVERIFY(!tile->cancelled());
            QTRY_VERIFY_WITH_TIMEOUT(!tile->waiting(), slow_work_ms); // the missing files give null thumbnails
        }
    }

    void set_order_and_clear()
    {
        image_preview_list strip;
        const QStringList paths = gif_paths(4);
        strip.add_previews(paths);
        const QStringList reversed = {paths[3], paths[2], paths[1], paths[0]};
        // set_order moves the tiles but renumbers them, so indices still follow display position
        // rather than the tile's old place.
        strip.set_order(reversed);
        QCOMPARE(order(strip), reversed);
        QCOMPARE(indices(strip), QList<int>({0, 1, 2, 3}));

        strip.clear();
        QVERIFY(strip.previews().isEmpty());
        // A second clear on an empty strip is harmless, and re-adding the same paths works because
        // the cleared tiles no longer count as duplicates.
        strip.clear();
        strip.add_previews(paths);
        QCOMPARE(order(strip), paths);
    }

    void dragging_a_tile_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("reordered");
        // Rows give the horizontal distance from the press point and whether the first tile should
        // end up behind the second.
        QTest::newRow("past the centre of the next tile") << 200 << true;
        QTest::newRow("a few pixels, back into its slot") << 20 << false;
        // With distance 0 no move is sent, so the press and release alone must not start a drag.
        QTest::newRow("press and release only") << 0 << false;
    }

    void dragging_a_tile()
    {
        QFETCH(int, distance);
        QFETCH(bool, reordered);
        image_preview_list strip;
        // The strip gets a size and is shown so its tiles have real geometry for the mouse
        // positions to hit.
        strip.resize(1000, 165);
        const QStringList paths = gif_paths(3);
        strip.add_previews(paths);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QSignalSpy changed(&strip, &image_preview_list::preview_order_changed);

        image_preview* first = strip.previews().first();
        // The press point (90, 70) inside the first tile is converted to strip coordinates so
        // moves can be written as offsets along the strip; at() converts back because the events
        // go to the tile.
        const QPoint start = first->mapTo(&strip, QPoint(90, 70));
        auto at = [&](const QPoint& strip_point) { return first->mapFrom(&strip, strip_point); };
        send_mouse(first, QEvent::MouseButtonPress, at(start), Qt::LeftButton);
        // Moves in quarters of the distance: for 200 the offsets are 50, 100, 150 and 200.
        for (int step = 1; distance > 0 && step <= 4; ++step)
            send_mouse(first, QEvent::MouseMove, at(start + QPoint(distance * step / 4, 0)), Qt::LeftButton);
        if (distance > 0)
            QTRY_VERIFY(strip.findChild<placeholder_preview*>()->isVisible());
        send_mouse(first, QEvent::MouseButtonRelease, at(start + QPoint(distance, 0)), Qt::NoButton);

        // preview_order_changed fires only when the order actually changed, never for a drag that
        // ends in the same slot.
        QCOMPARE(changed.count(), reordered ? 1 : 0);
        const QStringList expected = reordered ? QStringList{paths[1], paths[0], paths[2]} : paths;
        QCOMPARE(order(strip), expected);
        QCOMPARE(indices(strip), QList<int>({0, 1, 2}));
        // The signal's first argument is the new path order.
        if (reordered)
            QCOMPARE(changed.at(0).at(0).value<QList<QString>>(), expected);
    }

    // Tiles and the placeholder of a dragged tile take the dark tile
    // background from the strip.
    void tiles_paint_the_tile_background()
    {
        image_preview_list strip;
        strip.resize(1000, 165);
        const QStringList paths = gif_paths(3);
        strip.add_previews(paths);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // Every tile, the strip behind the last tile, the placeholder and the lifted tile must all
        // show this grey at the sampled pixels.
        const QRgb tile_background = qRgb(47, 47, 47);
        for (image_preview* tile : strip.previews())
            QCOMPARE(tile->grab().toImage().pixel(3, 3), tile_background);
        QCOMPARE(strip.grab().toImage().pixel(900, 70), tile_background); // behind the last tile

        auto* placeholder = strip.findChild<placeholder_preview*>();
        image_preview* first = strip.previews().first();
        const QPoint start = first->mapTo(&strip, QPoint(90, 70));
        auto at = [&](const QPoint& strip_point) { return first->mapFrom(&strip, strip_point); };
        send_mouse(first, QEvent::MouseButtonPress, at(start), Qt::LeftButton);
        // A 50 px move is enough to lift the tile and show the placeholder.
        send_mouse(first, QEvent::MouseMove, at(start + QPoint(50, 0)), Qt::LeftButton);
        QTRY_VERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->grab().toImage().pixel(3, 3), tile_background);
        // The lifted tile keeps painting the same background while it is dragged.
        QCOMPARE(first->grab().toImage().pixel(3, 3), tile_background);
        // The release ends the drag so the strip is not left with a lifted tile when it is
        // destroyed.
        send_mouse(first, QEvent::MouseButtonRelease, at(start + QPoint(50, 0)), Qt::NoButton);
    }

    // Another button pressed and released while a tile is lifted changes
    // nothing: the drag goes on, later drags work, and a clear takes every tile.
    void second_button_during_a_drag()
    {
        image_preview_list strip;
        strip.resize(1000, 165);
        const QStringList paths = gif_paths(3);
        strip.add_previews(paths);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QSignalSpy changed(&strip, &image_preview_list::preview_order_changed);
        auto* placeholder = strip.findChild<placeholder_preview*>();

        image_preview* first = strip.previews().first();
        const QPoint start = first->mapTo(&strip, QPoint(90, 70));
        auto at = [&](const QPoint& strip_point) { return first->mapFrom(&strip, strip_point); };
        send_mouse(first, QEvent::MouseButtonPress, at(start), Qt::LeftButton);
        send_mouse(first, QEvent::MouseMove, at(start + QPoint(50, 0)), Qt::LeftButton);
        QTRY_VERIFY(placeholder->isVisible());
        // A right-button press while the left is still held: buttons holds both, and button names
        // the right one as the one that changed.
        send_mouse(first, QEvent::MouseButtonPress, at(start + QPoint(100, 0)), Qt::LeftButton | Qt::RightButton,
                   Qt::RightButton);
        // The right button is released while the left stays down, so the drag should simply go on.
        send_mouse(first, QEvent::MouseButtonRelease, at(start + QPoint(100, 0)), Qt::LeftButton, Qt::RightButton);
        // After the extra press and release the placeholder is still shown and no order change was
        // reported.
        QVERIFY(placeholder->isVisible());
        QVERIFY(changed.isEmpty());
        send_mouse(first, QEvent::MouseMove, at(start + QPoint(250, 0)), Qt::LeftButton);
        // Lets any queued events run before the release, as a real event loop would between a move
        // and a release.
        QCoreApplication::processEvents();
        send_mouse(first, QEvent::MouseButtonRelease, at(start + QPoint(250, 0)), Qt::NoButton);
        QVERIFY(!placeholder->isVisible());
        QCOMPARE(changed.count(), 1);
        // The 250 px drag ends with the first tile behind the second.
        QCOMPARE(order(strip), QStringList({paths[1], paths[0], paths[2]}));

        // A normal drag afterwards: the tile now first goes back behind the next.
        image_preview* now_first = strip.previews().first();
        // Lets pending events run so now_first's position reflects its new slot before mapTo is
        // used.
        QCoreApplication::processEvents();
        const QPoint again = now_first->mapTo(&strip, QPoint(90, 70));
        auto at_again = [&](const QPoint& strip_point) { return now_first->mapFrom(&strip, strip_point); };
        send_mouse(now_first, QEvent::MouseButtonPress, at_again(again), Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            // Offsets 62, 125, 187 and 250 px, with integer division; events are processed after
            // each step as in a real drag.
            send_mouse(now_first, QEvent::MouseMove, at_again(again + QPoint(250 * step / 4, 0)), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        send_mouse(now_first, QEvent::MouseButtonRelease, at_again(again + QPoint(250, 0)), Qt::NoButton);
        QCOMPARE(changed.count(), 2);
        // The second drag swaps the two tiles back, restoring the original order.
        QCOMPARE(order(strip), paths);
        QCOMPARE(indices(strip), QList<int>({0, 1, 2}));

        // QPointer turns null when its tile is destroyed, so after clear and the flush of deferred
        // deletes every entry must be null.
        QList<QPointer<image_preview>> tiles;
        for (image_preview* tile : strip.previews())
            tiles.append(tile);
        strip.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<image_preview>& tile : tiles)
            QVERIFY(tile.isNull());
        QVERIFY(strip.findChildren<image_preview*>().size() == 1); // the placeholder
        // clear also leaves the placeholder hidden, so no trace of the earlier drag remains.
        QVERIFY(!placeholder->isVisible());
    }

    // Two jobs ending together: the strip reports the end once.
    void last_job_end_is_relayed_once()
    {
        image_preview_list strip;
        QSignalSpy done(&strip, &image_preview_list::thumbnail_generation_done);
        const QStringList paths = {QStringLiteral("/nowhere/r1.png"), QStringLiteral("/nowhere/r2.png")};
        strip.add_previews(paths);
        // Both jobs wait for metadata, so both run at once.
        QTRY_COMPARE_WITH_TIMEOUT(running_thumbnail_jobs.load(), 2, slow_work_ms);
        // Releases both waiting jobs together, so they end at about the same time.
        for (const QString& path : paths)
            exif_cache::instance()->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
        QVERIFY(wait_idle());
        // Waits for the first report, then 100 ms more so that a second, late report would still
        // be counted.
        QTRY_VERIFY_WITH_TIMEOUT(done.count() >= 1, slow_work_ms);
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
        for (image_preview* tile : strip.previews())
            QVERIFY(!tile->waiting());
    }

    // The end of a job whose tile and strip are both gone goes nowhere.
    void strip_gone_while_jobs_run()
    {
        // Made on the heap so it can be deleted while its jobs are still running.
        auto* strip = new image_preview_list;
        strip->add_previews({QStringLiteral("/nowhere/g1.png"), QStringLiteral("/nowhere/g2.png")});
        // Waits until a job has really started, so the deletion below happens in the middle of
        // work.
        QTRY_VERIFY_WITH_TIMEOUT(running_thumbnail_jobs.load() > 0, slow_work_ms);
        strip->cancel_all();
        delete strip;
        // The jobs end after the strip is gone; the short wait gives any late notifications time
        // to arrive while the test is still running.
        QVERIFY(wait_idle());
        QTest::qWait(50);
    }
};

QTEST_MAIN(tst_thumbnails_strip)
#include "tst_thumbnails_strip.moc"
