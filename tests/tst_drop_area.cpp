// The drop area (what a drop of files, folders and links emits and reports)
// and the file-name validator.

// Local
#include "drop_images_widget.h"
#include "file_name_validator.h"

// Qt
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// STL
#include <iostream>
#include <sstream>

namespace
{
// Collects what is written to std::cout while it lives.
class cout_capture
{
public:
    // Swaps std::cout's buffer for this object's own and keeps the old one so the destructor can
    // restore it; output is captured only while the object lives.
    cout_capture()
        : previous(std::cout.rdbuf(buffer.rdbuf()))
    {
    }
    ~cout_capture() { std::cout.rdbuf(previous); }
    QString text() const { return QString::fromStdString(buffer.str()); }

private:
    // Declared before previous so that it is built first, since previous's initializer already
    // uses buffer.
    std::ostringstream buffer;
    std::streambuf* previous;
};

void write_file(const QString& path)
{
    QFile file(path);
    // QVERIFY returns from this void helper on failure, so the caller's test continues without the
    // file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}
}

class tst_drop_area : public QObject
{
    Q_OBJECT

private:
    // Straight to the widget's handlers: QApplication routes drops to the
    // drag manager's current target, which only a real drag sets.
    static void deliver(QWidget& widget, QEvent* event)
    {
        // Casting to QObject reaches the public event() entry point; virtual dispatch still runs
        // the widget's own drag and drop handlers.
        static_cast<QObject&>(widget).event(event);
    }

    // Drops the URLs on the widget; returns whether the drop was accepted.
    static bool drop(drop_images_widget& widget, const QList<QUrl>& urls)
    {
        widget.setAcceptDrops(true);
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts unaccepted so the return value shows what the widget's handler decided.
        event.setAccepted(false);
        deliver(widget, &event);
        return event.isAccepted();
    }

    static QStringList emitted(const QSignalSpy& spy)
    {
        // Returns the first argument of the last emission, or an empty list if nothing was
        // emitted.
        return spy.isEmpty() ? QStringList() : spy.last().at(0).toStringList();
    }

private slots:
    void drag_enter_accepts_uri_lists_only()
    {
        drop_images_widget widget;
        widget.setAcceptDrops(true);

        QMimeData uris;
        uris.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
        QDragEnterEvent with_uris(QPoint(5, 5), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
        // Reset so the check below sees only the widget's decision; plain text alone must be
        // refused.
        with_uris.setAccepted(false);
        deliver(widget, &with_uris);
        QVERIFY(with_uris.isAccepted());

        QMimeData text;
        text.setText(QStringLiteral("/tmp"));
        QDragEnterEvent with_text(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        with_text.setAccepted(false);
        deliver(widget, &with_text);
        QVERIFY(!with_text.isAccepted());
    }

    void folder_gives_its_files_one_level_deep()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("photos"));
        // mkpath creates photos and its sub folder in one call.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QStringList expected;
        for (const char* name : {"a.jpg", "b.png", "c.tif"})
        {
            expected << QDir(folder).absoluteFilePath(QLatin1String(name));
            write_file(expected.last());
        }
        // Neither the hidden file nor the file in sub may appear in the emitted list.
        write_file(folder + QStringLiteral("/.hidden.jpg"));
        write_file(folder + QStringLiteral("/sub/deep.jpg"));

        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        QVERIFY(drop(widget, {QUrl::fromLocalFile(folder)}));

        QCOMPARE(spy.count(), 1);
        QStringList files = emitted(spy);
        // Sorted because the folder listing order is not fixed.
        files.sort();
        QCOMPARE(files, expected);
        // A folder of ordinary files writes nothing to std::cout.
        QCOMPARE(output.text(), QString());
    }

    void link_is_reported_and_skipped()
    {
        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        QVERIFY(drop(widget, {QUrl(QStringLiteral("https://example.com/photo.jpg"))}));

        QCOMPARE(spy.count(), 1);
        QCOMPARE(emitted(spy), QStringList());
        // A non-local URL is still an accepted drop, but it is skipped and reported with this
        // exact message.
        QCOMPARE(output.text(), QStringLiteral("[Info] https://example.com/photo.jpg is not a local file... skipping\n"));
    }

