// The drop area (what a drop of files, folders and links emits and reports)
// and the file-name validator.

// Local
#include "cout_capture.h"
#include "editors/drop_images_widget.h"
#include "editors/file_name_validator.h"
#include "fifo_file.h"
#include "frame_box_answerer.h"

// Qt
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

// STL
#include <iostream>
#include <sstream>

// POSIX
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Exercises drop_images_widget by sending it hand-built drag-enter and drop events and watching
// three things: its files_dropped signal, the text collected by cout_capture, and the boxes_seen
// and text recorded by frame_box_answerer. It also checks file_name_validator both on its own and
// inside a QLineEdit. Files, folders, FIFOs and links are made inside QTemporaryDir folders. Some
// of them get names written as raw bytes through POSIX open, so those names need not decode to the
// same text. An English translator is installed first, because the report and box texts are
// compared in full.
void write_file(const QString& path)
{
    // A failed QVERIFY in this helper returns only from the helper. The calling test goes on
    // running, but it is already marked failed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// A file whose name is given as the file system's bytes.
void write_native(const QString& folder, const QByteArray& name)
{
    // encodeName turns the folder into file-system bytes, and the name is appended untouched, so
    // the name's bytes reach the disk without passing through QString.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    // O_EXCL makes a second call with the same name fail instead of reusing the file, so two names
    // that decode alike must still be two separate entries.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    // The name's own bytes become the file's content, and the check fails unless they are written
    // in full.
    QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
    ::close(fd);
}

const QByteArray latin1_name("caf\xE9.jpg"); // from an old archive
const QByteArray replacement_name("caf\xEF\xBF\xBD.jpg"); // a real U+FFFD in the name
const QByteArray byte_order_mark_name("\xEF\xBB\xBF"
                                      "b.jpg"); // decodes to b.jpg
}

class tst_drop_area : public QObject
{
    Q_OBJECT

    // The interface in English, plural forms included.
    QTranslator english;

private:
    // Straight to the widget's handlers: QApplication routes drops to the
    // drag manager's current target, which only a real drag sets.
    static void deliver(QWidget& widget, QEvent* event) { static_cast<QObject&>(widget).event(event); }

    // Drops the URLs on the widget; returns whether the drop was accepted.
    static bool drop(drop_images_widget& widget, const QList<QUrl>& urls)
    {
        // Drops are switched on here, so each test can pass in a bare widget.
        widget.setAcceptDrops(true);
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so isAccepted afterwards reports the widget's own decision and not the
        // event's default accepted state.
        event.setAccepted(false);
        deliver(widget, &event);
        return event.isAccepted();
    }

    static QStringList emitted(const QSignalSpy& spy)
    {
        // Returns the list from the most recent emission, or an empty list when nothing was
        // emitted. The number of emissions is checked separately.
        return spy.isEmpty() ? QStringList() : spy.last().at(0).toStringList();
    }

private slots:
    void initTestCase()
    {
        // Must succeed before any test runs, because the expected report and box texts are the
        // English translation's.
        QVERIFY(english.load(QStringLiteral(":/translations/en")));
        QCoreApplication::installTranslator(&english);
    }

    // The enter event decides whether a drag may continue: a URL list is accepted, while plain
    // text holding a path is not.
    void drag_enter_accepts_uri_lists_only()
    {
        drop_images_widget widget;
        widget.setAcceptDrops(true);

        QMimeData uris;
        uris.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
        QDragEnterEvent with_uris(QPoint(5, 5), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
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

    // Only the dropped folder's own visible files are listed. The hidden file and the file inside
    // sub are left out, and nothing is printed.
    void folder_gives_its_files_one_level_deep()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QStringList expected;
        for (const char* name : {"a.jpg", "b.png", "c.tif"}) {
            expected << QDir(folder).absoluteFilePath(QLatin1String(name));
            write_file(expected.last());
        }
        write_file(folder + QStringLiteral("/.hidden.jpg"));
        write_file(folder + QStringLiteral("/sub/deep.jpg"));

        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        QVERIFY(drop(widget, {QUrl::fromLocalFile(folder)}));

        QCOMPARE(spy.count(), 1);
        QStringList files = emitted(spy);
        // Sorted because the emission order follows the directory listing, which the test does not
        // fix.
        files.sort();
        QCOMPARE(files, expected);
        QCOMPARE(output.text(), QString());
    }

    // A non-local URL still leads to exactly one emission, carrying an empty list, plus one info
    // line.
    void link_is_reported_and_skipped()
    {
        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        QVERIFY(drop(widget, {QUrl(QStringLiteral("https://example.com/photo.jpg"))}));

        QCOMPARE(spy.count(), 1);
        QCOMPARE(emitted(spy), QStringList());
        QCOMPARE(output.text(),
                 QStringLiteral("[Info] https://example.com/photo.jpg is not a local file... skipping\n"));
    }

    // One drop reports problems item by item in URL order: the link first, then the missing path
    // as not a file. Both copies of the existing file are kept.
    void mix_of_file_link_and_missing_path()
    {
        QTemporaryDir dir;
        // The space and the non-ASCII letter show that local paths are emitted unchanged.
        const QString file = dir.filePath(QStringLiteral("photo 1 ä.jpg"));
        write_file(file);
        const QString missing = dir.filePath(QStringLiteral("gone.jpg"));

        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        QVERIFY(drop(widget,
                     {QUrl(QStringLiteral("http://example.com/x.jpg")), QUrl::fromLocalFile(file),
                      QUrl::fromLocalFile(missing), QUrl::fromLocalFile(file)}));

        QCOMPARE(spy.count(), 1);
        // Duplicates are left to the models.
        QCOMPARE(emitted(spy), QStringList({file, file}));
        QCOMPARE(output.text(),
                 QStringLiteral("[Info] http://example.com/x.jpg is not a local file... skipping\n"
                                "[Info] Ignoring %1: Not a file!\n")
                     .arg(missing));
    }

    // Reading a FIFO blocks until a writer comes: only regular files are
    // listed. A path named itself is reported; a folder's FIFO is passed
    // over like its subfolders.
    void non_regular_files_are_left_out_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("reported");
        // A dropped FIFO, or a link to one, is reported under its own path. Dropping the folder
        // lists only photo.jpg and reports nothing, and the link is passed over as well.
        QTest::newRow("FIFO") << "pipe.jpg" << QStringList() << "pipe.jpg";
        QTest::newRow("link to a FIFO") << "link.jpg" << QStringList() << "link.jpg";
        QTest::newRow("folder holding both") << "." << QStringList({"photo.jpg"}) << "";
    }

