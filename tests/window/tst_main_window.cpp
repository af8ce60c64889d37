// The main window: its start state, adding files, the block menus, the
// extension warning, renaming and undoing, the strip's two signals, presets,
// closing, and everything deferred while files are being added.

// Local
#include "process_movement.h"
#include "window_part.h"
#include "window/MainWindow.h"
#include "editors/custom_tableview_header.h"
#include "metadata/exif_cache.h"
#include "editors/filename_blocks_widget.h"
#include "renaming/filenames_list_model.h"
#include "frame_box_answerer.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"
#include "renaming/presets_model.h"
#include "renaming/rename_batch.h"
#include "slow_exiftool.h"
#include "metadata/sort_images_set_proxy_model.h"
#include "window/startup_registrations.h"
#include "renaming/thumbnail_files.h"
#include "thumbnails/thumbnail_pool.h"
#include "editors/dialog_settings.h"
#include "ost/frame/application_log.h"
#include "ost/widgets/button_dark.h"
#include "ost/widgets/dialog_3rd_part_lib_info.h"
#include "ost/widgets/dialog_about.h"
#include "ost/exiftool/exiftool.h"
#include "ost/exiftool/exiftool_program.h"
#include "ost/frame/help.h"
#include "ost/frame/language.h"
#include "ost/widgets/progress_dialog.h"

// Qt
#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QRadioButton>
#include <QScreen>
#include <QFileOpenEvent>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QSettings>
#include <QTranslator>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

// STL
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

// POSIX
#include <unistd.h>

namespace
{
// Answers the next input dialog with a text (or cancels it).
class input_answerer : public QObject
{
public:
    // Polls every 10 ms for the active modal input dialog and answers each new one once. An input
    // dialog runs its own event loop, in which this timer still fires, so the answer is given from
    // inside that loop and the dialog's caller gets it when exec returns. The optional function
    // runs after the dialog is found and before it is answered, so a test can change the window's
    // state while the dialog is open.
    explicit input_answerer(const QString& answer, bool accept = true, std::function<void()> meanwhile = {})
        : text(answer), confirm(accept), before_answer(std::move(meanwhile))
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // Null when there is no modal widget or the modal is of another kind. The comparison
            // with last skips a dialog already answered, which can still be the active modal on
            // the next tick until its loop has returned.
            if (!dialog || dialog == last)
                return;
            last = dialog;
            // Counts distinct dialogs, not ticks; tests compare it with the number of dialogs one
            // click should bring up, usually 1.
            ++seen;
            if (before_answer)
                before_answer();
            if (confirm) {
                // The text is set before accept, so the caller reads it as the value the user
                // typed.
                dialog->setTextValue(text);
                dialog->accept();
            } else
                dialog->reject();
        });
        timer.start();
    }
    // Number of distinct dialogs answered so far; public so a test can check it after the click
    // that opened the dialog.
    int seen = 0;

private:
    QString text;
    bool confirm;
    std::function<void()> before_answer;
    QTimer timer;
    // A QPointer turns null when its dialog is destroyed, so a later dialog that happens to get
    // the same address is not mistaken for the one already answered.
    QPointer<QInputDialog> last;
};

// Hands each new modal widget (but message boxes and input dialogs) to a
// function, which must close it.
class modal_handler : public QObject
{
public:
    // Uses the same polling scheme as input_answerer but hands every other kind of modal to the
    // function. Message boxes and input dialogs are left to their own answerers, so several
    // answerers can run in one test without taking each other's dialogs.
    explicit modal_handler(std::function<void(QWidget*)> handle) : handler(std::move(handle))
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Skipped on each tick: no modal, the modal already handed over, and the two kinds the
            // other answerers deal with.
            if (!modal || modal == last || qobject_cast<QMessageBox*>(modal) || qobject_cast<QInputDialog*>(modal))
                return;
            last = modal;
            ++seen;
            // The function must close the modal; if it does not, the modal stays active and, being
            // equal to last, is not handed over again.
            handler(modal);
        });
        timer.start();
    }
    // Number of distinct modals handed to the function; tests expect 1 for one click.
    int seen = 0;

private:
    std::function<void(QWidget*)> handler;
    QTimer timer;
    // Guarded pointer, so a destroyed modal is not matched against a new one at the same address.
    QPointer<QWidget> last;
};

// Takes the URLs the program hands to the system browser.
class browser_stand_in : public QObject
{
    Q_OBJECT

public:
    // Every URL received, in order; the help row expects exactly one.
    QList<QUrl> opened;

public slots:
    // QDesktopServices::setUrlHandler is given this object and the slot name "open", and calls the
    // slot with the URL. Q_OBJECT is needed so the slot can be found by its name.
    void open(const QUrl& url) { opened.append(url); }
};

// The header's sort box. In these tests entry 0 is the filename order and entry 6 is the order
// that follows a drag of the thumbnails.
QComboBox* sort_choice(QWidget& window)
{
    return part<custom_tableview_header>(window)->sort_combobox;
}

// Display texts of one column of the filename list, row 0 first. Column 1 is the one the tests
// read the names from, for example to check the order after a sort or a drag.
QStringList column(QWidget& window, int column_index)
{
    auto* names = part<filenames_list_model>(window);
    QStringList texts;
    for (int row = 0; row < names->rowCount(); ++row)
        texts.append(names->index(row, column_index).data(Qt::DisplayRole).toString());
    return texts;
}

// Only files, sorted by name, so the result can be compared with a literal list whatever order the
// file system returns.
QStringList file_names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The name is looked up in column 0; the preset itself is stored under Qt::UserRole in column 1 of
// the same row. When no row matches, a default preset with no blocks comes back, so a missing name
// fails the block count check instead of crashing.
presets_model::preset_type stored_preset(presets_model* presets, const QString& name)
{
    for (int row = 0; row < presets->rowCount(); ++row)
        if (presets->index(row, 0).data().toString() == name)
            return presets->data(presets->index(row, 1), Qt::UserRole).value<presets_model::preset_type>();
    return {};
}

// The item view whose model is the window's presets_model. If there is none, qFatal ends the whole
// run, because every later step would use the view.
QAbstractItemView* preset_view(QWidget& window)
{
    auto* presets = part<presets_model>(window);
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
        if (view->model() == presets)
            return view;
    qFatal("no preset list in the window");
    return nullptr;
}

// Holds the files-in-use lock on a thread of its own, so a thumbnail job stops
// before its decode until the lock is let go.
class files_lock_holder
{
public:
    // Starts the thread, then waits until the thread owns the mutex. When the constructor returns
    // the lock is surely held, so any thumbnail job started after this point blocks on it.
    files_lock_holder()
        : thread([this] {
              // The lock is taken and released on the same thread, as a std::mutex requires; that
              // is why a thread of its own holds it instead of the test thread.
              thumbnail_files_mutex.lock();
              holding = true;
              // Polls the flag every 5 ms; release can come from the GUI thread at any time, for
              // example from a timer during the event loop.
              while (!released)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              thumbnail_files_mutex.unlock();
          })
    {
        // Spins in 1 ms steps until the thread reports that it holds the lock.
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Releases and joins, so the mutex is unlocked and the thread ended even when a test returns
    // early on a failed check. Calling release twice only sets the flag again.
    ~files_lock_holder()
    {
        release();
        thread.join();
    }
    // Lets the thread unlock within about 5 ms; the destructor still waits for it.
    void release() { released = true; }

private:
    // Set by the thread once it owns the mutex.
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    // Declared after both flags on purpose: members are built in declaration order, and the
    // thread's function reads the flags as soon as it starts.
    std::thread thread;
};

// True once no thumbnail job is counted as busy and none as running, within slow_work_ms. Both
// counters are checked, so a job that has been queued but has not yet started also keeps this
// waiting.
bool wait_idle()
{
    return QTest::qWaitFor([] { return busy_thumbnail_jobs() == 0 && running_thumbnail_jobs.load() == 0; },
                           slow_work_ms);
}

// Qt shows a tooltip in a top-level widget of its internal class QTipLabel; here that widget is
// found by its class name among the top-level widgets.
QWidget* visible_tooltip()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    return nullptr;
}

