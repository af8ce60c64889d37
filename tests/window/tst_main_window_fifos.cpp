// FIFOs and other files that are not regular ones, on every way into the main
// window: the load dialog, a file-open event for the file or its folder, and
// a listed photo that turns into a FIFO before its thumbnail job reads it.
// Opening a FIFO for reading blocks until a writer comes, so every wait here
// is bounded and every FIFO lets a stuck reader go when the test ends.

// Local
#include "test_patience.h"
#include "window_part.h"
#include "cout_capture.h"
#include "window/MainWindow.h"
#include "fifo_file.h"
#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"
#include "renaming/presets_model.h"
#include "slow_exiftool.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "thumbnails/thumbnail_pool.h"
#include "ost/widgets/button_dark.h"

// Qt
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// STL
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
// Answers the next file dialog with names typed into its name field, as a
// user types several: "a.jpg" "b.jpg".
class file_dialog_answerer : public QObject
{
public:
    explicit file_dialog_answerer(const QString& typed) : text(typed)
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == last)
                return;
            last = dialog;
            ++seen;
            auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name_field) {
                dialog->reject();
                return;
            }
            // Without the field's signals the dialog selects no row of its
            // list for the text (the list shows no FIFO), so it answers with
            // the typed names, as the desktop's own dialogs do.
            {
                const QSignalBlocker quiet(name_field);
                name_field->setText(text);
            }
            chosen = dialog->selectedFiles();
            // done() rather than accept(): accept() may be ignored while the
            // dialog still reads the folder.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        timer.start();
    }
    int seen = 0;
    QStringList chosen;

private:
    QString text;
    QTimer timer;
    QPointer<QFileDialog> last;
};

QStringList listed(QWidget& window)
{
    auto* images = part<images_table_model>(window);
    QStringList paths;
    for (int row = 0; row < images->rowCount(); ++row)
        paths.append(images->index(row, 0).data(Qt::DisplayRole).toString());
    return paths;
}

QStringList in_strip(QWidget& window)
{
    QStringList paths;
    for (image_preview* tile : part<image_preview_list>(window)->previews())
        paths.append(tile->file_path());
    return paths;
}

bool wait_idle()
{
    return QTest::qWaitFor([] { return busy_thumbnail_jobs() == 0 && running_thumbnail_jobs.load() == 0; },
                           slow_work_ms);
}
}

class tst_main_window_fifos : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        presets_model::register_metatypes();
        qputenv("FAKE_EXIFTOOL_DELAY_MS", "0");
    }

    void cleanup()
    {
        QVERIFY(wait_idle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase() { ost::exiftool::shutdown(); }

    void load_dialog_leaves_a_fifo_out()
    {
        fake_exiftool_scope exiftool("slow");
        const QString chosen = folder.filePath(QStringLiteral("dialog"));
        QVERIFY(QDir().mkpath(chosen));
        const QString photo = chosen + QStringLiteral("/photo.jpg");
        const QString pipe = chosen + QStringLiteral("/pipe.jpg");
        QVERIFY(photo_fixture::make_image(photo));
        QSettings().setValue(QStringLiteral("last_file_load_path"), chosen);

        MainWindow window;
        // After the window: a reader stuck in the FIFO is let go before the
        // window waits for its jobs.
        fifo_file fifo(pipe);
        QVERIFY(fifo.ok());
        file_dialog_answerer answerer(QStringLiteral("\"pipe.jpg\" \"photo.jpg\""));
        cout_capture output;
        part<ost::button_dark>(window, "button_load_images")->click();

        QCOMPARE(answerer.seen, 1);
        QCOMPARE(answerer.chosen.size(), 2);
        QCOMPARE(listed(window), QStringList({photo}));
        QCOMPARE(in_strip(window), QStringList({photo}));
        QVERIFY2(output.text().contains(QStringLiteral("[Info] Ignoring %1: Not a file!\n").arg(pipe)),
                 qPrintable(output.text()));
        QTRY_VERIFY_WITH_TIMEOUT(!part<image_preview_list>(window)->previews().first()->waiting(), slow_work_ms);
    }

    void file_open_event_leaves_a_fifo_out_data()
    {
        QTest::addColumn<bool>("open_the_folder");
        QTest::newRow("the FIFO itself") << false;
        QTest::newRow("its folder") << true;
    }

    void file_open_event_leaves_a_fifo_out()
    {
        QFETCH(bool, open_the_folder);
        fake_exiftool_scope exiftool("slow");
        const QString opened = folder.filePath(QStringLiteral("opened_%1").arg(open_the_folder));
        QVERIFY(QDir().mkpath(opened));
        const QString photo = opened + QStringLiteral("/photo.png");
        const QString pipe = opened + QStringLiteral("/pipe.png");
        QVERIFY(photo_fixture::make_image(photo, "PNG"));

        MainWindow window;
        fifo_file fifo(pipe);
        QVERIFY(fifo.ok());
        cout_capture output;
        QFileOpenEvent open(open_the_folder ? opened : pipe);
        QVERIFY(window.event(&open));

        const QStringList expected = open_the_folder ? QStringList({photo}) : QStringList();
        QCOMPARE(listed(window), expected);
        QCOMPARE(in_strip(window), expected);
        if (!open_the_folder)
            QCOMPARE(output.text(), QStringLiteral("[Info] Ignoring %1: Not a file!\n").arg(pipe));
    }

    // Listed as a photo, then replaced by a FIFO while its job still waits in
    // the queue: the job ends without blocking, the tile shows the
    // no-preview image, and a close then ends the window.
    void listed_photo_replaced_by_a_fifo()
    {
        fake_exiftool_scope exiftool("slow");
        const QString where = folder.filePath(QStringLiteral("replaced"));
        QVERIFY(QDir().mkpath(where));

        // Two tiles whose jobs wait for metadata that never comes hold both
        // workers, so the photo's job stays queued.
        std::vector<std::unique_ptr<image_preview>> holders;
        QVERIFY(wait_idle());
        const int before = running_thumbnail_jobs.load();
        for (const char* name : {"hold_1.png", "hold_2.png"}) {
            const QString path = where + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(photo_fixture::make_image(path, "PNG"));
            holders.push_back(std::make_unique<image_preview>(QLatin1String(name), path, true, 0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(running_thumbnail_jobs.load(), before + 2, slow_work_ms);

        const QString photo = where + QStringLiteral("/photo.jpg");
        QVERIFY(photo_fixture::make_image(photo));
        QPointer<MainWindow> window = new MainWindow(nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->files_dropped({photo});
        QCOMPARE(in_strip(*window), QStringList({photo}));
        image_preview* tile = part<image_preview_list>(*window)->previews().first();
        QVERIFY(tile->waiting());

        QVERIFY(QFile::remove(photo));
        fifo_file fifo(photo);
        QVERIFY(fifo.ok());
        for (const auto& holder : holders)
            holder->cancel();

        QTRY_VERIFY_WITH_TIMEOUT(!tile->waiting(), slow_work_ms);
        QVERIFY(tile->thumbnail().isNull());
        image_preview stock(QStringLiteral("photo.gif"), QStringLiteral("/nowhere/photo.gif"), false, 0);
        const QRect image_area(24, 24, 145, 96);
        QCOMPARE(tile->grab().toImage().copy(image_area), stock.grab().toImage().copy(image_area));

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
    }
};

QTEST_MAIN(tst_main_window_fifos)
#include "tst_main_window_fifos.moc"
