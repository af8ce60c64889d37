// FlowLayout: wrapping geometry, height for width, size hints and item access.

// Local
#include "editors/FlowLayout.h"

// Qt
#include <QStyle>
#include <QWidget>
#include <QtTest>

// STL
#include <memory>

// Registered so the data-driven arrangement test can use lists of sizes and positions as columns
// and read them back with QFETCH.
Q_DECLARE_METATYPE(QList<QSize>)
Q_DECLARE_METATYPE(QList<QPoint>)

namespace
{
// Counts how often the layout places it.
class counting_item : public QWidgetItem
{
public:
    using QWidgetItem::QWidgetItem;
    // Each call is one placement of this item by a layout pass, so the count tells how many passes
    // ran over the layout.
    void setGeometry(const QRect& rect) override
    {
        ++placed;
        QWidgetItem::setGeometry(rect);
    }
    int placed = 0;
};
}

class tst_flow_layout : public QObject
{
    Q_OBJECT

private:
    // A shown host whose FlowLayout holds fixed-size widgets.
    struct fixture
    {
        // The margin goes to every side, and the one gap is used both between items in a row and
        // between rows; fixed sizes make the sizes a test expects the sizes the layout must keep.
        fixture(int margin, int gap, const QList<QSize>& sizes)
        {
            host = std::make_unique<QWidget>();
            layout = new FlowLayout(host.get(), margin, gap, gap);
            for (const QSize& size : sizes) {
                auto* widget = new QWidget(host.get());
                widget->setFixedSize(size);
                layout->addWidget(widget);
                widgets << widget;
            }
            host->resize(600, 400);
            host->show();
            // Lets the show and any pending layout request run now, so the test's own setGeometry
            // call is the last placement the widgets see.
            QCoreApplication::processEvents();
        }
        std::unique_ptr<QWidget> host;
        FlowLayout* layout = nullptr;
        QList<QWidget*> widgets;
    };

private slots:
    void arrangement_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");

