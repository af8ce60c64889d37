// The block editor: block texts, adding and setting blocks, selection by click
// and Ctrl+click, dragging to a new place or out, deleting by key, editing a
// text block by double-click, and the position rule behind the drop marker.

// Local
#include "editor_mouse_driver.h"
#include "editors/filename_blocks_widget.h"
#include "tst_widgets_helpers.h"

// Qt
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

// STL
#include <memory>

using block = presets_model::filename_block_type;

namespace
{
QVariant number(const QString& start, int interval)
{
    // Wraps the start text and interval in a QVariant, as a number block's value.
    return QVariant::fromValue(presets_model::number_block_type(start, interval));
}

// The editor shown on its own with the given blocks, and spies on its signals.
struct editor_fixture : editor_mouse_driver
{
    // Each text becomes a text block, added with the last argument false. The spies are created
    // only after show() and settle(), so these setup steps add nothing to their counts.
    explicit editor_fixture(const QStringList& texts = {})
    {
        editor = std::make_unique<filename_blocks_widget>();
        // Set before settle(), which goes through target's layout.
        target = editor.get();
        editor->resize(400, 100);
        for (const QString& text : texts)
            editor->add_block(presets_model::text, text, false);
        editor->show();
        settle();
        changed = std::make_unique<QSignalSpy>(editor.get(), &filename_blocks_widget::filename_blocks_changed);
        selected = std::make_unique<QSignalSpy>(editor.get(), &filename_blocks_widget::block_selected);
        deselected = std::make_unique<QSignalSpy>(editor.get(), &filename_blocks_widget::block_deselected);
    }

    // Block labels in layout order (the drop marker carries no block).
    QList<QLabel*> labels() const { return labels_with("filename_block"); }

    // Returns the first direct child label without a filename_block property, or nullptr if there
    // is none.
    QLabel* drop_marker() const
    {
        for (QLabel* label : editor->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!label->property("filename_block").isValid())
                return label;
        }
        return nullptr;
    }

    QStringList texts() const
    {
        QStringList result;
        // Each block's value is read as a string. The tests call this only on text blocks, where
        // that value is the text.
        for (const block& b : editor->blocks())
            result << b.second.toString();
        return result;
    }

    // A label without the block_selected property reads as not selected.
    static bool is_selected(const QWidget* label) { return label->property("block_selected").toBool(); }

    QStringList selected_texts() const
    {
        QStringList result;
        for (QLabel* label : labels()) {
            if (is_selected(label))
                result << label->text();
        }
        return result;
    }

    // A real double-click arrives as press, release, double-click, release.
    void double_click(QPoint pos)
    {
        // Built from separate press, release and double-click events because the editor sees each
        // one.
        press(pos);
        release(pos);
        QTest::mouseDClick(editor.get(), Qt::LeftButton, Qt::NoModifier, pos);
        release(pos);
        settle();
    }

    std::unique_ptr<filename_blocks_widget> editor;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<QSignalSpy> selected;
    std::unique_ptr<QSignalSpy> deselected;
};

QPoint centre(const QWidget* widget)
{
    // The geometry is in the parent's coordinates. Labels are direct children of the editor, so
    // this point can go straight into mouse events on the editor.
    return widget->geometry().center();
}
}

