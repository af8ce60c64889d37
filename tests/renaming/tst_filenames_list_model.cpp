// The old-and-new-name model over a sorted list of full paths.

// Local
#include "presets_test_setup.h"
#include "renaming/filenames_list_model.h"

// Qt
#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

using block = presets_model::filename_block_type;
using counter = presets_model::number_block_type;

namespace
{
// Builds a preset with an empty name and no replacements, so only the blocks decide the new names.
presets_model::preset_type recipe(const QList<block>& blocks)
{
    return presets_model::preset_type{QString(), blocks, {}};
}
} // namespace

// The model under test reads its rows from sorted, a proxy over files, so each test can add,
// remove or sort source rows and watch what the model does.
class tst_filenames_list_model : public QObject
{
    Q_OBJECT

    QStandardItemModel files;
    // Shared by every test; initTestCase links it to files once, and init empties and unsorts it
    // before each test.
    QSortFilterProxyModel sorted;

    void add(const QString& path) { files.appendRow(new QStandardItem(path)); }

private slots:
    void initTestCase()
    {
        set_up_presets_application();
        // Done once here rather than in init, so each test's model attaches to a proxy that
        // already has its source.
        sorted.setSourceModel(&files);
    }

    void init()
    {
        files.clear();
        // A sort column of -1 puts the proxy back into source order, so a sort left by the
        // previous test does not reorder this one.
        sorted.sort(-1);
    }

    void empty_source()
    {
        filenames_list_model model(&sorted);
        // The tester checks every signal and index the model gives for as long as it lives, and
        // reports any inconsistency as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        // The two columns hold the old name and the new name, and the count stays 2 even with no
        // rows.
        QCOMPARE(model.columnCount(), 2);
    }

    void old_and_new_names_and_paths()
    {
        filenames_list_model model(&sorted);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        add(QStringLiteral("/photos/IMG_1.JPG"));
        // The preset is set after the row exists, so the row is renamed by the preset's reset and
        // not only when it is inserted.
        model.set_preset(
            recipe({block(presets_model::text, QStringLiteral("A")), block(presets_model::file_extension, 1)}));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("IMG_1.JPG"));
        // Variant 1 of the extension block keeps the suffix as it is, so text "A" plus ".JPG"
        // gives "A.JPG".
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("A.JPG"));
        QCOMPARE(model.data(model.index(0, 0), Qt::UserRole).toString(), QStringLiteral("/photos/IMG_1.JPG"));
        // With UserRole the model gives full paths; the new path keeps the old folder and changes
        // only the file name.
        QCOMPARE(model.data(model.index(0, 1), Qt::UserRole).toString(), QStringLiteral("/photos/A.JPG"));
        // A name that fits gives no tooltip.
        QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    }

    void counter_follows_the_sort_order()
    {
        filenames_list_model model(&sorted);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Here the preset comes first and the rows are added afterwards, so the names of inserted
        // rows must also be worked out.
        model.set_preset(recipe({block(presets_model::original_name, 1),
                                 block(presets_model::number, QVariant::fromValue(counter(QStringLiteral("1"), 1)))}));
        for (const char* path : {"/p/b.jpg", "/p/c.jpg", "/p/a.jpg"})
            add(QString::fromLatin1(path));
        // Unsorted, a.jpg is row 2, and a counter that starts at 1 and steps by 1 gives 1 + 2 × 1
        // = 3, so its name is "a3".
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("a3"));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        // Sorting moves the rows with a layout change, not a reset, and the counters are worked
        // out again from the new rows: a is now row 0 and gets "a1", c is row 2 and gets "c3".
        sorted.sort(0, Qt::AscendingOrder);
        QCOMPARE(resets.count(), 0);
        QVERIFY(layouts.count() >= 1);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("a1"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("c3"));

        // Removing b.jpg, the first source row, leaves a and c; c moves up to row 1 and its
        // counter becomes 2.
        files.removeRow(0);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("c2"));
    }

    void set_preset_resets_every_time()
    {
        filenames_list_model model(&sorted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const auto same = recipe({block(presets_model::original_name, 1)});
        model.set_preset(same);
        model.set_preset(same);
        // Setting a preset equal to the current one still resets the model each time; no
        // comparison is made first.
        QCOMPARE(resets.count(), 2);
    }

    void source_reset_is_forwarded()
    {
        filenames_list_model model(&sorted);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        add(QStringLiteral("/p/a.jpg"));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Clearing the source model reaches the model as a single reset through the proxy.
        files.clear();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(tst_filenames_list_model)
#include "tst_filenames_list_model.moc"
