// The replacement editor: adding pairs (with the question when a search text
// is already used), setting and reading back, selection, deleting by key and
// by dragging out, and re-ordering by drag.

// Local
#include "editor_mouse_driver.h"
#include "editors/filename_blocks_widget.h"
#include "frame_box_answerer.h"
#include "editors/replace_block_widget.h"

// Qt
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

// STL
#include <memory>

using pair_type = presets_model::replacement_block_type;

namespace
{
// Builds an editor inside a shown 400 by 100 host and spies on blocks_changed; tests read the pair
// labels back by text, selection property and order.
struct editor_fixture : editor_mouse_driver
{
    editor_fixture()
    {
        // Inside a host, as in the window: its layout's minimum size may be
        // negative, which a top-level widget would warn about.
        host = std::make_unique<QWidget>();
        host->resize(400, 100);
        editor = new replace_block_widget(host.get());
        target = editor;
        // The editor fills the host, so points a test uses, such as (390, 90) for empty space, lie
        // in its 400 by 100 area.
        editor->setGeometry(0, 0, 400, 100);
        host->show();
        settle();
        // Made after the first settle, so the spy counts only the changes the test itself causes.
        changed = std::make_unique<QSignalSpy>(editor, &replace_block_widget::blocks_changed);
    }

    QList<QLabel*> labels() const { return labels_with("replace_what"); }

    QStringList texts() const
    {
        QStringList result;
        for (QLabel* label : labels())
            result << label->text();
        return result;
    }

    QStringList selected_texts() const
    {
        QStringList result;
        for (QLabel* label : labels()) {
            // Selection is read from each label's "is_selected" property, in the order labels()
            // gives.
            if (label->property("is_selected").toBool())
                result << label->text();
        }
        return result;
    }

    // Adds and settles so the new label has its place.
    void add(const QString& what, const QString& with)
    {
        editor->add_replacement(what, with, false);
        settle();
    }

    std::unique_ptr<QWidget> host;
    replace_block_widget* editor = nullptr;
    std::unique_ptr<QSignalSpy> changed;
};

QPoint centre(const QWidget* widget)
{
    // Geometry is relative to the label's parent, so this is the centre in that parent's
    // coordinates.
    return widget->geometry().center();
}
}