    void mix_of_file_link_and_missing_path()
    {
        QTemporaryDir dir;
        // The space and the non-ASCII letter check that local paths are emitted unchanged.
        const QString file = dir.filePath(QStringLiteral("photo 1 ä.jpg"));
        write_file(file);
        const QString missing = dir.filePath(QStringLiteral("gone.jpg"));

        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        // Order: a link, a file, a missing path, then the same file again.
        QVERIFY(drop(widget, {QUrl(QStringLiteral("http://example.com/x.jpg")), QUrl::fromLocalFile(file),
                              QUrl::fromLocalFile(missing), QUrl::fromLocalFile(file)}));

        QCOMPARE(spy.count(), 1);
        // Duplicates are left to the models.
        QCOMPARE(emitted(spy), QStringList({file, file}));
        // The messages appear in drop order; the missing path is reported as not being a file.
        QCOMPARE(output.text(), QStringLiteral("[Info] http://example.com/x.jpg is not a local file... skipping\n"
                                               "[Info] Ignoring %1: Not a file!\n")
                                    .arg(missing));
    }

    void drop_without_urls_emits_an_empty_list()
    {
        drop_images_widget widget;
        widget.setAcceptDrops(true);
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        QMimeData mime;
        // An empty uri-list still counts as a drop and emits exactly one empty list.
        mime.setData(QStringLiteral("text/uri-list"), QByteArray());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliver(widget, &event);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(emitted(spy), QStringList());
    }

    void validate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("position");

        // position is the index of the first forbidden character; for acceptable input it stays at
        // the -1 it was given.
        QTest::newRow("plain") << QStringLiteral("holiday_2024 ä.jpg") << int(QValidator::Acceptable) << -1;
        QTest::newRow("empty") << QString() << int(QValidator::Acceptable) << -1;
        // The star at 1 comes first, but the slash at 3 is reported because slashes are checked
        // before stars.
        QTest::newRow("slash is tested before star") << QStringLiteral("a*b/c") << int(QValidator::Invalid) << 3;
        QTest::newRow("colon") << QStringLiteral("12:30") << int(QValidator::Invalid) << 2;
        QTest::newRow("first occurrence") << QStringLiteral("a?b?c") << int(QValidator::Invalid) << 1;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << int(QValidator::Invalid) << 1;
        QTest::newRow("quote") << QStringLiteral("\"") << int(QValidator::Invalid) << 0;
        QTest::newRow("angle brackets") << QStringLiteral("x<y>") << int(QValidator::Invalid) << 1;
        QTest::newRow("pipe") << QStringLiteral("a|") << int(QValidator::Invalid) << 1;
    }

    void validate()
    {
        QFETCH(QString, input);
        QFETCH(int, state);
        QFETCH(int, position);

        file_name_validator validator;
        int pos = -1;
        // pos is both input and output; it is set only when a forbidden character is found.
        QCOMPARE(int(validator.validate(input, pos)), state);
        QCOMPARE(pos, position);
    }

    void fixup_removes_every_forbidden_character()
    {
        file_name_validator validator;
        // Both the slash and the colon are removed: 2024/05:01 becomes 20240501.
        QString date = QStringLiteral("2024/05:01");
        validator.fixup(date);
        QCOMPARE(date, QStringLiteral("20240501"));

        QString all = QStringLiteral("/a:\\b*?\"<c>|");
        validator.fixup(all);
        QCOMPARE(all, QStringLiteral("abc"));
    }

    void line_edit_refuses_forbidden_input()
    {
        QLineEdit edit;
        file_name_validator validator;
        edit.setValidator(&validator);
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        // Shift plus the colon key types a colon, which the validator refuses, so the text stays
        // ab.
        QTest::keyClick(&edit, Qt::Key_Colon, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("ab"));

        // A pasted string containing a forbidden character is rejected as a whole, not stripped,
        // so ab is unchanged.
        edit.insert(QStringLiteral("a:b"));
        QCOMPARE(edit.text(), QStringLiteral("ab"));
        // Allowed input such as a hyphen goes through.
        edit.insert(QStringLiteral("-c"));
        QCOMPARE(edit.text(), QStringLiteral("ab-c"));
    }
};

QTEST_MAIN(tst_drop_area)
#include "tst_drop_area.moc"