    void non_regular_files_are_left_out()
    {
        QFETCH(QString, dropped);
        QFETCH(QStringList, files);
        QFETCH(QString, reported);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir folder(dir.path());
        write_file(folder.absoluteFilePath(QStringLiteral("photo.jpg")));
        fifo_file fifo(folder.absoluteFilePath(QStringLiteral("pipe.jpg")));
        QVERIFY(fifo.ok());
        // Makes link.jpg a symbolic link to the FIFO, so the link's name looks like any other
        // image name.
        QVERIFY(QFile::link(folder.absoluteFilePath(QStringLiteral("pipe.jpg")),
                            folder.absoluteFilePath(QStringLiteral("link.jpg"))));

        drop_images_widget widget;
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        cout_capture output;
        // cleanPath turns the "." row into the folder path itself; for example "/tmp/x/." becomes
        // "/tmp/x".
        QVERIFY(drop(widget, {QUrl::fromLocalFile(QDir::cleanPath(folder.absoluteFilePath(dropped)))}));

        QCOMPARE(spy.count(), 1);
        QStringList expected;
        for (const QString& name : files)
            expected << folder.absoluteFilePath(name);
        QCOMPARE(emitted(spy), expected);
        // An empty reported value means no output is expected at all.
        QCOMPARE(output.text(),
                 reported.isEmpty()
                     ? QString()
                     : QStringLiteral("[Info] Ignoring %1: Not a file!\n").arg(folder.absoluteFilePath(reported)));
    }