        // Width 100, gap 6: the second item starts at 40 + 6 = 46, the third would end at 92 + 40
        // = 132, so it wraps to 20 + 6 = 26; the height is 26 + 20 = 46.
        QTest::newRow("third item wraps") << 0 << QList<QSize>{{40, 20}, {40, 20}, {40, 20}} << QRect(0, 0, 100, 50)
                                          << QList<QPoint>{{0, 0}, {46, 0}, {0, 26}} << 46;
        // Content starts at the rectangle's corner plus the margin, (15, 25); the right edge is 10
        // + 110 - 5 = 115, so the third item (ending at 147) wraps to 25 + 26 = 51, and the height
        // is 5 + 20 + 6 + 20 + 5 = 56.
        QTest::newRow("margins and offset rectangle")
            << 5 << QList<QSize>{{40, 20}, {40, 20}, {40, 20}} << QRect(10, 20, 110, 50)
            << QList<QPoint>{{15, 25}, {61, 25}, {15, 51}} << 56;
        QTest::newRow("item wider than the row")
            << 0 << QList<QSize>{{150, 20}} << QRect(0, 0, 100, 50) << QList<QPoint>{{0, 0}} << 20;
        // The 150-wide item cannot follow the first, so it opens row 2 at y 26; that row is 30
        // high, so the third item goes to 26 + 30 + 6 = 62 and the height is 62 + 20 = 82.
        QTest::newRow("wide item starts its own row")
            << 0 << QList<QSize>{{40, 20}, {150, 30}, {40, 20}} << QRect(0, 0, 100, 50)
            << QList<QPoint>{{0, 0}, {0, 26}, {0, 62}} << 82;
        // The second row starts below the tallest item of the first: 25 + 6 = 31, and the height
        // is 31 + 10 = 41.
        QTest::newRow("row as high as its tallest item")
            << 0 << QList<QSize>{{30, 10}, {30, 25}, {30, 10}} << QRect(0, 0, 70, 50)
            << QList<QPoint>{{0, 0}, {36, 0}, {0, 31}} << 41;
        // 40 + 6 + 40 = 86 fits in 87, so there is no wrap and the height is one row.
        QTest::newRow("two items just fit")
            << 0 << QList<QSize>{{40, 20}, {40, 20}} << QRect(0, 0, 87, 50) << QList<QPoint>{{0, 0}, {46, 0}} << 20;
    }

    void arrangement()
    {
        QFETCH(int, margin);
        QFETCH(QList<QSize>, sizes);
        QFETCH(QRect, rect);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);

        fixture f(margin, 6, sizes);
        f.layout->setGeometry(rect);
        for (int i = 0; i < positions.size(); ++i) {
            QCOMPARE(f.widgets[i]->pos(), positions[i]);
            QCOMPARE(f.widgets[i]->size(), sizes[i]);
        }
        QVERIFY(f.layout->hasHeightForWidth());
        QCOMPARE(f.layout->heightForWidth(rect.width()), height);
        // The layout claims no expanding direction; its height for a width comes from wrapping
        // alone.
        QCOMPARE(f.layout->expandingDirections(), Qt::Orientations());
    }

    void hidden_item_keeps_its_gap()
    {
        fixture f(0, 6, {{40, 20}, {40, 20}, {40, 20}});
        f.widgets[1]->hide();
        f.layout->setGeometry(QRect(0, 0, 300, 50));
        QCOMPARE(f.widgets[0]->pos(), QPoint(0, 0));
        // The hidden middle widget takes no width but its gap still counts: 40 + 6 + 0 + 6 = 52.
        QCOMPARE(f.widgets[2]->pos(), QPoint(52, 0));
    }

    void style_gaps_by_default()
    {
        auto host = std::make_unique<QWidget>();
        // No gaps are passed, so they come from the style.
        auto* layout = new FlowLayout(host.get(), 0);
        auto* first = new QWidget(host.get());
        auto* second = new QWidget(host.get());
        first->setFixedSize(40, 20);
        second->setFixedSize(40, 20);
        layout->addWidget(first);
        layout->addWidget(second);
        host->show();
        QCoreApplication::processEvents();

        // The layout's widget gives the gaps.
        layout->setGeometry(QRect(0, 0, 300, 50));
        const int host_gap = host->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, host.get());
        QCOMPARE(layout->horizontalGap(), host_gap);
        QCOMPARE(layout->verticalGap(),
                 host->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, host.get()));
        QCOMPARE(second->pos(), QPoint(40 + host_gap, 0));

        // Without a parent the item's widget gives them.
        FlowLayout parentless(0);
        // A layout without a parent widget reports -1 for both gaps.
        QCOMPARE(parentless.horizontalGap(), -1);
        QCOMPARE(parentless.verticalGap(), -1);
        layout->removeWidget(first);
        // Both widgets leave the host's layout first so each sits in one layout only.
        layout->removeWidget(second);
        parentless.addItem(new QWidgetItem(first));
        parentless.addItem(new QWidgetItem(second));
        parentless.setGeometry(QRect(0, 0, 300, 50));
        const int item_gap =
            second->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        // With no parent widget, the expected gap is the second widget's style spacing between two
        // push buttons.
        QCOMPARE(second->pos(), QPoint(40 + item_gap, 0));
    }

    void empty_layout()
    {
        fixture f(7, 6, {});
        QCOMPARE(f.layout->count(), 0);
        // With no items, the height for any width is the top and bottom margins, 7 + 7.
        QCOMPARE(f.layout->heightForWidth(200), 14);
        QCOMPARE(f.layout->minimumSize(), QSize(13, 13));
        QCOMPARE(f.layout->sizeHint(), QSize(13, 13));
    }

    void minimum_size_is_largest_item_plus_margins()
    {
        fixture f(4, 6, {{40, 20}, {30, 35}});
        // Width and height are maxima taken separately over the items (40 from one, 35 from the
        // other), each plus 4 on both sides: 48 and 43.
        QCOMPARE(f.layout->minimumSize(), QSize(48, 43));

        // Unequal margins count as -1 each side.
        f.layout->setContentsMargins(3, 3, 0, 0);
        // By that rule, 40 - 1 - 1 = 38 and 35 - 1 - 1 = 33.
        QCOMPARE(f.layout->minimumSize(), QSize(38, 33));
    }

    void item_access_out_of_range()
    {
        fixture f(0, 6, {{40, 20}, {40, 20}});
        QCOMPARE(f.layout->itemAt(-1), nullptr);
        QCOMPARE(f.layout->itemAt(2), nullptr);
        QCOMPARE(f.layout->takeAt(2), nullptr);
        QCOMPARE(f.layout->takeAt(-1), nullptr);
        QCOMPARE(f.layout->count(), 2);
        QCOMPARE(f.layout->itemAt(1)->widget(), f.widgets[1]);
    }

    void insert_widget_at_front_is_laid_out_first()
    {
        fixture f(0, 6, {{40, 20}, {40, 20}});
        auto* front = new QWidget(); // adopted by the layout's widget
        front->setFixedSize(30, 20);
        f.layout->insertWidget(0, front);
        QCOMPARE(front->parentWidget(), f.host.get());
        QCOMPARE(f.layout->count(), 3);
        QCOMPARE(f.layout->itemAt(0)->widget(), front);

        QCoreApplication::processEvents(); // the adopted widget is shown by a queued call
        f.layout->setGeometry(QRect(0, 0, 300, 50));
        QCOMPARE(front->pos(), QPoint(0, 0));
        // 30 + 6 = 36, then 36 + 40 + 6 = 82.
        QCOMPARE(f.widgets[0]->pos(), QPoint(36, 0));
        QCOMPARE(f.widgets[1]->pos(), QPoint(82, 0));

        // An index past the end appends.
        auto* back = new QWidget();
        f.layout->insertWidget(99, back);
        QCOMPARE(f.layout->itemAt(3)->widget(), back);
    }

    // As an editor fills itself from a preset: the whole burst costs one
    // layout pass, not one for each widget shown.
    void widgets_added_to_a_shown_host_are_laid_out_together()
    {
        auto host = std::make_unique<QWidget>();
        auto* layout = new FlowLayout(host.get(), 0, 6, 6);
        auto* first = new QWidget(host.get());
        first->setFixedSize(40, 20);
        // The counter wraps the first widget's item, so it sees every pass over the whole layout;
        // it holds index 0, so the added widgets start at index 1.
        auto* counted = new counting_item(first);
        layout->addItem(counted);
        host->resize(600, 400);
        host->show();
        QCoreApplication::processEvents();
        // Passes caused by showing the host are not counted.
        counted->placed = 0;

        QList<QWidget*> added;
        for (int i = 0; i < 300; ++i) {
            auto* widget = new QWidget(host.get());
            widget->setFixedSize(40, 20);
            layout->addWidget(widget);
            added << widget;
        }
        // A widget hidden before it is added must stay hidden when the layout shows the others.
        auto* kept_hidden = new QWidget(host.get());
        kept_hidden->hide();
        layout->addWidget(kept_hidden);
        QCoreApplication::processEvents();

        QVERIFY2(counted->placed <= 2, qPrintable(QString::number(counted->placed)));
        // 13 items of 40 with gaps of 6 fill a row of 600.
        for (int i = 0; i < added.size(); ++i) {
            QVERIFY(added[i]->isVisible());
            // Added widget i is item i + 1: i = 11 is item 12 at x 12 * 46 = 552, and i = 12 is
            // item 13, the first of row 2 at (0, 26).
            QCOMPARE(added[i]->pos(), QPoint((i + 1) % 13 * 46, (i + 1) / 13 * 26));
        }
        QVERIFY(kept_hidden->isHidden());
    }

    void removed_and_deleted_widgets_leave_the_layout()
    {
        fixture f(0, 6, {{40, 20}, {40, 20}, {40, 20}});
        f.layout->removeWidget(f.widgets[0]);
        QCOMPARE(f.layout->count(), 2);
        // Deleting a widget takes its item out of the layout too, without a removeWidget call.
        delete f.widgets[1];
        QCOMPARE(f.layout->count(), 1);
        QCOMPARE(f.layout->itemAt(0)->widget(), f.widgets[2]);
    }
};

QTEST_MAIN(tst_flow_layout)
#include "tst_flow_layout.moc"