// The tooltip of a widget as drawn; empty when none shows.
QImage tooltip_picture(QWidget* widget)
{
    // Any tooltip still up is hidden and waited for, so the grab below cannot catch the tooltip of
    // the widget checked before. If it does not go within slow_work_ms, a null image is returned.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !visible_tooltip(); }, slow_work_ms))
        return {};
    // Shows the widget's own tooltip text at its centre, as hovering would, without moving the
    // mouse.
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
    QWidget* tip = visible_tooltip();
    // The label is rendered into a pixmap and converted to an image; without a tooltip, for
    // example when the text is empty, the result is a null image, which the caller checks.
    QImage picture = tip ? tip->grab().toImage() : QImage();
    QToolTip::hideText();
    return picture;
}

// The tooltip's ground at its left edge, top to bottom: the border, then
// the ground itself (which may be a gradient).
QList<QRgb> ground_of(const QImage& picture)
{
    // Two columns, x = 0 and then x = 1, each top to bottom: for a tooltip 20 px high that is 40
    // colours. Comparing such lists compares the border and the ground of two tooltips without
    // touching their text.
    QList<QRgb> ground;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < picture.height(); ++y)
            ground.append(picture.pixel(x, y));
    return ground;
}

// Collects what the process writes to its standard output while it lives
// (as the application log does), and passes it on at the end.
class standard_output_capture
{
public:
    // C stdio is flushed first so that text already buffered goes to the real output. Then
    // descriptor 1 is duplicated, to be restored later, and pointed at the temporary file, which
    // catches both stdio and direct writes from here on.
    standard_output_capture()
    {
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        ::dup2(::fileno(file), STDOUT_FILENO);
    }
    // Reads everything collected before restoring the real descriptor, then writes the bytes
    // there, so the test's own output still shows what the program printed while it was captured.
    ~standard_output_capture()
    {
        const QByteArray bytes = collected();
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        // Closing the stream that tmpfile made also removes the file.
        std::fclose(file);
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
    // The collected bytes so far, decoded as UTF-8; it can be called while capture is still going
    // on.
    QString text() const { return QString::fromUtf8(collected()); }

private:
    // By offset: the file position is shared with whoever writes meanwhile.
    QByteArray collected() const
    {
        // Flushes the C buffer, so text still held there reaches the file before it is read.
        std::fflush(stdout);
        QByteArray bytes;
        char block[65536];
        ssize_t count = 0;
        // pread reads at an explicit offset and leaves the file position alone, so writers keep
        // appending where they were. The offset is the number of bytes gathered so far, for
        // example 0 and then 65536 after one full block. The loop ends on 0 at end of file, or on
        // -1.
        while ((count = ::pread(::fileno(file), block, sizeof block, static_cast<off_t>(bytes.size()))) > 0)
            bytes.append(block, static_cast<int>(count));
        return bytes;
    }

    // Temporary file that is removed when closed; descriptor 1 and this stream share it while the
    // capture lives.
    std::FILE* file = std::tmpfile();
    // Duplicate of the real standard output; -1 until the constructor sets it.
    int saved = -1;
};

// Set in a child of this test that runs one row on a larger screen.
const char* const large_screen_variable = "TST_MAIN_WINDOW_LARGE_SCREEN";

// Runs one row of this test in a child whose screen holds the window and a
// dialog centred on it: the offscreen screen is 800 x 600, smaller than the
// window, and at scale 0.5 it is 1600 x 1200 in the window's units.
bool run_on_large_screen(const QString& row, QString& output)
{
    // Starts from this process's environment and adds the scale factor and the marker. With the
    // marker set, the child runs the row itself instead of starting another child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("0.5"));
    environment.insert(QLatin1String(large_screen_variable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same test binary, given one argument in QtTest's function:tag form, so that only that
    // row runs.
    child.start(QCoreApplication::applicationFilePath(), {row});
    const bool ended = finish_unless_stuck(child);
    // Stdout and stderr are merged, so a failure can print the child's whole log.
    output = QString::fromLocal8Bit(child.readAll());
    // Passes only if the child ended by itself and returned 0, which QtTest returns when every
    // check passed.
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// A title bar without buttons: an X11 window manager draws its own close,
// minimise and maximise buttons unless CustomizeWindowHint is set.
bool title_only(Qt::WindowFlags flags)
{
    // Every hint that asks for a title-bar button or the system menu; WindowMinMaxButtonsHint
    // covers both minimise and maximise.
    const Qt::WindowFlags buttons = Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
        Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint;
    // For example, CustomizeWindowHint | WindowTitleHint passes, while adding
    // WindowCloseButtonHint makes it fail.
    return (flags & Qt::CustomizeWindowHint) && (flags & Qt::WindowTitleHint) && !(flags & buttons);
}

// Contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(QRgb first, QRgb second)
{
    // Relative luminance: each channel from 0 to 255 is scaled to 0..1 and linearised, then the
    // three are weighted with green counting most and blue least.
    auto luminance = [](QRgb colour) {
        auto channel = [](int value) {
            const double v = value / 255.0;
            // Below 0.03928 the curve is a straight line: value 10 gives 0.0392 / 12.92, about
            // 0.003, while value 255 gives 1.0.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // The ratio runs from 1 for equal colours up to 21 for black on white: (1 + 0.05) / (0 + 0.05)
    // = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The strongest contrast between the ground and any pixel: the text's.
double text_contrast(const QImage& picture)
{
    // The ground is taken one pixel in from the left border, halfway down, where no text is drawn.
    const QRgb ground = picture.pixel(1, picture.height() / 2);
    // Starts at 1, the contrast of a colour with itself, so a tooltip with no text yields 1 and
    // fails the 4.5 check.
    double best = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            best = std::max(best, contrast(ground, picture.pixel(x, y)));
    return best;
}
}

// Each test builds its own MainWindow and reaches the window's parts through part<>, by type or by
// object name, then drives them as the user would or by emitting their signals.
class tst_main_window : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Paths of the three originals made in initTestCase, in the order b_0042.jpg, a_0007.tif,
    // c_0100.png; this is not name order, so the sorting in the table can be seen.
    QStringList photos;

    // Fresh copies of the three photos in a folder of their own.
    QStringList copy_photos(const QString& subfolder)
    {
        // Tests that rename files or need a fake ExifTool work on copies in a subfolder of their
        // own, so the originals keep their names for later tests. Each call needs a new subfolder
        // name, because QFile::copy does not overwrite a file that exists.
        QDir(folder.path()).mkpath(subfolder);
        QStringList copies;
        for (const QString& photo : photos) {
            const QString copy = folder.filePath(subfolder + QLatin1Char('/') + QFileInfo(photo).fileName());
            QFile::copy(photo, copy);
            copies.append(copy);
        }
        return copies;
    }

private slots:
    void initTestCase()
    {
        // Fusion looks the same on every platform, so the tooltip pixel checks do not depend on
        // the platform's own style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // The preset types are registered before any QVariant of them is read, as stored_preset
        // does.
        presets_model::register_metatypes();
        QDir(folder.path()).mkpath(QStringLiteral("originals"));
        for (const char* name : {"b_0042.jpg", "a_0007.tif", "c_0100.png"})
            photos << folder.filePath(QStringLiteral("originals/") + QLatin1String(name));
        // Three formats in three shapes: landscape, portrait and square.
        QVERIFY(photo_fixture::make_image(photos[0], "JPEG", QSize(120, 80)));
        QVERIFY(photo_fixture::make_image(photos[1], "TIFF", QSize(80, 120)));
        QVERIFY(photo_fixture::make_image(photos[2], "PNG", QSize(100, 100)));
        // The same camera tags go into all three photos; the settings rows later expect an f-stop
        // of 2.8 for photos[0].
        QVERIFY(photo_fixture::tag(photos, photo_fixture::camera_tags()));
    }

    void cleanup()
    {
        // Runs after every test: waits until no thumbnail job is left, then runs the pending
        // deferred deletions, so nothing from one test lives on into the next.
        QVERIFY(wait_idle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The ExifTool process is stopped once, after all tests have ended.
    void cleanupTestCase() { ost::exiftool::shutdown(); }

    void starts_with_the_default_recipe()
    {
        MainWindow window;
        const auto blocks = part<filename_blocks_widget>(window)->blocks();
        QCOMPARE(blocks.size(), 2);
        // The default recipe is block kind 2 followed by kind 7, each with value 1. Kind 7 is the
        // extension block: adding it is what clears the warning in the extension test.
        QCOMPARE(blocks[0], presets_model::filename_block_type(2, 1));
        QCOMPARE(blocks[1], presets_model::filename_block_type(7, 1));
        QVERIFY(part<QLabel>(window, "warning_label")->isHidden());
        QVERIFY(!part<ost::button_dark>(window, "button_rename")->isEnabled());
        QVERIFY(!part<ost::button_dark>(window, "button_undo_rename")->isEnabled());
        QVERIFY(part<ost::button_dark>(window, "button_edit_text_block")->isHidden());
        QCOMPARE(sort_choice(window)->currentIndex(), 0);
        QCOMPARE(sort_choice(window)->currentText(), QStringLiteral("0-9, A-Z (Filename)"));
        QCOMPARE(part<QLineEdit>(window, "interval_field")->text(), QStringLiteral("1"));
        // 1000 x 749 is the smallest size the window allows.
        QVERIFY(window.minimumSize() == QSize(1000, 749));

        // FreeSansBold.ttf is the bold face of the family "FreeSans".
        auto* title = window.findChild<QLabel*>();
        // Starting from any label means that, if no label has the title text, the check below
        // fails on the font instead of on a null pointer.
        QVERIFY(title);
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Filename Options"))
                title = label;
        // QFontInfo reports the font actually resolved, not the one asked for, so the family check
        // shows the FreeSans face was really found.
        const QFontInfo info(title->font());
        QCOMPARE(info.family(), QStringLiteral("FreeSans"));
        QVERIFY(info.bold());
        QCOMPARE(title->font().pointSize(), 11);
    }

    void adding_files_fills_table_and_strip()
    {
        MainWindow window;
        // The second drop repeats a file that is already listed; the table still has three rows
        // afterwards.
        window.files_dropped(photos);
        window.files_dropped({photos[0]});
        QCOMPARE(part<images_table_model>(window)->rowCount(), 3);
        QCOMPARE(part<image_preview_list>(window)->previews().size(), 3);
        QVERIFY(part<ost::button_dark>(window, "button_rename")->isEnabled());
        // Names ascending, and the unchanged recipe keeps every name.
        const QStringList expected = {QStringLiteral("a_0007.tif"), QStringLiteral("b_0042.jpg"),
                                      QStringLiteral("c_0100.png")};
        QCOMPARE(column(window, 1), expected);
        QStringList strip_order;
        for (image_preview* tile : part<image_preview_list>(window)->previews()) {
            strip_order.append(tile->file_name());
            // Thumbnails are made in the background; each tile is waited for until it no longer
            // waits, then it must hold an image.
            QTRY_VERIFY_WITH_TIMEOUT(!tile->waiting(), slow_work_ms);
            QVERIFY(!tile->thumbnail().isNull());
        }
        QCOMPARE(strip_order, expected);
    }

    // Without ExifTool the files are listed under their names, and the user
    // is told for each batch that lost metadata whether ExifTool did not start
    // or stopped.
    void lost_metadata_is_reported_per_batch_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("first_text");
        QTest::addColumn<int>("boxes_after_second_batch");
        // Empty mode together with a program path that does not exist: ExifTool cannot start, each
        // batch gets its own box, so two boxes are expected after the second batch.
        QTest::newRow("missing program") << QByteArray() << "ExifTool could not be started" << 2;
        // The fake answers once per process: the second file of the first batch
        // ends it, the second batch gets a fresh one.
        QTest::newRow("stops while reading")
            << QByteArray("die")
            << "ExifTool stopped while reading the metadata, so recording dates, star ratings "
               "and camera values of 1 of the 2 files added are missing."
            << 1;
    }
    void lost_metadata_is_reported_per_batch()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, first_text);
        QFETCH(int, boxes_after_second_batch);
        // The row without a mode gives a program path that names no file; the other row gives the
        // fake program. The setting holds for this scope only.
        fake_exiftool_scope fake(
            mode, 1, 60000, mode.isEmpty() ? folder.filePath(QStringLiteral("no-such-exiftool")) : fake_exiftool());
        // Copies go to a subfolder named after the mode, so the two rows do not share files.
        const QStringList files = copy_photos(QStringLiteral("lost_") + QString::fromLatin1(mode));
        MainWindow window;
        frame_box_answerer box(QMessageBox::Ok);
        window.files_dropped({files[0], files[1]});
        // The box comes up while files_dropped runs and is answered before it returns, so the
        // count can be checked right after the call.
        QCOMPARE(box.boxes_seen, 1);
        QCOMPARE(box.title, QStringLiteral("Metadata not available"));
        QVERIFY2(box.text.startsWith(first_text), qPrintable(box.text));
        // Files without metadata are still listed, and renaming stays possible.
        QCOMPARE(part<images_table_model>(window)->rowCount(), 2);
        QVERIFY(part<ost::button_dark>(window, "button_rename")->isEnabled());
        // A second batch of one file: with the missing program it brings a second box; with the
        // fake, a fresh process answers, so the count stays at 1.
        window.files_dropped({files[2]});
        QTest::qWait(50);
        QCOMPARE(box.boxes_seen, boxes_after_second_batch);
        QCOMPARE(part<images_table_model>(window)->rowCount(), 3);
    }

    void file_open_event_takes_a_folder()
    {
        MainWindow window;
        // A folder path adds the files inside it, three here.
        QFileOpenEvent open_folder(folder.filePath(QStringLiteral("originals")));
        QVERIFY(window.event(&open_folder));
        QCOMPARE(part<images_table_model>(window)->rowCount(), 3);
        // A path that does not exist is still handled, as the true return shows, but adds no row.
        QFileOpenEvent open_missing(folder.filePath(QStringLiteral("missing.jpg")));
        QVERIFY(window.event(&open_missing));
        QCOMPARE(part<images_table_model>(window)->rowCount(), 3);
    }

    void block_combo_boxes_work_as_menus()
    {
        MainWindow window;
        auto* date = part<QComboBox>(window, "date_combobox");
        // Choosing an entry adds its block and puts the box back on entry 0, so the box works as a
        // menu: entry 1 of the date box adds a block of kind 3 with value 1.
        date->setCurrentIndex(1);
        QCOMPARE(date->currentIndex(), 0);
        QCOMPARE(date->currentText(), QStringLiteral("Recording Date"));
        const auto blocks = part<filename_blocks_widget>(window)->blocks();
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks.last(), presets_model::filename_block_type(3, 1));

        auto* number = part<QLineEdit>(window, "number_field");
        // keyClicks types as the user would, so the text goes through the field's input handling;
        // the leading zeros stay in the block.
        QTest::keyClicks(number, QStringLiteral("007"));
        part<QLineEdit>(window, "interval_field")->setText(QStringLiteral("5"));
        // The number block takes the number text and the interval, here "007" and 5; afterwards
        // the number field is empty and the interval is back to 1.
        part<ost::button_dark>(window, "button_add_interval_block")->click();
        const auto with_number = part<filename_blocks_widget>(window)->blocks();
        QCOMPARE(with_number.last().first, 1);
        QCOMPARE(with_number.last().second.value<presets_model::number_block_type>(),
                 presets_model::number_block_type(QStringLiteral("007"), 5));
        QVERIFY(number->text().isEmpty());
        QCOMPARE(part<QLineEdit>(window, "interval_field")->text(), QStringLiteral("1"));
    }

    void missing_extension_block_shows_the_warning()
    {
        MainWindow window;
        presets_model::preset_type recipe;
        // A recipe with one text block, kind 0, and no extension block.
        recipe.blocks = {presets_model::filename_block_type(0, QStringLiteral("x"))};
        // update_extension_warning returns a positive number while the extension is missing and 0
        // once a block of kind 7 is present; the label and its tooltip follow.
        QVERIFY(window.update_extension_warning(recipe) > 0);
        auto* warning = part<QLabel>(window, "warning_label");
        QVERIFY(!warning->isHidden());
        QCOMPARE(warning->toolTip(), QStringLiteral("You have specified no file extension. Proceed with caution."));
        recipe.blocks.append(presets_model::filename_block_type(7, 1));
        QCOMPARE(window.update_extension_warning(recipe), 0);
        QVERIFY(warning->isHidden());
        QVERIFY(warning->toolTip().isEmpty());
    }

    // The sign and the buttons beside it sit on the header's image, which
    // their tooltips must not show: they look like a tooltip of the panels,
    // flat dark grey in a grey border.
    void warning_tooltip_is_dark_and_readable()
    {
        MainWindow window;
        window.show();
        // Tooltips only come up for a window that is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        presets_model::preset_type recipe;
        recipe.blocks = {presets_model::filename_block_type(0, QStringLiteral("x"))};
        QVERIFY(window.update_extension_warning(recipe) > 0);
        auto* rename = part<ost::button_dark>(window, "button_rename");
        // The rename button gets a plain tooltip here, so a tooltip over the header's image can be
        // compared with a panel's tooltip.
        rename->setToolTip(QStringLiteral("A toolkit tooltip"));

        const QImage warning_tip = tooltip_picture(part<QLabel>(window, "warning_label"));
        const QImage header_tip = tooltip_picture(rename);
        const QImage panel_tip = tooltip_picture(part<ost::button_dark>(window, "button_add_text_block"));
        QVERIFY(!warning_tip.isNull() && !header_tip.isNull() && !panel_tip.isNull());
        // The top and bottom rows are the border; every pixel between them at x = 1 must be the
        // ground colour 47, 47, 47.
        for (int y = 1; y < panel_tip.height() - 1; ++y)
            QCOMPARE(panel_tip.pixel(1, y), qRgb(47, 47, 47));
        QCOMPARE(warning_tip.height(), panel_tip.height());
        // The warning's tooltip has the same height, border and ground as a panel's tooltip, and
        // so does the header's.
        QCOMPARE(ground_of(warning_tip), ground_of(panel_tip));
        QCOMPARE(ground_of(header_tip), ground_of(panel_tip));
        // 4.5 is the guidelines' minimum ratio for normal text; on failure the ratio found is
        // printed.
        QVERIFY2(text_contrast(warning_tip) >= 4.5, qPrintable(QString::number(text_contrast(warning_tip))));
    }

    void rename_and_undo_on_disk()
    {
        const QStringList copies = copy_photos(QStringLiteral("rename"));
        const QString where = folder.filePath(QStringLiteral("rename"));
        MainWindow window;
        // The progress dialog as it opens: the user cannot close it, so it
        // has no title buttons.
        auto* renamer = part<rename_batch>(window);
        Qt::WindowFlags progress_flags;
        int progress_dialogs = 0;
        // Wraps the batch's open_progress hook: the init-capture keeps the previous hook, which
        // still opens the dialog, and the wrapper then records the flags of every progress dialog
        // in the window. So the flags are read at the moment the dialog opens, not after the run.
        renamer->open_progress = [&, open = renamer->open_progress](const QString& label, int maximum) {
            open(label, maximum);
            for (auto* dialog : window.findChildren<ost::progress_dialog*>()) {
                ++progress_dialogs;
                progress_flags = dialog->windowFlags();
            }
        };
        window.files_dropped(copies);
        part<QLineEdit>(window, "text_field")->setText(QStringLiteral("trip_"));
        part<ost::button_dark>(window, "button_add_text_block")->click();
        part<ost::button_dark>(window, "button_rename")->click();
        // Exactly one progress dialog was there when the hook ran.
        QCOMPARE(progress_dialogs, 1);
        // On failure the flags are printed in hex.
        QVERIFY2(title_only(progress_flags), qPrintable(QString::number(int(progress_flags), 16)));
        // Renamed files leave the table, so waiting for 0 rows waits for the whole run to end.
        QTRY_COMPARE_WITH_TIMEOUT(part<images_table_model>(window)->rowCount(), 0, slow_work_ms);
        // The text comes between the old name and the extension: a_0007.tif becomes
        // a_0007trip_.tif.
        QCOMPARE(file_names(where),
                 QStringList({QStringLiteral("a_0007trip_.tif"), QStringLiteral("b_0042trip_.jpg"),
                              QStringLiteral("c_0100trip_.png")}));
        QTRY_VERIFY_WITH_TIMEOUT(part<ost::button_dark>(window, "button_undo_rename")->isEnabled(), slow_work_ms);
        // After a run the list is empty, so rename is off while undo is on.
        QVERIFY(!part<ost::button_dark>(window, "button_rename")->isEnabled());

        part<ost::button_dark>(window, "button_undo_rename")->click();
        // Undo gives every file its old name back, checked right after the click.
        QCOMPARE(
            file_names(where),
            QStringList({QStringLiteral("a_0007.tif"), QStringLiteral("b_0042.jpg"), QStringLiteral("c_0100.png")}));
    }

    // The tile keeps its image as long as it lives: none of the file's text
    // (here a comment of a million characters) comes along.
    void thumbnail_holds_no_text_of_the_file()
    {
        const QString path = folder.filePath(QStringLiteral("commented/long_comment.png"));
        QDir().mkpath(QFileInfo(path).path());
        QImage image(160, 80, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        // A PNG text chunk of a million characters; reading it back below proves it is really
        // stored in the file.
        image.setText(QStringLiteral("Comment"), QString(1000000, QLatin1Char('x')));
        QVERIFY(image.save(path, "PNG"));
        QCOMPARE(QImageReader(path).read().text(QStringLiteral("Comment")).size(), 1000000);

        MainWindow window;
        window.files_dropped({path});
        const QList<image_preview*> tiles = part<image_preview_list>(window)->previews();
        QCOMPARE(tiles.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!tiles.first()->waiting(), slow_work_ms);
        const QImage thumbnail = tiles.first()->thumbnail();
        // The 160 x 80 image is scaled to width 145, keeping its shape; the pixel at 72, 30 lies
        // inside and must be the blue fill.
        QCOMPARE(thumbnail.width(), 145);
        QCOMPARE(thumbnail.pixel(72, 30), qRgb(0, 0, 255));
        // The thumbnail has no text keys, so the file's comment is not kept with it.
        QCOMPARE(thumbnail.textKeys(), QStringList());
    }

    void strip_signals_reach_the_list()
    {
        MainWindow window;
        window.files_dropped(photos);
        auto* strip = part<image_preview_list>(window);
        // Order c, a, b in the photos list, which is c_0100, b_0042, a_0007: the reverse of name
        // order.
        const QStringList reversed = {photos[2], photos[0], photos[1]};
        // Emitted as if the user had dragged the tiles: the list follows the new order and the
        // sort box moves to entry 6.
        emit strip->preview_order_changed(reversed);
        QCOMPARE(sort_choice(window)->currentIndex(), 6);
        QCOMPARE(part<sort_images_set_proxy_model>(window)->current_sort_order(), 6);
        QCOMPARE(
            column(window, 1),
            QStringList({QStringLiteral("c_0100.png"), QStringLiteral("b_0042.jpg"), QStringLiteral("a_0007.tif")}));
        QStringList strip_order;
        for (image_preview* tile : strip->previews())
            strip_order.append(tile->file_path());
        QCOMPARE(strip_order, reversed);

        // Emitted as if the tile's close mark had been clicked: the file leaves both the table and
        // the strip.
        emit strip->image_deleted(photos[0]);
        QCOMPARE(part<images_table_model>(window)->rowCount(), 2);
        QCOMPARE(strip->previews().size(), 2);

        // Clear empties both, sets the sort box back to entry 0 and turns rename off.
        part<ost::button_dark>(window, "button_clear_image_list")->click();
        QCOMPARE(part<images_table_model>(window)->rowCount(), 0);
        QVERIFY(strip->previews().isEmpty());
        QCOMPARE(sort_choice(window)->currentIndex(), 0);
        QVERIFY(!part<ost::button_dark>(window, "button_rename")->isEnabled());
    }

    void presets_are_saved_applied_and_guarded()
    {
        MainWindow window;
        auto* presets = part<presets_model>(window);
        const int before = presets->rowCount();
        // Entry 2 of the exif box adds a block of kind 6 with value 2, giving a three-block recipe
        // to save.
        part<QComboBox>(window, "exif_combobox")->setCurrentIndex(2);
        {
            // Each answerer lives in its own scope, so it stops before the next one starts and
            // cannot answer the wrong dialog.
            input_answerer answer(QStringLiteral("Holiday"));
            part<ost::button_dark>(window, "button_create_preset")->click();
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(presets->rowCount(), before + 1);
        QVERIFY(presets->has_preset(QStringLiteral("Holiday")));

        {
            // The same name again, answered No: the old preset stays.
            part<ost::button_dark>(window, "button_reset_new_filename")->click();
            // After a reset the recipe differs from the one saved; answering No to the overwrite
            // keeps the three blocks of the stored Holiday.
            input_answerer answer(QStringLiteral("Holiday"));
            frame_box_answerer box(QMessageBox::No);
            part<ost::button_dark>(window, "button_create_preset")->click();
            QCOMPARE(box.title, QStringLiteral("Overwrite preset?"));
            const auto kept = stored_preset(presets, QStringLiteral("Holiday"));
            QCOMPARE(kept.blocks.size(), 3);
            QCOMPARE(kept.blocks.last(), presets_model::filename_block_type(6, 2));
        }
        {
            // Cancelling the name dialog brings up a box instead of saving anything.
            input_answerer cancel(QString(), false);
            frame_box_answerer box(QMessageBox::Ok);
            part<ost::button_dark>(window, "button_create_preset")->click();
            QCOMPARE(box.title, QStringLiteral("No preset name"));
        }

        // Starts from the first item view in the window, then takes the one whose model is
        // presets_model.
        auto* list = window.findChild<QAbstractItemView*>(QString(), Qt::FindChildrenRecursively);
        for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
            if (view->model() == presets)
                list = view;
        QModelIndex holiday;
        for (int row = 0; row < presets->rowCount(); ++row)
            if (presets->index(row, 0).data().toString() == QStringLiteral("Holiday"))
                holiday = presets->index(row, 0);
        // Both the current index and the selection are set, as a click on the row would set them.
        list->setCurrentIndex(holiday);
        list->selectionModel()->select(holiday, QItemSelectionModel::Select);
        part<ost::button_dark>(window, "button_apply_preset")->click();
        const auto blocks = part<filename_blocks_widget>(window)->blocks();
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks.last(), presets_model::filename_block_type(6, 2));

        {
            // Yes confirms the deletion.
            frame_box_answerer box(QMessageBox::Yes);
            part<ost::button_dark>(window, "button_delete_preset")->click();
            QCOMPARE(box.title, QStringLiteral("Delete preset?"));
        }
        QVERIFY(!presets->has_preset(QStringLiteral("Holiday")));
    }

    // The German interface: the window's texts and its language images.
    void german_interface()
    {
        // The language is stored and the German translators are installed before the window is
        // built, so it comes up in German.
        QSettings().setValue(QStringLiteral("lang"), QStringLiteral("de"));
        install_translators(*qApp, QStringLiteral("de"));
        {
            MainWindow window;
            QCOMPARE(sort_choice(window)->itemText(0), QStringLiteral("0-9, A-Z (Dateiname)"));
            QCOMPARE(part<QComboBox>(window, "date_combobox")->currentText(), QStringLiteral("Aufnahmedatum"));
            QCOMPARE(part<ost::button_dark>(window, "button_create_preset")->toolTip(),
                     QStringLiteral("Vorlage speichern"));
            bool title_found = false;
            for (QLabel* label : window.findChildren<QLabel*>())
                title_found = title_found || label->text() == QStringLiteral("Dateinamen-Optionen");
            QVERIFY(title_found);
        }
        // Removes and deletes every translator that is a child of the application, and the stored
        // language, so later tests run in English.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QSettings().remove(QStringLiteral("lang"));
    }

    void ctrl_q_closes_the_window()
    {
        // A window on the heap with WA_DeleteOnClose: the QPointer turns null once the close has
        // deleted it.
        QPointer<MainWindow> window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        // Ctrl+Q closes and so deletes the window.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
    }

    // Closing at any moment leaves nothing running: no thumbnail job, no
    // rename run, no ExifTool.
    void closing_at_any_moment_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("right after start") << "start";
        QTest::newRow("thumbnails queued") << "thumbnails";
        QTest::newRow("rename just started") << "rename";
    }

    void closing_at_any_moment()
    {
        QFETCH(QString, moment);
        QStringList copies;
        // Eight rounds of three photos, 24 files, so that work is still queued when the close
        // comes.
        for (int round = 0; round < 8; ++round)
            copies.append(copy_photos(QStringLiteral("close_%1_%2").arg(moment).arg(round)));
        QPointer<MainWindow> window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // "start" closes an empty window, "thumbnails" closes while thumbnails are queued, and
        // "rename" closes right after the run starts.
        if (moment != "start")
            window->files_dropped(copies);
        if (moment == "rename")
            part<ost::button_dark>(*window, "button_rename")->click();
        // A running rename refuses the close; it is asked again until it goes.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || (window->close(), false) || window.isNull(), slow_work_ms);
        // Pending deferred deletions run now, so the window is surely gone before the counters are
        // read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        // After the close no thumbnail job is counted as busy or running.
        QCOMPARE(busy_thumbnail_jobs(), std::int64_t(0));
        QCOMPARE(running_thumbnail_jobs.load(), 0);
    }

    // A close, Ctrl+Q or "Quit now" while a thumbnail job of a 75 MP photo
    // still runs after half a second: the window stays under the busy dialog
    // until the job has ended, then closes, and the event loop that main runs
    // ends with it.
    void closing_waits_for_a_running_job_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("close") << "close";
        QTest::newRow("Ctrl+Q") << "ctrl q";
        QTest::newRow("Quit now") << "quit now";
    }

    void closing_waits_for_a_running_job()
    {
        QFETCH(QString, request);
        // One photo per row, named after the request with spaces replaced, for example
        // large/ctrl_q.jpg.
        const QString photo = folder.filePath(QStringLiteral("large/%1.jpg").arg(QString(request).replace(' ', '_')));
        QDir().mkpath(QFileInfo(photo).path());
        // 10000 x 7500 is the 75 MP photo.
        QVERIFY(photo_fixture::make_image(photo, "JPEG", QSize(10000, 7500)));

        // Whatever the outcome, the job is let go and the window goes.
        struct leftovers
        {
            // The lock is taken as the guard is built, before any thumbnail job starts.
            files_lock_holder holder;
            QPointer<MainWindow> window;
            // Releases the lock before deleting the window, so a window still waiting for its job
            // can end; the holder's own destructor then joins its thread. The language is removed
            // because the Quit now row sets German.
            ~leftovers()
            {
                holder.release();
                delete window;
                QSettings().remove(QStringLiteral("lang"));
            }
        } guard;
        QPointer<MainWindow> window = new MainWindow;
        guard.window = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The job stops before its decode while the lock is held.
        window->files_dropped({photo});
        // Once the job counts as running it is blocked on the held lock.
        QTRY_VERIFY_WITH_TIMEOUT(running_thumbnail_jobs.load() > 0, slow_work_ms);

        std::unique_ptr<modal_handler> settings;
        std::unique_ptr<frame_box_answerer> box;
        // For Quit now the settings dialog picks German, and the box that follows is answered No,
        // which is the Quit now choice, as in the commands rows.
        if (request == "quit now") {
            // The busy dialog is modal too; only the settings are answered.
            settings = std::make_unique<modal_handler>([](QWidget* modal) {
                auto* dialog = qobject_cast<dialog_settings*>(modal);
                if (!dialog)
                    return;
                auto* choice = dialog->findChild<QComboBox*>(QStringLiteral("language_combobox"));
                choice->setCurrentIndex(choice->findData(QStringLiteral("de")));
                dialog->accept();
            });
            box = std::make_unique<frame_box_answerer>(QMessageBox::No);
        }
        // Posted with a zero delay, so the request runs inside the event loop started below, as it
        // would in the program.
        QTimer::singleShot(0, window, [&] {
            if (request == "close")
                window->close();
            else if (request == "ctrl q")
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            else
                part<ost::button_dark>(*window, "button_settings")->click();
        });

        // Seen while the job is held; then the job is let go.
        bool dialog_shown = false;
        bool window_shown = false;
        bool text_shown = false;
        bool modal = false;
        bool endless = false;
        Qt::WindowFlags busy_flags;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            // Checks every 20 ms; the busy dialog's state is recorded once, the first time it is
            // visible.
            auto* busy = window ? window->findChild<ost::progress_dialog*>() : nullptr;
            if (dialog_shown || !busy || !busy->isVisible())
                return;
            dialog_shown = true;
            window_shown = window->isVisible();
            modal = busy->windowModality() == Qt::WindowModal;
            busy_flags = busy->windowFlags();
            endless = busy->minimum() == 0 && busy->maximum() == 0;
            for (QLabel* label : busy->findChildren<QLabel*>())
                text_shown = text_shown ||
                    (label->isVisible() &&
                     label->text() == QStringLiteral("Waiting for thumbnail generation to finish"));
            // The lock is let go only after the dialog was seen, so the dialog is checked while
            // the job still waits.
            guard.holder.release();
        });
        watch.start(20);
        bool timed_out = false;
        // A 30-second limit: if the event loop has not ended by then, it is ended with code 1 and
        // timed_out is set.
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [&] {
            timed_out = true;
            QCoreApplication::exit(1);
        });
        bound.start(30000);
        // Runs the application's own event loop, as main would; the window's close has to end it
        // with code 0.
        const int exit_code = QApplication::exec();
        watch.stop();
        bound.stop();