class tst_block_editor : public QObject
{
    Q_OBJECT

private slots:
    // Each row maps a raw block type and value to the label text the editor shows. The rows
    // expecting QString() show that unlisted values, a value of the wrong kind and type 8 all give
    // an empty label.
    void block_texts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("text") << 0 << QVariant(QStringLiteral("Urlaub <b>")) << QStringLiteral("Urlaub <b>");
        QTest::newRow("number") << 1 << number(QStringLiteral("007"), 5) << QStringLiteral("007(5)");
        QTest::newRow("number 001") << 1 << number(QStringLiteral("001"), 1) << QStringLiteral("001(1)");
        // A plain int where number data is expected still gives a label: "(0)".
        QTest::newRow("number without number data") << 1 << QVariant(5) << QStringLiteral("(0)");
        QTest::newRow("original name 3") << 2 << QVariant(3) << QStringLiteral("<only numbers from original filename>");
        QTest::newRow("date 4") << 3 << QVariant(4) << QStringLiteral("Date: YYYY-MM-DD");
        QTest::newRow("date 10") << 3 << QVariant(10) << QStringLiteral("Date: YY");
        QTest::newRow("date 11 unlisted") << 3 << QVariant(11) << QString();
        QTest::newRow("time 6") << 4 << QVariant(6) << QStringLiteral("Time: (HH.MM)");
        QTest::newRow("filler space") << 5 << QVariant(5) << QStringLiteral("'space'");
        QTest::newRow("filler from text") << 5 << QVariant(QStringLiteral("2")) << QStringLiteral("-");
        QTest::newRow("exif 9") << 6 << QVariant(9) << QStringLiteral("<user comment>");
        QTest::newRow("extension 7") << 7 << QVariant(7) << QStringLiteral(".tif -> .tiff");
        QTest::newRow("extension 0 unlisted") << 7 << QVariant(0) << QString();
        QTest::newRow("unreadable variant") << 6 << QVariant(QStringLiteral("x")) << QString();
        QTest::newRow("type above 7") << 8 << QVariant(1) << QString();
    }

    void block_texts()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);

        editor_fixture f;
        // With true, adding the block emits filename_blocks_changed once.
        f.editor->add_block(type, value, true);
        f.settle();
        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.labels().size(), 1);
        QCOMPARE(f.labels().first()->text(), text);
        // blocks() gives back exactly the type and value that were added.
        QCOMPARE(f.editor->blocks(), QList<block>({block(type, value)}));
    }

    void set_and_clear_blocks()
    {
        editor_fixture f({QStringLiteral("old")});
        const QList<block> recipe = {block(2, 1), block(0, QStringLiteral("_x_")), block(1, number("01", 2)),
                                     block(7, 1)};
        // Replaces the fixture's "old" block and emits once.
        f.editor->set_blocks(recipe);
        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.editor->blocks(), recipe);
        QCOMPARE(f.labels().size(), 4);

        // With false, a block is added but no change is signalled.
        f.editor->add_block(5, 1, false);
        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.editor->blocks().size(), 5);

        // Clearing through set_blocks still emits, and the drop marker survives.
        f.editor->set_blocks({});
        QCOMPARE(f.changed->count(), 2);
        QVERIFY(f.editor->blocks().isEmpty());
        QVERIFY(f.drop_marker());

        f.editor->set_blocks(recipe);
        f.editor->clear_blocks();
        // set_blocks and clear_blocks each emit once: the count goes from 2 to 4.
        QCOMPARE(f.changed->count(), 4);
        QVERIFY(f.editor->blocks().isEmpty());
        // The labels went at once, the marker stayed.
        QCOMPARE(f.editor->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    void label_without_block_data_reads_as_empty_text_block()
    {
        editor_fixture f({QStringLiteral("a")});
        // The property now holds an int rather than a block.
        f.labels().first()->setProperty("filename_block", QVariant(42));
        // A label whose property is not a block reads as a text block with an invalid value.
        QCOMPARE(f.editor->blocks(), QList<block>({block(0, QVariant())}));
    }

    void click_selects_only_the_clicked_label()
    {
        editor_fixture f({QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC")});
        const QList<QLabel*> labels = f.labels();
        // Ctrl+click selects without any signal or change.
        f.click(centre(labels[0]), Qt::ControlModifier);
        f.click(centre(labels[2]), Qt::ControlModifier);
        QCOMPARE(f.selected_texts(), QStringList({"AAA", "CCC"}));
        QCOMPARE(f.selected->count() + f.deselected->count() + f.changed->count(), 0);
        QCOMPARE(labels[0]->styleSheet(), filename_blocks_widget::label_sheet_selected);

        // A plain press on an unselected label emits block_selected at once, with the block type
        // (0 for text).
        f.press(centre(labels[1]));
        QCOMPARE(f.selected->count(), 1);
        QCOMPARE(f.selected->first().at(0).toInt(), 0);
        QCOMPARE(f.deselected->count(), 0);
        f.release(centre(labels[1]));
        // On release, each of the two other selected labels is deselected with its own signal.
        QCOMPARE(f.deselected->count(), 2);
        QCOMPARE(f.selected_texts(), QStringList({"BBB"}));
        QCOMPARE(labels[1]->styleSheet(), filename_blocks_widget::label_sheet_selected);
        QCOMPARE(labels[0]->styleSheet(), filename_blocks_widget::label_sheet_normal);
        QVERIFY(!f.editor->current_label);

        // Clicking the selected label again deselects it first.
        f.click(centre(labels[1]));
        // The second plain click emits one more deselect, then selects the label again.
        QCOMPARE(f.deselected->count(), 3);
        QCOMPARE(f.selected_texts(), QStringList({"BBB"}));
        QCOMPARE(f.changed->count(), 0);
        QCOMPARE(f.texts(), QStringList({"AAA", "BBB", "CCC"}));
    }

    void block_selected_carries_the_block_type()
    {
        editor_fixture f;
        // Type 3 with value 2, so the signal's argument can be told apart from a text block.
        f.editor->add_block(3, 2, false);
        f.settle();
        f.click(centre(f.labels().first()));
        QCOMPARE(f.selected->count(), 1);
        QCOMPARE(f.selected->first().at(0).toInt(), 3);
    }

    void ctrl_click_toggles_one_label_silently()
    {
        editor_fixture f({QStringLiteral("AAA"), QStringLiteral("BBB")});
        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]));
        f.click(centre(labels[1]), Qt::ControlModifier);
        QCOMPARE(f.selected_texts(), QStringList({"AAA", "BBB"}));
        f.selected->clear();
        f.deselected->clear();

        // Ctrl+click on a selected label removes it from the selection, again with no signal.
        f.click(centre(labels[0]), Qt::ControlModifier);
        QCOMPARE(f.selected_texts(), QStringList({"BBB"}));
        QCOMPARE(f.selected->count() + f.deselected->count() + f.changed->count(), 0);
        QVERIFY(!f.editor->current_label);
    }

    void press_on_empty_space_deselects_all()
    {
        editor_fixture f({QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC")});
        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]), Qt::ControlModifier);
        f.click(centre(labels[1]), Qt::ControlModifier);
        // A point inside the 400x100 editor that no label covers.
        f.click(QPoint(390, 90));
        // One deselect signal for each of the two selected labels.
        QCOMPARE(f.deselected->count(), 2);
        QCOMPARE(f.selected->count(), 0);
        QVERIFY(f.selected_texts().isEmpty());
    }

    void drag_between_two_labels_moves_the_block()
    {
        editor_fixture f({QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC")});
        QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]));
        f.selected->clear();
        f.deselected->clear();

        const QPoint from = centre(labels[2]);
        // Just right of the first label's right edge, on the same row: the slot between AAAA and
        // BBBB.
        const QPoint target(labels[0]->geometry().right() + 1, from.y());
        f.press(from);
        // A two-pixel move is enough to lift the label.
        f.move(from + QPoint(-2, 0));
        // Lifted out of the layout; the marker stands in its place.
        QCOMPARE(f.editor->layout()->indexOf(labels[2]), -1);
        QLabel* marker = f.drop_marker();
        QVERIFY(marker && marker->isVisible());
        QVERIFY(f.editor->layout()->indexOf(marker) >= 0);
        for (int step = 1; step <= 4; ++step)
            f.move(from + (target - from) * step / 4);
        // With CCCC out of the layout, the marker sits between AAAA and BBBB at index 1.
        QCOMPARE(f.editor->layout()->indexOf(marker), 1);
        f.release(target);
        f.settle();

        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.texts(), QStringList({"AAAA", "CCCC", "BBBB"}));
        // After the drop the marker is hidden again.
        QVERIFY(!marker->isVisible());
        // A drag leaves the selection alone.
        QCOMPARE(f.selected_texts(), QStringList({"AAAA"}));
        QCOMPARE(f.deselected->count(), 0);
        QVERIFY(!f.editor->current_label);

        // The next drag lifts again and can bring the block back.
        labels = f.labels();
        // 30 px past the last label's right edge on its row, so the drop goes at the end.
        const QPoint back(labels[2]->geometry().right() + 30, centre(labels[1]).y());
        f.drag(centre(labels[1]), back);
        QCOMPARE(f.changed->count(), 2);
        QCOMPARE(f.texts(), QStringList({"AAAA", "BBBB", "CCCC"}));
    }

    void drag_back_to_the_same_place_changes_nothing()
    {
        editor_fixture f({QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC")});
        const QPoint from = centre(f.labels()[1]);
        f.press(from);
        // The label is lifted, then brought back to where it was pressed.
        f.move(from + QPoint(6, 3));
        f.move(from);
        f.release(from);
        f.settle();
        QCOMPARE(f.changed->count(), 0);
        QCOMPARE(f.texts(), QStringList({"AAAA", "BBBB", "CCCC"}));
        // A press that turns into a drag selects nothing.
        QCOMPARE(f.selected_texts(), QStringList());
    }

    void drag_out_deletes_the_block()
    {
        editor_fixture f({QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC")});
        const QList<QLabel*> labels = f.labels();
        QPointer<QLabel> dragged = labels[1];
        // 300 px above the label is outside the 100 px tall editor: dropping there deletes the
        // block.
        f.drag(centre(labels[1]), centre(labels[1]) + QPoint(0, -300));
        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.texts(), QStringList({"AAAA", "CCCC"}));
        // The label is hidden and left for deferred deletion, which settle() does not run.
        QVERIFY(dragged && !dragged->isVisible()); // released, deleted by the event loop

        // labels[2] is CCCC, which is still in the editor.
        f.click(centre(labels[2]));
        QCOMPARE(f.selected_texts(), QStringList({"CCCC"}));

        // Moves AAAA to the end; this works while the released label still exists.
        f.drag(centre(labels[0]), QPoint(labels[2]->geometry().right() + 30, centre(labels[0]).y()));
        QCOMPARE(f.changed->count(), 2);
        QCOMPARE(f.texts(), QStringList({"CCCC", "AAAA"}));

        // Delivers the pending deferred deletes, which destroys the dragged label.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dragged);
    }

    void delete_keys_remove_selected_labels()
    {
        editor_fixture f({QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC"), QStringLiteral("DDD")});
        // With nothing selected, Backspace removes nothing.
        QTest::keyClick(f.editor.get(), Qt::Key_Backspace);
        QCOMPARE(f.changed->count(), 0);

        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]), Qt::ControlModifier);
        f.click(centre(labels[1]), Qt::ControlModifier);
        f.click(centre(labels[3]), Qt::ControlModifier);
        // Delete removes all three selected labels at once and emits a single change.
        QTest::keyClick(f.editor.get(), Qt::Key_Delete);
        QCOMPARE(f.changed->count(), 1);
        // The expected list is {"CCC"}.
        QCOMPARE(f.texts(), QStringList({"BBB"}).replaceInStrings("BBB", "CCC"));

        // The released labels are gone for the next key and the next click.
        QTest::keyClick(f.editor.get(), Qt::Key_Backspace);
        QCOMPARE(f.changed->count(), 1);
        f.click(centre(labels[2]));
        // Clicking CCC deselects none of the released labels, although they were selected before.
        QCOMPARE(f.deselected->count(), 0);
        QTest::keyClick(f.editor.get(), Qt::Key_Backspace);
        QCOMPARE(f.changed->count(), 2);
        QVERIFY(f.editor->blocks().isEmpty());
    }

    void other_keys_are_accepted_and_ignored()
    {
        editor_fixture f({QStringLiteral("AAA")});
        f.click(centre(f.labels().first()));
        // A plain letter key, sent with its accepted flag cleared first.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        key.setAccepted(false);
        QCoreApplication::sendEvent(f.editor.get(), &key);
        // The editor accepts the key even though it does nothing with it.
        QVERIFY(key.isAccepted());
        QCOMPARE(f.changed->count(), 0);
        QCOMPARE(f.texts(), QStringList({"AAA"}));
    }

    void drop_inside_skips_released_labels()
    {
        editor_fixture f({QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC")});
        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]));
        // Leaves a hidden label that still exists.
        QTest::keyClick(f.editor.get(), Qt::Key_Delete); // AAAA released, not yet deleted
        f.settle();

        const QPoint from = centre(labels[2]);
        // Just left of BBBB's left edge. The released AAAA must not count when the drop place is
        // worked out, or CCCC would not come first.
        f.drag(from, QPoint(labels[1]->geometry().left() - 2, from.y()));
        QCOMPARE(f.texts(), QStringList({"CCCC", "BBBB"}));
        // One change for the delete and one for the move.
        QCOMPARE(f.changed->count(), 2);
    }

    void delete_during_a_drag_ends_the_gesture()
    {
        editor_fixture f({QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC")});
        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[1]));
        const QPoint from = centre(labels[1]);
        f.press(from);
        // BBBB is selected and now lifted.
        f.move(from + QPoint(10, 0));
        // Deleting the dragged, selected block ends the gesture at once.
        QTest::keyClick(f.editor.get(), Qt::Key_Delete);
        QVERIFY(!f.editor->current_label);
        f.release(from + QPoint(10, 0));
        f.settle();

        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.texts(), QStringList({"AAAA", "CCCC"}));
        QVERIFY(!f.drop_marker()->isVisible());
        // The marker is hidden and taken out of the layout, so the release below moves nothing.
        QCOMPARE(f.editor->layout()->indexOf(f.drop_marker()), -1);

        // The next gesture starts afresh.
        f.drag(centre(labels[2]), QPoint(labels[0]->geometry().left() - 2, centre(labels[2]).y()));
        QCOMPARE(f.texts(), QStringList({"CCCC", "AAAA"}));
    }

    void second_press_during_a_drag_is_ignored()
    {
        editor_fixture f({QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC")});
        const QList<QLabel*> labels = f.labels();
        const QPoint from = centre(labels[2]);
        f.press(from);
        f.move(from + QPoint(-4, 0));
        QLabel* marker = f.drop_marker();
        QVERIFY(marker->isVisible());
        // A right-button press on the marker in the middle of the drag.
        QTest::mousePress(f.editor.get(), Qt::RightButton, Qt::NoModifier, centre(marker));
        // The gesture still belongs to CCCC.
        QCOMPARE(f.editor->current_label.data(), labels[2]);
        f.move(from + QPoint(0, -300));
        f.release(from + QPoint(0, -300));
        f.settle();

        QCOMPARE(f.texts(), QStringList({"AAAA", "BBBB"}));
        // The drop marker is the same object as before, not a new one.
        QVERIFY(f.drop_marker() == marker);
        // A later drag still works after the ignored press.
        f.drag(centre(labels[1]), QPoint(labels[0]->geometry().left() - 2, centre(labels[1]).y()));
        QCOMPARE(f.texts(), QStringList({"BBBB", "AAAA"}));
    }

    void double_click_edits_a_text_block()
    {
        editor_fixture f({QStringLiteral("old")});
        QLabel* label = f.labels().first();
        QString title, prompt, initial;
        // Answers the dialog the double-click opens: records what it shows, enters "new" and
        // accepts.
        modal_answerer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            prompt = dialog->labelText();
            initial = dialog->textValue();
            dialog->setTextValue(QStringLiteral("new"));
            dialog->accept();
        });
        f.double_click(centre(label));
        // answered counts the dialogs that were answered; exactly one opened.
        QCOMPARE(answer.answered, 1);
        QCOMPARE(title, QStringLiteral("Edit Block"));
        QCOMPARE(prompt, QStringLiteral("New text:"));
        QCOMPARE(initial, QStringLiteral("old"));
        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(f.texts(), QStringList({"new"}));
        QCOMPARE(label->text(), QStringLiteral("new"));
        // After the edit the label is selected, and no gesture is left open.
        QCOMPARE(f.selected_texts(), QStringList({"new"}));
        QVERIFY(!f.editor->current_label);
    }

    void double_click_edit_cancelled_or_emptied()
    {
        editor_fixture f({QStringLiteral("keep")});
        QLabel* label = f.labels().first();
        {
            // A rejected dialog leaves the block as it was and emits nothing.
            modal_answerer answer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
            f.double_click(centre(label));
            QCOMPARE(answer.answered, 1);
        }
        QCOMPARE(f.changed->count(), 0);
        QCOMPARE(f.texts(), QStringList({"keep"}));
        {
            modal_answerer answer([](QWidget* modal) {
                auto* dialog = static_cast<QInputDialog*>(modal);
                // Accepting an empty text is taken as a real edit.
                dialog->setTextValue(QString());
                dialog->accept();
            });
            f.double_click(centre(label));
        }
        QCOMPARE(f.changed->count(), 1);
        // The block becomes an empty text, not an invalid value.
        QCOMPARE(f.editor->blocks(), QList<block>({block(0, QString(""))}));
    }

    void double_click_on_other_blocks_opens_no_dialog()
    {
        editor_fixture f;
        // A date block and a number block: neither kind is edited by double-click.
        f.editor->add_block(3, 4, false);
        f.editor->add_block(1, number("01", 1), false);
        f.settle();
        modal_answerer answer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        for (QLabel* label : f.labels())
            f.double_click(centre(label));
        // Double-clicking empty space opens no dialog either.
        f.double_click(QPoint(390, 90));
        // Gives any dialog that was queued time to appear before the count is checked.
        QTest::qWait(50);
        QCOMPARE(answer.answered, 0);
        QCOMPARE(f.changed->count(), 0);
    }

    // The first widget spans x 10 to 60 and the second x 66 to 106, both at y 5 to 25. The marker
    // is 15x20, with its top-left at the pointer.
    void marker_index_by_position_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("index");
        QTest::newRow("between the two") << QPoint(40, 8) << 1;
        QTest::newRow("after both") << QPoint(100, 8) << 2;
        // At y 30 the marker is below the row, so it sorts last even though x is 5.
        QTest::newRow("below the row") << QPoint(5, 30) << 2;
        QTest::newRow("before both") << QPoint(0, 2) << 0;
    }

    void marker_index_by_position()
    {
        QFETCH(QPoint, pointer);
        QFETCH(int, index);

        QWidget host;
        QWidget first(&host), second(&host), marker(&host);
        first.setGeometry(10, 5, 50, 20);
        second.setGeometry(66, 5, 40, 20);
        marker.setGeometry(QRect(pointer, QSize(15, 20)));
        // sort_by_position is static, so plain widgets in a host can stand in for labels.
        const QList<QWidget*> sorted = filename_blocks_widget::sort_by_position({&first, &second, &marker});
        QCOMPARE(sorted.indexOf(&marker), index);
        // The first widget is at index 0, unless the marker sorts ahead of it.
        QCOMPARE(sorted.indexOf(&first), index == 0 ? 1 : 0);
    }

    void position_rule()
    {
        QWidget host;
        QWidget a(&host), b(&host), c(&host);
        a.setGeometry(10, 5, 50, 20);
        b.setGeometry(10, 5, 30, 30);
        // Same top-left corner, different sizes: neither goes first, so the rule compares
        // positions only.
        QVERIFY(!filename_blocks_widget::label_position_less(&a, &b)); // same position
        QVERIFY(!filename_blocks_widget::label_position_less(&a, &a));

        // Two rows: everything in the upper row goes first.
        b.setGeometry(200, 5, 40, 20);
        c.setGeometry(0, 40, 40, 20);
        QVERIFY(filename_blocks_widget::label_position_less(&b, &c));
        QVERIFY(!filename_blocks_widget::label_position_less(&c, &b));
        // The row decides before x does: a and b on the upper row, then c.
        QCOMPARE(filename_blocks_widget::sort_by_position({&c, &b, &a}), QList<QWidget*>({&a, &b, &c}));
    }

    void sorting_ends_when_the_rule_is_cyclic()
    {
        // Each goes before the next: the rule is no ordering here.
        QWidget host;
        QWidget a(&host), b(&host), c(&host);
        a.setGeometry(40, 18, 15, 4);
        b.setGeometry(46, 4, 33, 37);
        c.setGeometry(53, 9, 49, 6);
        QVERIFY(filename_blocks_widget::label_position_less(&a, &b));
        QVERIFY(filename_blocks_widget::label_position_less(&b, &c));
        QVERIFY(filename_blocks_widget::label_position_less(&c, &a));
        // With a cyclic rule the sort must still return, keeping every widget once.
        QList<QWidget*> sorted = filename_blocks_widget::sort_by_position({&a, &b, &c});
        QCOMPARE(sorted.size(), 3);
        // Sorting by address compares the result as a set, since any order is allowed here.
        std::sort(sorted.begin(), sorted.end());
        QList<QWidget*> all = {&a, &b, &c};
        std::sort(all.begin(), all.end());
        QCOMPARE(sorted, all);
    }
};

QTEST_MAIN(tst_block_editor)
#include "tst_block_editor.moc"