class tst_replacement_editor : public QObject
{
    Q_OBJECT

private slots:
    void adding_the_same_pair_twice()
    {
        editor_fixture f;
        // Would answer Yes to any message box; boxes_seen shows that none was opened.
        frame_box_answerer answer(QMessageBox::Yes);
        f.add("a", "b");
        f.add("a", "b");
        QCOMPARE(f.texts(), QStringList({"a to b"}));
        // Only the first add counts, since the identical second one changes nothing.
        QCOMPARE(f.changed->count(), 1);
        QCOMPARE(answer.boxes_seen, 0);
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"a", "b"}}));
    }

    void label_texts()
    {
        editor_fixture f;
        f.add("x", "");
        f.add("%2", "y");
        f.add("<b>z</b>", "%1");
        // Percent markers and HTML tags come out literally, and an empty replacement reads as
        // "Delete x".
        QCOMPARE(f.texts(), QStringList({"Delete x", "%2 to y", "<b>z</b> to %1"}));
        QCOMPARE(f.labels()[2]->textFormat(), Qt::PlainText);
        // The delete pair keeps an empty replacement in the label's property.
        QCOMPARE(f.labels()[0]->property("replace_with").toString(), QString());
        QCOMPARE(f.labels()[0]->styleSheet(), filename_blocks_widget::label_sheet_normal);
        QCOMPARE(f.changed->count(), 3);
    }

    void replace_question_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("a to c");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("a to b");
        // The row where the box is closed keeps the old pair, as No does.
        QTest::newRow("closed") << int(QMessageBox::NoButton) << QStringLiteral("a to b");
    }

    void replace_question()
    {
        QFETCH(int, button);
        QFETCH(QString, text);

        editor_fixture f;
        f.add("a", "b");
        f.add("x", "y");
        QLabel* first = f.labels()[0];
        // The first pair is selected before its search text is added again.
        f.click(centre(first));
        {
            frame_box_answerer answer{QMessageBox::StandardButton(button)};
            f.add("a", "c");
            QCOMPARE(answer.boxes_seen, 1);
            QCOMPARE(answer.title, QStringLiteral("Replace substitution?"));
            QCOMPARE(answer.text,
                     QStringLiteral("Do you want to replace the current substitution for 'a' ('b') with 'c'?"));
        }
        // Two adds plus the third one.
        QCOMPARE(f.changed->count(), 3); // emitted whatever the answer
        QCOMPARE(f.labels().size(), 2);
        // The same label object is updated in place, not replaced.
        QCOMPARE(f.labels()[0], first);
        QCOMPARE(f.texts(), QStringList({text, "x to y"}));
        // section(' ', 2) takes the third word of the text: "a to c" gives "c".
        QCOMPARE(f.editor->replacements().first(), pair_type("a", text.section(' ', 2)));
        QCOMPARE(f.selected_texts(), QStringList({text}));
    }

    void set_replacements_replaces_in_place_without_asking()
    {
        editor_fixture f;
        f.add("old", "1");
        frame_box_answerer answer(QMessageBox::No);
        // The old pair is dropped, and the repeated "a" updates its first place rather than
        // appending, so "a" stays first with value 3.
        f.editor->set_replacements({{"a", "1"}, {"b", "2"}, {"a", "3"}});
        f.settle();
        QCOMPARE(answer.boxes_seen, 0);
        // One for the add and one for the whole set call.
        QCOMPARE(f.changed->count(), 2);
        QCOMPARE(f.texts(), QStringList({"a to 3", "b to 2"}));
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"a", "3"}, {"b", "2"}}));

        // The labels just released must not take the update of a repeated search text.
        f.editor->set_replacements({{"a", "1"}, {"a", "4"}});
        f.settle();
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"a", "4"}}));
        QCOMPARE(f.texts(), QStringList({"a to 4"}));
        QCOMPARE(answer.boxes_seen, 0);
    }

    void clear_then_add_asks_nothing()
    {
        editor_fixture f;
        f.add("a", "b");
        f.editor->clear_replacements();
        // Clearing emits once, and the cleared search text then counts as unused.
        QCOMPARE(f.changed->count(), 2);
        QVERIFY(f.editor->replacements().isEmpty());
        frame_box_answerer answer(QMessageBox::No);
        f.add("a", "c");
        QCOMPARE(answer.boxes_seen, 0);
        QCOMPARE(f.texts(), QStringList({"a to c"}));
    }

    void delete_key_then_add_again()
    {
        editor_fixture f;
        f.add("a", "1");
        f.add("b", "2");
        f.add("c", "3");
        // Nothing is selected, so Backspace removes nothing and emits nothing.
        QTest::keyClick(f.editor, Qt::Key_Backspace);
        QCOMPARE(f.changed->count(), 3);

        f.click(centre(f.labels()[0]));
        f.click(centre(f.labels()[2]), Qt::ControlModifier);
        QTest::keyClick(f.editor, Qt::Key_Delete);
        // Both selected pairs go in a single change.
        QCOMPARE(f.changed->count(), 4);
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"b", "2"}}));

        frame_box_answerer answer(QMessageBox::No);
        f.add("a", "9");
        QCOMPARE(answer.boxes_seen, 0);
        // The deleted "a" is forgotten, so adding it again appends at the end without a question.
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"b", "2"}, {"a", "9"}}));
    }

    void selection_by_click_and_ctrl_click()
    {
        editor_fixture f;
        f.add("a", "1");
        f.add("b", "2");
        f.add("c", "3");
        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]));
        f.click(centre(labels[1]), Qt::ControlModifier);
        QCOMPARE(f.selected_texts(), QStringList({"a to 1", "b to 2"}));
        // Ctrl-click on a selected label deselects it.
        f.click(centre(labels[0]), Qt::ControlModifier);
        QCOMPARE(f.selected_texts(), QStringList({"b to 2"}));
        QCOMPARE(labels[1]->styleSheet(), filename_blocks_widget::label_sheet_selected);
        // A plain click replaces the whole selection.
        f.click(centre(labels[2]));
        QCOMPARE(f.selected_texts(), QStringList({"c to 3"}));
        f.click(QPoint(390, 90));
        QVERIFY(f.selected_texts().isEmpty());
        // Selection changes never emit blocks_changed; all 3 come from the adds.
        QCOMPARE(f.changed->count(), 3);
    }

    void double_click_leaves_the_label_selected()
    {
        editor_fixture f;
        f.add("a", "1");
        f.add("b", "2");
        const QList<QLabel*> labels = f.labels();
        f.click(centre(labels[0]));
        const QPoint pos = centre(labels[1]);
        f.press(pos);
        f.release(pos);
        // Press, release, double click and release follow the events of a real double click; the
        // second label ends up the only one selected and nothing changes.
        QTest::mouseDClick(f.editor, Qt::LeftButton, Qt::NoModifier, pos);
        f.release(pos);
        QCOMPARE(f.selected_texts(), QStringList({"b to 2"}));
        QCOMPARE(f.changed->count(), 2);
    }

    void drag_reorders_the_pairs()
    {
        editor_fixture f;
        f.add("a", "1");
        f.add("b", "2");
        f.add("c", "3");
        const QList<QLabel*> labels = f.labels();
        // Drops c just left of a's left edge at the same height, which puts it first.
        f.drag(centre(labels[2]), QPoint(labels[0]->geometry().left() - 2, centre(labels[2]).y()));
        // One change for the move on top of the three adds.
        QCOMPARE(f.changed->count(), 4);
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"c", "3"}, {"a", "1"}, {"b", "2"}}));

        // Back where it was: no change.
        const QPoint from = centre(labels[1]);
        // A drag that ends where it started moves nothing and emits nothing.
        f.drag(from, from);
        QCOMPARE(f.changed->count(), 4);
    }

    void drag_out_removes_the_pair()
    {
        editor_fixture f;
        f.add("a", "1");
        f.add("b", "2");
        const QPoint from = centre(f.labels()[0]);
        // 300 below the start is outside the 100-high editor, which removes the pair.
        f.drag(from, from + QPoint(0, 300));
        QCOMPARE(f.changed->count(), 3);
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"b", "2"}}));

        frame_box_answerer answer(QMessageBox::No);
        f.add("a", "5");
        QCOMPARE(answer.boxes_seen, 0);
        // The re-added pair is appended at the end, as after a delete by key.
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"b", "2"}, {"a", "5"}}));
    }

    void remove_replacement_by_search_text()
    {
        editor_fixture f;
        f.add("a", "1");
        f.add("b", "2");
        f.editor->remove_replacement("a");
        QCOMPARE(f.changed->count(), 3);
        QCOMPARE(f.editor->replacements(), QList<pair_type>({{"b", "2"}}));
        frame_box_answerer answer(QMessageBox::No);
        f.add("a", "3");
        // The removed search text can be added again without a question.
        QCOMPARE(answer.boxes_seen, 0);
    }
};

QTEST_MAIN(tst_replacement_editor)
#include "tst_replacement_editor.moc"
