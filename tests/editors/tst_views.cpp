// The file table (no selection, no focus), its header bar that paints no
// sections, and the preset list's focus signals.

// Local
#include "editors/ListViewExtended.h"
#include "editors/custom_tableview_header.h"
#include "editors/filenames_tableview.h"
#include "ost/widgets/combobox.h"

// Qt
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

namespace
{
// A 3 by 2 model with captions "<caption> old" and "<caption> new", parented so it is freed with
// the given object.
QStandardItemModel* names_model(QObject* parent, const QString& caption)
{
    auto* model = new QStandardItemModel(3, 2, parent);
    model->setHorizontalHeaderLabels({caption + QStringLiteral(" old"), caption + QStringLiteral(" new")});
    for (int row = 0; row < 3; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("IMG_%1.jpg").arg(row)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("photo_%1.jpg").arg(row)));
    }
    return model;
}

// Shows the window, makes it active and waits; it returns false if the window never becomes
// active, which each caller checks.
bool activate(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}
}

class tst_views : public QObject
{
    Q_OBJECT

private slots:
    void file_table_neither_selects_nor_takes_focus()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* table = new filenames_tableview(&window);
        layout->addWidget(edit);
        layout->addWidget(table);
        table->setModel(names_model(table, QStringLiteral("x")));
        QVERIFY(activate(window));
        edit->setFocus();
        // Focus starts in the line edit so the test can see whether the table takes it.
        QTRY_VERIFY(edit->hasFocus());

        // visualRect is in viewport coordinates, so the click goes to the viewport.
        const QRect cell = table->visualRect(table->model()->index(1, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // Shift+Down would extend a selection in a table that allowed one.
        QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(table->selectionModel()->selectedIndexes().isEmpty());
        // The click left focus where it was.
        QVERIFY(edit->hasFocus());
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(table->focusPolicy(), Qt::NoFocus);
    }

    void header_carries_the_bar()
    {
        filenames_tableview table;
        auto* header = new custom_tableview_header(&table);
        QCOMPARE(header->orientation(), Qt::Horizontal);
        QVERIFY(qobject_cast<ost::combobox*>(header->sort_combobox));
        QCOMPARE(header->sort_combobox->size(), QSize(300, 22));
        QCOMPARE(header->sort_combobox->minimumSize(), QSize(300, 22));
        // Equal minimum and maximum sizes fix the box at 300 by 22.
        QCOMPARE(header->sort_combobox->maximumSize(), QSize(300, 22));

        // The bar is the viewport's layout; the viewport is the first child widget.
        QWidget* viewport = header->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(viewport, header->viewport());
        QVERIFY(viewport->layout());
        QCOMPARE(header->sort_combobox->parentWidget(), viewport);
        QStringList captions;
        // The captions are compared in the order findChildren returns the labels.
        for (QLabel* label : viewport->findChildren<QLabel*>())
            captions << label->text();
        QCOMPARE(captions, QStringList({"Current Name, Sorted by: ", "Change to:"}));
        QCOMPARE(viewport->styleSheet(), QStringLiteral("border-width: 0px 0px 0px 0px;"));
        QCOMPARE(header->styleSheet(),
                 QStringLiteral("background-color: transparent;border-image: none;border-width: 0px 0px 2px 0px;"
                                "border-bottom-style: solid;border-bottom-color: black;"));
    }

    void header_paints_no_sections()
    {
        // Painting a section asks the model for its caption; the bar never does.
        class caption_model : public QStandardItemModel
        {
        public:
            using QStandardItemModel::QStandardItemModel;
            // Counts only horizontal display-role requests, the ones that fetch a caption.
            QVariant headerData(int section, Qt::Orientation orientation, int role) const override
            {
                if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
                    ++caption_requests;
                return QStandardItemModel::headerData(section, orientation, role);
            }
            // Mutable because headerData is const.
            mutable int caption_requests = 0;
        };

        filenames_tableview table;
        table.resize(1000, 200);
        auto* header = new custom_tableview_header(&table);
        table.setHorizontalHeader(header);
        header->setMinimumHeight(40);
        header->setSectionResizeMode(QHeaderView::Stretch);
        caption_model model(3, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("old"), QStringLiteral("new")});
        table.setModel(&model);
        // The model is freed with the table.
        header->sort_combobox->setModel(new QStringListModel({QStringLiteral("0-9, A-Z (Filename)")}, &table));
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(header->height(), 40);

        // Requests made while showing and sizing the table are not counted; only the grab's
        // painting is.
        model.caption_requests = 0;
        // Grabbing renders the header through its paint path, which would ask for captions if it
        // drew sections.
        const QImage image = header->grab().toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(model.caption_requests, 0);
    }

    void preset_list_reports_focus()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* list = new ListViewExtended(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(list);
        layout->addWidget(other);
        list->setModel(new QStringListModel({QStringLiteral("Preset 1"), QStringLiteral("Preset 2")}, list));
        // The spies exist before the window is shown, so every focus change is counted.
        QSignalSpy gained(list, &ListViewExtended::focusGained);
        QSignalSpy lost(list, &ListViewExtended::focusLost);
        QVERIFY(activate(window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        // Tab moves focus from the edit to the list, the next widget in tab order.
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(gained.count(), 1);
        QCOMPARE(lost.count(), 0);

        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(lost.count(), 1);
        // Clicking the other edit makes the list lose focus once without a second gain.
        QCOMPARE(gained.count(), 1);
    }
};

QTEST_MAIN(tst_views)
#include "tst_views.moc"