    // Empty uri-list data still counts as a drop and gives one emission of an empty list.
    void drop_without_urls_emits_an_empty_list()
    {
        drop_images_widget widget;
        widget.setAcceptDrops(true);
        QSignalSpy spy(&widget, &drop_images_widget::files_dropped);
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), QByteArray());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliver(widget, &event);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(emitted(spy), QStringList());
    }

    void unrepresentable_names_in_a_folder_are_left_out_with_one_box()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path();
        write_native(folder, latin1_name);
        write_native(folder, replacement_name);
        write_native(folder, byte_order_mark_name);
        write_native(folder, "b.jpg");
        // is_representable refuses latin1_name and byte_order_mark_name and accepts
        // replacement_name, so the folder holds two refused names and two kept ones.
        QVERIFY(!drop_images_widget::is_representable(latin1_name));
        QVERIFY(!drop_images_widget::is_representable(byte_order_mark_name));
        QVERIFY(drop_images_widget::is_representable(replacement_name));

        // The widget is parented to a window, which deletes it when the window goes out of scope
        // at the end of the test.
        QWidget window;
        auto* widget = new drop_images_widget(&window);
        QSignalSpy spy(widget, &drop_images_widget::files_dropped);
        frame_box_answerer answerer;
        cout_capture output;
        QVERIFY(drop(*widget, {QUrl::fromLocalFile(folder)}));

        QStringList files = emitted(spy);
        files.sort();
        QCOMPARE(files,
                 QStringList({folder + QStringLiteral("/b.jpg"),
                              folder + QLatin1Char('/') + QFile::decodeName(replacement_name)}));
        // Each refused name is reported with its path rebuilt from the raw bytes and then decoded,
        // the same way the widget reads the folder.
        for (const QByteArray& name : {latin1_name, byte_order_mark_name})
            QVERIFY(output.text().contains(QStringLiteral("[Info] Ignoring %1: its name cannot be represented\n")
                                               .arg(QFile::decodeName(QFile::encodeName(folder) + '/' + name))));
        QCOMPARE(output.text().count(QStringLiteral("[Info] Ignoring")), 2);
        // QTRY_COMPARE polls because the box can arrive after the drop returns. The two refusals
        // share one box, whose text uses the plural form.
        QTRY_COMPARE(answerer.boxes_seen, 1);
        QVERIFY(answerer.text.startsWith(QStringLiteral("2 files could not be added: their names")));
        // Waiting again and counting once more shows that no second box follows.
        QTest::qWait(50);
        QCOMPARE(answerer.boxes_seen, 1);
    }

    // The URL names the first file by its raw bytes, and the second file's name is its look-alike.
    // The drop must emit neither file and must report one refusal in one box, with the singular
    // text.
    void dropped_unrepresentable_file_never_opens_its_look_alike()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        write_native(dir.path(), "caf\xFF.jpg");
        write_native(dir.path(), replacement_name);
        // A file manager percent-encodes the name's own bytes.
        const QUrl url = QUrl::fromEncoded(QUrl::fromLocalFile(dir.path()).toEncoded() + "/caf%FF.jpg");
        QVERIFY(url.isLocalFile());

        QWidget window;
        auto* widget = new drop_images_widget(&window);
        QSignalSpy spy(widget, &drop_images_widget::files_dropped);
        frame_box_answerer answerer;
        cout_capture output;
        QVERIFY(drop(*widget, {url}));

        QCOMPARE(spy.count(), 1);
        QCOMPARE(emitted(spy), QStringList());
        QVERIFY(output.text().endsWith(QStringLiteral(": its name cannot be represented\n")));
        QTRY_COMPARE(answerer.boxes_seen, 1);
        QVERIFY(answerer.text.startsWith(QStringLiteral("1 file could not be added: its name")));
    }

    // representable_paths works directly on chosen paths. It counts refusals in its out parameter
    // and prints one line for each.
    void chosen_path_that_may_name_another_file_is_left_out()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        write_native(dir.path(), replacement_name);
        write_native(dir.path(), "b.jpg");
        const QString look_alike = dir.path() + QLatin1Char('/') + QFile::decodeName(replacement_name);
        const QString plain = dir.path() + QStringLiteral("/b.jpg");

        // Alone, the real U+FFFD name and b.jpg are what they say.
        int left_out = 0;
        // With no other entries decoding to the same text, both paths are kept unchanged and
        // left_out stays 0.
        QCOMPARE(drop_images_widget::representable_paths({look_alike, plain}, left_out),
                 QStringList({look_alike, plain}));
        QCOMPARE(left_out, 0);

        // Beside names that decode to the same texts, either could be meant.
        write_native(dir.path(), "caf\xFF.jpg");
        write_native(dir.path(), byte_order_mark_name);
        cout_capture output;
        // Once the two entries that decode to the same texts exist, both paths are refused,
        // left_out becomes 2, and two lines are printed.
        QCOMPARE(drop_images_widget::representable_paths({look_alike, plain}, left_out), QStringList());
        QCOMPARE(left_out, 2);
        QCOMPARE(output.text().count(QStringLiteral(": its name cannot be represented\n")), 2);
    }

    // position is where validate leaves pos: -1 when the input is acceptable, otherwise the index
    // of a forbidden character. Characters are searched in a fixed order, so in "a*b/c" the slash
    // at index 3 is found before the star at index 1. Within one character kind, the first
    // occurrence wins.
    void validate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("position");

        QTest::newRow("plain") << QStringLiteral("holiday_2024 ä.jpg") << int(QValidator::Acceptable) << -1;
        QTest::newRow("empty") << QString() << int(QValidator::Acceptable) << -1;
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
        // pos starts at -1, which is also what the acceptable rows expect to find afterwards.
        int pos = -1;
        QCOMPARE(int(validator.validate(input, pos)), state);
        QCOMPARE(pos, position);
    }

    // fixup deletes forbidden characters without replacing them. The second case holds all nine
    // characters that the validate rows refuse.
    void fixup_removes_every_forbidden_character()
    {
        file_name_validator validator;
        QString date = QStringLiteral("2024/05:01");
        validator.fixup(date);
        QCOMPARE(date, QStringLiteral("20240501"));

        QString all = QStringLiteral("/a:\\b*?\"<c>|");
        validator.fixup(all);
        QCOMPARE(all, QStringLiteral("abc"));
    }

    // On a QLineEdit, an Invalid verdict refuses the whole keystroke or insert: inserting "a:b"
    // adds nothing at all, not "ab", while "-c" goes in whole.
    void line_edit_refuses_forbidden_input()
    {
        QLineEdit edit;
        file_name_validator validator;
        edit.setValidator(&validator);
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Colon, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("ab"));

        edit.insert(QStringLiteral("a:b"));
        QCOMPARE(edit.text(), QStringLiteral("ab"));
        edit.insert(QStringLiteral("-c"));
        QCOMPARE(edit.text(), QStringLiteral("ab-c"));
    }
};

QTEST_MAIN(tst_drop_area)
#include "tst_drop_area.moc"
