// The strip's tile layout places its items where a QHBoxLayout would, and a
// pass sets the geometry only of the items whose place changed.

#include "thumbnails/tile_row_layout.h"

#include <QtTest>

namespace
{
// Counts the moves a widget receives.
class counted_widget : public QWidget
{
public:
    // The fixed size stops either layout from stretching the widget, so only positions can differ
    // between them.
    counted_widget(int width, int height) { setFixedSize(width, height); }
    // Counts moveEvent calls; the test reads and resets it with std::exchange.
    int moves = 0;

protected:
    void moveEvent(QMoveEvent*) override { ++moves; }
};

struct row
{
    QWidget host;
    QHBoxLayout* layout = nullptr;
    QList<counted_widget*> widgets;

    // The host takes the layout; zero spacing and margins make each x the plain sum of the widths
    // before it.
    row(QHBoxLayout* made, const QList<int>& widths, int host_width)
    {
        layout = made;
        host.setLayout(layout);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int width : widths) {
            auto* widget = new counted_widget(width, 144);
            widgets.append(widget);
            layout->addWidget(widget);
        }
        // The trailing stretch takes the leftover width so the tiles stay packed at the left in a
        // wide host.
        layout->addStretch(1);
        host.setFixedHeight(144);
        host.resize(host_width, 144);
        host.show();
        // activate applies the geometry now instead of waiting for a posted layout request.
        layout->activate();
    }
    QList<QRect> geometries() const
    {
        QList<QRect> result;
        for (const QWidget* widget : widgets)
            result.append(widget->isVisible() ? widget->geometry() : QRect());
        return result;
    }
};
}

class tst_tile_row_layout : public QObject
{
    Q_OBJECT

private slots:
    void places_like_a_box_layout_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("host_width");
        QTest::addColumn<int>("hidden"); // index of a widget hidden after the show, or -1
        QTest::addColumn<int>("taken"); // index of a widget taken out of the layout, or -1
        QTest::addColumn<int>("inserted_at"); // where a 15 px marker goes, or -1
        QTest::newRow("tiles in a wide host") << QList<int>{193, 193, 193} << 1200 << -1 << -1 << -1;
        // Seven tiles of 193 px are 1351 px, far more than the 500 px host.
        QTest::newRow("tiles wider than the host")
            << QList<int>{193, 193, 193, 193, 193, 193, 193} << 500 << -1 << -1 << -1;
        QTest::newRow("marker between tiles") << QList<int>{193, 193, 193, 193} << 1200 << -1 << -1 << 2;
        QTest::newRow("marker first") << QList<int>{193, 193} << 300 << -1 << -1 << 0;
        QTest::newRow("a hidden tile leaves no gap") << QList<int>{193, 193, 193} << 1200 << 1 << -1 << -1;
        QTest::newRow("a tile taken out") << QList<int>{193, 193, 193, 193} << 1200 << -1 << 0 << -1;
        QTest::newRow("taken and a marker") << QList<int>{193, 193, 193, 193} << 1200 << -1 << 1 << 3;
        QTest::newRow("no tiles") << QList<int>{} << 400 << -1 << -1 << -1;
    }
    void places_like_a_box_layout()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, host_width);
        QFETCH(int, hidden);
        QFETCH(int, taken);
        QFETCH(int, inserted_at);
        row expected(new QHBoxLayout, widths, host_width);
        row actual(new tile_row_layout, widths, host_width);
        // The same changes are applied to both rows so any difference comes from the layout class
        // alone.
        for (row* each : {&expected, &actual}) {
            if (hidden >= 0)
                each->widgets[hidden]->hide();
            if (taken >= 0) {
                each->layout->removeWidget(each->widgets[taken]);
                // After removal neither layout may move the widget, so it must still be at (700,
                // 0) in both rows.
                each->widgets[taken]->move(700, 0); // stays where a drag left it
            }
            if (inserted_at >= 0) {
                // The marker is given its parent and shown before insertion, like a placeholder
                // dropped into the strip.
                auto* marker = new counted_widget(15, 144);
                marker->setParent(&each->host);
                marker->show();
                each->layout->insertWidget(inserted_at, marker);
                each->widgets.append(marker);
            }
            each->layout->activate();
        }
        QCOMPARE(actual.geometries(), expected.geometries());
        // Besides placement, the size hints and expanding directions must match so the host sizes
        // itself the same way.
        QCOMPARE(actual.layout->sizeHint(), expected.layout->sizeHint());
        QCOMPARE(actual.layout->minimumSize(), expected.layout->minimumSize());
        QCOMPARE(actual.layout->maximumSize(), expected.layout->maximumSize());
        QCOMPARE(actual.layout->expandingDirections(), expected.layout->expandingDirections());
        QCOMPARE(actual.host.minimumSizeHint(), expected.host.minimumSizeHint());
    }

    // A marker put in near the end moves the two tiles behind it, taking it
    // out moves them back; a pass that changes nothing moves nothing.
    void a_marker_shifts_the_tiles_behind_it()
    {
        QList<int> widths;
        // Fifty tiles of 193 px are 9650 px, much wider than the 1200 px host.
        for (int index = 0; index < 50; ++index)
            widths.append(193);
        row strip(new tile_row_layout, widths, 1200);
        auto moves = [&strip] {
            int total = 0;
            for (counted_widget* widget : strip.widgets)
                total += std::exchange(widget->moves, 0);
            return total;
        };
        // Discards the moves made by the first layout pass.
        moves();
        auto* marker = new counted_widget(15, 144);
        marker->setParent(&strip.host);
        marker->show();
        strip.layout->insertWidget(48, marker);
        strip.layout->activate();
        // Inserting at 48 shifts only tiles 48 and 49 by 15 px: tile 48 goes from 9264 to 9279.
        QCOMPARE(moves(), 2);
        QCOMPARE(strip.widgets[48]->x(), 48 * 193 + 15);
        strip.layout->invalidate();
        strip.layout->activate();
        // Invalidating and activating with nothing changed must set no geometry, so no widget
        // moves.
        QCOMPARE(moves(), 0);
        strip.layout->removeWidget(marker);
        strip.layout->activate();
        QCOMPARE(moves(), 2);
        // Removing the marker moves the same two tiles back: tile 49 returns to 49 * 193 = 9457.
        QCOMPARE(strip.widgets[49]->x(), 49 * 193);
    }
};

QTEST_MAIN(tst_tile_row_layout)
#include "tst_tile_row_layout.moc"