        QVERIFY2(!timed_out, "the event loop did not end after the close");
        QCOMPARE(exit_code, 0);
        QVERIFY(dialog_shown);
        QVERIFY(window_shown);
        QVERIFY(modal);
        QVERIFY2(title_only(busy_flags), qPrintable(QString::number(int(busy_flags), 16)));
        QVERIFY(endless);
        QVERIFY(text_shown);
        // The box exists only in the Quit now row, where exactly one box comes up.
        if (box)
            QCOMPARE(box->boxes_seen, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QCOMPARE(busy_thumbnail_jobs(), std::int64_t(0));
        QCOMPARE(running_thumbnail_jobs.load(), 0);
    }

    // A close or a clear during the loading ends it at the next file: the
    // files after it are never read.
    void closing_or_clearing_ends_the_loading_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("close") << "close";
        QTest::newRow("clear") << "clear";
    }

    void closing_or_clearing_ends_the_loading()
    {
        QFETCH(QString, request);
        slow_exiftool fake;
        QStringList files;
        // Forty empty .gif files numbered with two digits, 00 to 39, so name order is number
        // order.
        for (int number = 0; number < 40; ++number) {
            const QString path =
                folder.filePath(QStringLiteral("cancel/%1_%2.gif").arg(request).arg(number, 2, 10, QLatin1Char('0')));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            files.append(path);
        }

        QPointer<MainWindow> window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        auto* images = part<images_table_model>(*window);
        // The request comes from a timer because files_dropped does not return until the loading
        // has ended; at 400 ms the loading is still going on.
        QTimer::singleShot(400, window, [&] {
            QVERIFY(images->loading());
            if (request == "close")
                window->close();
            else
                QVERIFY(QMetaObject::invokeMethod(window, "on_button_clear_image_list_clicked"));
        });
        window->files_dropped(files);

        // Rows the cancel left unread are listed with fallback values: only
        // the files ExifTool answered for carry its rating.
        const auto cache = exif_cache::instance();
        // The first file was answered and has rating 3; the last was never read and has no rating.
        QCOMPARE(cache->value(files.first(), QStringLiteral("rating")), QStringLiteral("3"));
        QCOMPARE(cache->value(files.last(), QStringLiteral("rating")), QString());
        if (request == "close")
            QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
        else {
            QCOMPARE(images->rowCount(), 0);
            QVERIFY(part<image_preview_list>(*window)->previews().isEmpty());
            QVERIFY(!part<ost::button_dark>(*window, "button_rename")->isEnabled());
            // After a clear the window is still open and is deleted here.
            delete window;
        }
    }

    // The text block being edited goes while its dialog is open.
    void edited_block_gone_during_the_dialog()
    {
        MainWindow window;
        auto* blocks = part<filename_blocks_widget>(window);
        blocks->add_block(0, QStringLiteral("old"), true);
        QLabel* text_label = nullptr;
        for (QLabel* label : blocks->findChildren<QLabel*>())
            if (label->property("filename_block").value<presets_model::filename_block_type>().first == 0)
                text_label = label;
        QVERIFY(text_label);
        // Makes the text label the one being edited, as a click on it would.
        blocks->current_label = text_label;
        // All blocks are cleared while the dialog is open, before the answer "new" is given.
        input_answerer answer(QStringLiteral("new"), true, [blocks] { blocks->clear_blocks(); });
        QVERIFY(QMetaObject::invokeMethod(&window, "on_button_edit_text_block_clicked"));
        QCOMPARE(answer.seen, 1);
        // The answer does not bring back a block, so the recipe stays empty.
        QVERIFY(blocks->blocks().isEmpty());
    }

    // The window's commands beside files and presets: settings, shortcuts,
    // about, help, and the preset list's focus rule.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("settings, number format only") << "settings";
        QTest::newRow("settings, language, continue working") << "language continue";
        QTest::newRow("settings, language, quit now") << "language quit";
        QTest::newRow("Ctrl+_") << "filler 1";
        QTest::newRow("Ctrl+-") << "filler 2";
        QTest::newRow("Ctrl+.") << "filler 3";
        QTest::newRow("Ctrl+,") << "filler 4";
        QTest::newRow("Ctrl+Space") << "filler 5";
        QTest::newRow("Ctrl+. in the log window") << "filler in log";
        QTest::newRow("Ctrl+Shift+L") << "log L";
        QTest::newRow("Ctrl+Shift+R") << "log R";
        QTest::newRow("about") << "about";
        QTest::newRow("help") << "help";
        QTest::newRow("load preset after the list lost focus") << "focus load";
        QTest::newRow("delete preset after the list lost focus") << "focus delete";
    }

    void commands()
    {
        QFETCH(QString, command);
        // The about row is run again in a child on the larger screen; in that child the marker is
        // set, so the row runs here.
        if (command == "about" && !qEnvironmentVariableIsSet(large_screen_variable)) {
            QString output;
            QVERIFY2(run_on_large_screen(QStringLiteral("commands:about"), output), qPrintable(output));
            // The child's output must show this very row passed, not only that the child returned
            // 0.
            QVERIFY2(output.contains(QLatin1String("PASS   : tst_main_window::commands(about)")), qPrintable(output));
            return;
        }
        // Rows that need the log create it before the window is built.
        const bool with_log = command.startsWith(QLatin1String("log")) || command == "filler in log";
        if (with_log)
            ost::application_log::create(qApp);
        // Whatever the row's outcome, no window or log stays for the next.
        struct leftovers
        {
            QPointer<MainWindow> window;
            bool log = false;
            // Deletes the window if it is still there, destroys the log only if this row created
            // it, and removes both settings this row may have changed.
            ~leftovers()
            {
                delete window;
                if (log)
                    ost::application_log::destroy();
                QSettings().remove(QStringLiteral("exif_fstop_use_comma"));
                QSettings().remove(QStringLiteral("lang"));
            }
        } guard;
        guard.log = with_log;
        QPointer<MainWindow> window = new MainWindow;
        guard.window = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* blocks = part<filename_blocks_widget>(*window);
        auto* presets = part<presets_model>(*window);

        if (command == "settings" || command.startsWith(QLatin1String("language"))) {
            window->files_dropped({photos[0]});
            // Entry 1 of the exif box adds the f-stop block; photos[0] has f-stop 2.8.
            part<QComboBox>(*window, "exif_combobox")->setCurrentIndex(1); // f-stop
            QVERIFY(column(*window, 1).first().contains(QStringLiteral("2.8")));
            const bool language = command != "settings";
            // The settings dialog picks the comma for f-stops and, in the language rows, German as
            // well.
            modal_handler settings([language](QWidget* modal) {
                auto* dialog = qobject_cast<dialog_settings*>(modal);
                QVERIFY(dialog);
                dialog->findChild<QRadioButton*>(QStringLiteral("fstop_comma_radio"))->setChecked(true);
                if (language) {
                    auto* choice = dialog->findChild<QComboBox*>(QStringLiteral("language_combobox"));
                    choice->setCurrentIndex(choice->findData(QStringLiteral("de")));
                }
                dialog->accept();
            });
            // Yes answers "Continue working", No answers "Quit now".
            frame_box_answerer box(command == "language quit" ? QMessageBox::No : QMessageBox::Yes);
            part<ost::button_dark>(*window, "button_settings")->click();
            QCOMPARE(settings.seen, 1);
            if (!language) {
                // With only the number format changed there is no box, and 2.8 turns into 2,8 in
                // the list at once.
                QCOMPARE(box.boxes_seen, 0);
                QVERIFY(column(*window, 1).first().contains(QStringLiteral("2,8")));
            } else {
                QCOMPARE(box.boxes_seen, 1);
                QCOMPARE(box.title, QStringLiteral("Application language changed"));
                QCOMPARE(box.button_texts.size(), 2);
                QVERIFY(box.button_texts.contains(QStringLiteral("Quit now")));
                QVERIFY(box.button_texts.contains(QStringLiteral("Continue working")));
                // The language setting is removed at once, so later rows do not start in German.
                QSettings().remove(QStringLiteral("lang"));
                if (command == "language quit") {
                    // Quit now closes and deletes the window.
                    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
                    return;
                }
                QTest::qWait(50);
                QVERIFY(!window.isNull() && window->isVisible());
            }
        } else if (command.startsWith(QLatin1String("filler"))) {
            const int keys[] = {Qt::Key_Underscore, Qt::Key_Minus, Qt::Key_Period, Qt::Key_Comma, Qt::Key_Space};
            // "filler N" uses the Nth key, for example filler 3 is Ctrl+.; the log row uses
            // variant 3 as well. The block added is kind 5 with the variant as its value.
            const int variant = command == "filler in log" ? 3 : command.mid(7).toInt();
            QWidget* target = window;
            if (command == "filler in log") {
                // The log window is opened and made active, so the shortcut is typed there and
                // must still add a block to the main window's recipe.
                ost::application_log::instance()->open_log_window();
                target = ost::application_log::instance()->window;
                target->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(target));
                QCOMPARE(QApplication::activeWindow(), target);
            }
            QTest::keyClick(target, Qt::Key(keys[variant - 1]), Qt::ControlModifier);
            QCOMPARE(blocks->blocks().size(), 3);
            QCOMPARE(blocks->blocks().last(), presets_model::filename_block_type(5, variant));
        } else if (command.startsWith(QLatin1String("log"))) {
            QWidget* log_window = ost::application_log::instance()->window;
            QVERIFY(!log_window->isVisible());
            // Ctrl+Shift+L and Ctrl+Shift+R both show the log window and leave the recipe at 2
            // blocks.
            QTest::keyClick(window, command == "log L" ? Qt::Key_L : Qt::Key_R,
                            Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(log_window->isVisible());
            QCOMPARE(blocks->blocks().size(), 2);
        } else if (command == "about") {
            QRect about_geometry;
            QStringList library_texts;
            modal_handler about([&](QWidget* modal) {
                auto* dialog = qobject_cast<ost::dialog_about*>(modal);
                QVERIFY(dialog);
                about_geometry = dialog->geometry();
                // The library list opens modally from inside the call below, so it is read and
                // closed from a timer 50 ms later.
                QTimer::singleShot(50, dialog, [&] {
                    auto* libraries = qobject_cast<ost::dialog_3rd_part_lib_info*>(QApplication::activeModalWidget());
                    QVERIFY(libraries);
                    for (QLabel* label : libraries->findChildren<QLabel*>())
                        library_texts.append(label->text());
                    libraries->reject();
                });
                // The hook that opens the library list must be set; it is then called directly
                // instead of clicking.
                QVERIFY(dialog->show_3rdparty_libs);
                dialog->show_3rdparty_libs(dialog);
                dialog->reject();
            });
            part<ost::button_dark>(*window, "button_about")->click();
            QCOMPARE(about.seen, 1);
            QVERIFY(library_texts.contains(QStringLiteral("Exiftool")));
            QVERIFY(library_texts.join(QLatin1Char('\n')).contains(QStringLiteral("ExifTool by Phil Harvey")));
            // The row's screen holds the window and the dialog, so the dialog
            // is centred on the window.
            QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(window->geometry()));
            // The about dialog's centre equals the window's centre.
            QCOMPARE(about_geometry.center(), window->geometry().center());
        } else if (command == "help") {
            browser_stand_in browser;
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
            part<ost::button_dark>(*window, "button_help")->click();
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            QCOMPARE(browser.opened.size(), 1);
            const QString page = browser.opened.first().toLocalFile();
            // The English copy of the help, at the path the frame library gives for it.
            QCOMPARE(page, ost::help_copy_path(QStringLiteral("en")));
            QFile copy(page);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QVERIFY(copy.size() > 0);
        } else if (command.startsWith(QLatin1String("focus"))) {
            presets_model::preset_type preset;
            preset.name = QStringLiteral("Focus rule");
            preset.blocks = {presets_model::filename_block_type(0, QStringLiteral("focus"))};
            presets->add_preset(preset);
            QAbstractItemView* list = preset_view(*window);
            QModelIndex index;
            for (int row = 0; row < presets->rowCount(); ++row)
                if (presets->index(row, 0).data().toString() == preset.name)
                    index = presets->index(row, 0);
            // The preset is made current and selected while the list has focus; then focus moves
            // to the text field, which clears the selection but keeps the current index.
            list->setFocus();
            list->setCurrentIndex(index);
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            QVERIFY(list->hasFocus());
            part<QLineEdit>(*window, "text_field")->setFocus();
            QVERIFY(!list->selectionModel()->hasSelection());
            QCOMPARE(list->currentIndex(), index);
            if (command == "focus load") {
                part<ost::button_dark>(*window, "button_apply_preset")->click();
                QCOMPARE(blocks->blocks().size(), 2);
                // The preset added for this row is removed again, so later rows do not find it.
                presets->delete_preset(preset.name);
            } else {
                // Deleting still works on the current preset after the selection was cleared.
                frame_box_answerer box(QMessageBox::Yes);
                part<ost::button_dark>(*window, "button_delete_preset")->click();
                QCOMPARE(box.title, QStringLiteral("Delete preset?"));
                QVERIFY(!presets->has_preset(preset.name));
            }
        }
    }

    // While files are being added, whatever would reorder or empty the list
    // waits for the loading to end; the latest request of each kind counts.
    void deferred_while_loading_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("clear") << "clear";
        QTest::newRow("close mark") << "remove";
        QTest::newRow("close marks on two files") << "removes";
        QTest::newRow("thumbnail drag") << "drag";
        QTest::newRow("sort choice") << "sort";
        QTest::newRow("preset") << "preset";
        QTest::newRow("close") << "close";
    }

    void deferred_while_loading()
    {
        QFETCH(QString, request);
        slow_exiftool fake;
        QStringList files;
        // Five empty .gif files, then listed back by name, so files is in name order.
        for (int number = 0; number < 5; ++number) {
            const QString path = folder.filePath(QStringLiteral("slow/%1_%2.gif").arg(request).arg(number));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QFileInfo& entry : QDir(folder.filePath(QStringLiteral("slow")))
                                          .entryInfoList({request + QStringLiteral("_*.gif")}, QDir::Files, QDir::Name))
            files.append(entry.absoluteFilePath());

        QPointer<MainWindow> window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        auto* images = part<images_table_model>(*window);
        auto* proxy = part<sort_images_set_proxy_model>(*window);
        auto* presets = part<presets_model>(*window);
        presets_model::preset_type preset;
        preset.name = QStringLiteral("Deferred");
        preset.blocks = {presets_model::filename_block_type(0, QStringLiteral("later"))};
        presets->add_preset(preset);

        bool checked_during = false;
        // At 200 ms the loading still runs and the window reports adding_files; each request is
        // made then.
        QTimer::singleShot(200, window, [&] {
            QVERIFY(images->loading());
            QVERIFY(window->adding_files());
            auto* strip = part<image_preview_list>(*window);
            // The clear button sits on the drop area, which is disabled now;
            // the rename run asks for the same by name.
            if (request == "clear")
                QVERIFY(QMetaObject::invokeMethod(window, "on_button_clear_image_list_clicked"));
            else if (request == "remove")
                emit strip->image_deleted(files[1]);
            else if (request == "removes") {
                // files[1] is removed twice; the repeat counts once, so three rows remain.
                emit strip->image_deleted(files[1]);
                emit strip->image_deleted(files[3]);
                emit strip->image_deleted(files[1]);
            } else if (request == "drag")
                emit strip->preview_order_changed({files[4], files[3], files[2], files[1], files[0]});
            else if (request == "sort") {
                // Two sort choices; only the latest, entry 1, is applied after the loading.
                sort_choice(*window)->setCurrentIndex(2);
                sort_choice(*window)->setCurrentIndex(1); // the latest counts
            } else if (request == "preset") {
                for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
                    if (view->model() == presets) {
                        const QModelIndex index = presets->index(0, 0);
                        view->setCurrentIndex(index);
                        view->selectionModel()->select(index, QItemSelectionModel::Select);
                    }
                part<ost::button_dark>(*window, "button_apply_preset")->click();
            } else if (request == "close")
                QVERIFY(!window->close());
            // Nothing has happened yet.
            QCOMPARE(proxy->current_sort_order(), 0);
            QCOMPARE(part<image_preview_list>(*window)->previews().size(), 5);
            QCOMPARE(part<filename_blocks_widget>(*window)->blocks().size(), 2);
            QVERIFY(window->isVisible());
            checked_during = true;
        });
        // files_dropped returns only after the loading has ended, by which time the timer has run.
        window->files_dropped(files);
        QVERIFY(checked_during);
        QVERIFY(!images->loading());

        // The close that was refused during the loading now goes through.
        if (request == "close") {
            QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
            return;
        }
        const QStringList names = column(*window, 1);
        if (request == "clear")
            QCOMPARE(images->rowCount(), 0);
        else if (request == "remove") {
            // One file removed: four rows and four tiles remain.
            QCOMPARE(images->rowCount(), 4);
            QCOMPARE(part<image_preview_list>(*window)->previews().size(), 4);
            QVERIFY(!names.contains(QFileInfo(files[1]).fileName()));
        } else if (request == "removes") {
            QCOMPARE(images->rowCount(), 3);
            QCOMPARE(part<image_preview_list>(*window)->previews().size(), 3);
            QVERIFY(!names.contains(QFileInfo(files[1]).fileName()));
            QVERIFY(!names.contains(QFileInfo(files[3]).fileName()));
        } else if (request == "drag") {
            // The drag is applied after the loading: the sort box is on entry 6 and files[4] comes
            // first.
            QCOMPARE(sort_choice(*window)->currentIndex(), 6);
            QCOMPARE(names.first(), QFileInfo(files[4]).fileName());
        } else if (request == "sort") {
            // Sort entry 1 is applied and puts files[4], the last by name, first.
            QCOMPARE(proxy->current_sort_order(), 1);
            QCOMPARE(names.first(), QFileInfo(files[4]).fileName());
        } else if (request == "preset")
            QCOMPARE(part<filename_blocks_widget>(*window)->blocks().size(), 1);
        delete window;
    }

    // ExifTool stops once, then a close or a clear cancels the loading: the
    // warning tells the files read, one of them without metadata, from those
    // the cancel left unread. After a clear it is a box; a close goes through
    // without one, and the warning goes to the log.
    void cancelled_loading_reports_the_files_not_read_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("close") << "close";
        QTest::newRow("clear") << "clear";
    }

    void cancelled_loading_reports_the_files_not_read()
    {
        QFETCH(QString, request);
        // Two answers per process, each 300 ms late: the third file ends the
        // first process, a fresh one answers the fourth and the fifth.
        fake_exiftool_scope fake("die", 2);
        // The delay is read by the fake; every answer comes 300 ms late.
        qputenv("FAKE_EXIFTOOL_DELAY_MS", "300");
        // Standard output is captured from here on, so the log line written at the close can be
        // searched.
        standard_output_capture output;
        QStringList files;
        for (int number = 0; number < 40; ++number) {
            const QString path = folder.filePath(
                QStringLiteral("cancel_counts/%1_%2.gif").arg(request).arg(number, 2, 10, QLatin1Char('0')));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            files.append(path);
        }

        QPointer<MainWindow> window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        frame_box_answerer box(QMessageBox::Ok);
        QTimer poll;
        // Waits until files[3] has a has_data entry, meaning its answer is in, then stops polling
        // and makes the request.
        poll.callOnTimeout([&] {
            if (exif_cache::instance()->value(files[3], QStringLiteral("has_data")).isEmpty())
                return;
            poll.stop();
            if (request == "close")
                window->close();
            else
                QVERIFY(QMetaObject::invokeMethod(window, "on_button_clear_image_list_clicked"));
        });
        poll.start(10);
        window->files_dropped(files);
        // The delay is unset, so later tests are not slowed.
        qunsetenv("FAKE_EXIFTOOL_DELAY_MS");

        // The cancel comes between the fourth and the fifth answer, or while
        // the fifth is in flight (then it is awaited).
        int answered = 0;
        // Counts the files with rating 3, the value the fake answers with.
        for (const QString& file : files)
            answered += exif_cache::instance()->value(file, QStringLiteral("rating")) == QLatin1String("3");
        QVERIFY2(answered == 3 || answered == 4, qPrintable(QString::number(answered)));
        // Files read are those answered plus the one lost when the process stopped: with 3
        // answered, 4 are read and 36 are left unread.
        const int read = answered + 1;
        const QString text = QStringLiteral("ExifTool stopped while reading the metadata, so recording dates, star "
                                            "ratings and camera values of 1 of the %1 files read are missing. %2 "
                                            "further files were not read because the loading was cancelled. Names "
                                            "built from recording dates use the file times for all of them.\n\nClear "
                                            "the list and add the files again to read their metadata.")
                                 .arg(read)
                                 .arg(files.size() - read);
        if (request == "close") {
            QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
            QCOMPARE(box.boxes_seen, 0);
            // The log takes the standard output, where the program's other
            // log lines go as well.
            const QString line = QStringLiteral("Warning: Metadata not available: ") + text.simplified();
            // The warning on a single line, simplified so its blank line becomes a space, and
            // followed by a newline.
            QVERIFY2(output.text().contains(line + QLatin1Char('\n')), qPrintable(line));
        } else {
            QCOMPARE(box.boxes_seen, 1);
            QCOMPARE(box.title, QStringLiteral("Metadata not available"));
            QCOMPARE(box.text, text);
            // The clear has emptied the list after the box was answered.
            QCOMPARE(part<images_table_model>(*window)->rowCount(), 0);
            delete window;
        }
    }
};

// Builds the application and runs every private slot; an argument such as commands:about runs just
// that row, which run_on_large_screen relies on.
QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
