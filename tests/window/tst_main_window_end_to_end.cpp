// The whole program on a real X server: the application object with its main
// window, a folder of a dozen tagged photos handed over as a file-open event,
// a recipe built through the window's own widgets, an order, a rename checked
// on disk, undo, and a preset saved and loaded again. Leaves a screenshot of
// the window with its thumbnails in the build folder.

// Local
#include "test_patience.h"
#include "window/MainWindow.h"
#include "editors/custom_tableview_header.h"
#include "editors/filename_blocks_widget.h"
#include "renaming/filenames_list_model.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"
#include "renaming/presets_model.h"
#include "window/startup_registrations.h"
#include "ost/frame/application.h"
#include "ost/frame/application_log.h"
#include "ost/widgets/button_dark.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QComboBox>
#include <QFileOpenEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
// One photo of the fixture: the file name it is saved under, the Qt image format used for saving,
// the day its recording date falls on, and whether its orientation tag marks it as turned.
struct photo
{
    QString name;
    QByteArray format;
    int day; // recording day in May 2024
    bool turned; // tagged "Rotate 90 CW"
};

// Twelve photos: names in one order, recording days in another.
const photo photos[] = {
    {"IMG_0001.JPG", "JPEG", 9, false},   {"IMG_0002.jpg", "JPEG", 3, true},  {"IMG_0003.jpeg", "JPEG", 11, false},
    {"IMG_0004.JPG", "JPEG", 1, false},   {"IMG_0005.TIF", "TIFF", 7, true},  {"IMG_0006.tif", "TIFF", 2, false},
    {"IMG_0007.tiff", "TIFF", 12, false}, {"IMG_0008.TIF", "TIFF", 5, false}, {"IMG_0009.png", "PNG", 8, true},
    {"IMG_0010.PNG", "PNG", 4, false},    {"IMG_0011.png", "PNG", 10, false}, {"IMG_0012.png", "PNG", 6, false},
};

// Paints a 640×426 gradient with a sun near the top left and the number plus one in the middle. It
// saves the picture at quality 90 in spec.format, then writes the tags through photo_fixture::tag.
// It returns false if either step fails. The hue moves 29 degrees per photo: number 3 starts at 87
// at the top and ends at 127 at the bottom, so neighbouring thumbnails look different.
bool make_photo(const QString& path, const photo& spec, int number)
{
    QImage image(640, 426, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, 426);
    sky.setColorAt(0, QColor::fromHsv((number * 29) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((number * 29 + 40) % 360, 200, 90));
    QPainter painter(&image);
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(250, 230, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(140, 110), 60, 60); // the sun marks the stored top left
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(90);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number + 1));
    painter.end();
    // A failed save returns before tagging, since there is no file to tag.
    if (!image.save(path, spec.format.constData(), 90))
        return false;
    // Rating is the day modulo 5: day 9 gives 4 and day 10 gives 0. Orientation# is 6 for the
    // photos marked turned and 1 for the others. The date is padded to two digits, so day 3
    // becomes 2024:05:03.
    photo_fixture::tag_list tags = {
        {QStringLiteral("DateTimeOriginal"),
         QStringLiteral("2024:05:%1 10:20:30").arg(spec.day, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("Model"), QStringLiteral("X1")},
        {QStringLiteral("Make"), QStringLiteral("Ostrova")},
        {QStringLiteral("FNumber"), QStringLiteral("4")},
        {QStringLiteral("Rating"), QString::number(spec.day % 5)},
        {QStringLiteral("Orientation#"), spec.turned ? QStringLiteral("6") : QStringLiteral("1")},
    };
    return photo_fixture::tag(path, tags);
}

// Answers each new modal QInputDialog with one fixed text, polling every 10 ms for as long as the
// object lives. The test therefore keeps it in a block around the single click that opens the
// prompt.
class input_answerer : public QObject
{
public:
    explicit input_answerer(const QString& answer) : text(answer)
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // last holds the dialog already answered, so a dialog still closing after accept() is
            // not answered again. Because last is a QPointer, it goes null once that dialog is
            // deleted, and a later dialog counts as new.
            if (!dialog || dialog == last)
                return;
            last = dialog;
            dialog->setTextValue(text);
            dialog->accept();
        });
        timer.start();
    }

private:
    QString text;
    QTimer timer;
    QPointer<QInputDialog> last;
};

// Finds a descendant of window by type, and also by object name when one is given. With no name,
// the first child of that type is taken, which suits types the window holds only once. A miss ends
// the whole run through qFatal, naming the object or the class.
template <class T>
T* part(QWidget* window, const char* name = nullptr)
{
    T* found = name ? window->findChild<T*>(QLatin1String(name)) : window->findChild<T*>();
    if (!found)
        qFatal("no %s in the window", name ? name : T::staticMetaObject.className());
    return found;
}

// A real left mouse click on the named dark button, so press and release are handled as they would
// be for a user.
void click(QWidget* window, const char* button)
{
    QTest::mouseClick(part<ost::button_dark>(window, button), Qt::LeftButton);
}

// Sets the row directly; the window reacts through the combobox's index-change signals rather than
// through mouse input.
void choose(QWidget* window, const char* combobox, int row)
{
    part<QComboBox>(window, combobox)->setCurrentIndex(row);
}

// Lists plain files only, sorted by name, so two listings of the same set compare equal.
QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
}

// A single test slot that drives the whole program through the application object and its main
// window.
class tst_main_window_end_to_end : public QObject
{
    Q_OBJECT

private slots:
    void whole_road()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList originals;
        // The twelve photos go into a temporary folder that is removed when the test ends.
        // originals is sorted to match the name order that files_in returns.
        for (int number = 0; number < 12; ++number) {
            QVERIFY(make_photo(folder.filePath(photos[number].name), photos[number], number));
            originals.append(photos[number].name);
        }
        originals.sort();
        QCOMPARE(files_in(folder.path()), originals);

        // qApp is the ost::application<MainWindow> built in main, so this cast holds. The new
        // window is stored as that application's main_window.
        auto* app = static_cast<ost::application<MainWindow>*>(qApp);
        app->main_window = new MainWindow(nullptr);
        QPointer<MainWindow> window = app->main_window;
        // WA_DeleteOnClose lets the final Ctrl+Q delete the window, which the QPointer then
        // reports as null.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(1280, 900);
        window->show();
        // Waiting for exposure ensures the later clicks and the grab reach a window that is
        // already mapped and painted.
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The folder arrives as the system would hand it over.
        QFileOpenEvent open(folder.path());
        // sendEvent delivers the event synchronously, so the table holds all twelve rows as soon
        // as it returns.
        QCoreApplication::sendEvent(qApp, &open);
        QCOMPARE(part<images_table_model>(window)->rowCount(), 12);
        // Every thumbnail has to finish before the screenshot is taken; each tile gets up to
        // slow_work_ms.
        for (image_preview* tile : part<image_preview_list>(window)->previews())
            QTRY_VERIFY_WITH_TIMEOUT(!tile->waiting(), slow_work_ms);

        // Recipe: text, counter, filler, date, filler, camera, lower-case extension.
        part<filename_blocks_widget>(window)->clear_blocks();
        QTest::keyClicks(part<QLineEdit>(window, "text_field"), QStringLiteral("Trip_"));
        QTest::keyClick(part<QLineEdit>(window, "text_field"), Qt::Key_Return);
        QTest::keyClicks(part<QLineEdit>(window, "number_field"), QStringLiteral("001"));
        click(window, "button_add_interval_block");
        choose(window, "filler_combobox", 1); // "_"
        choose(window, "date_combobox", 4); // YYYY-MM-DD
        choose(window, "filler_combobox", 1);
        choose(window, "exif_combobox", 5); // camera
        choose(window, "extension_combobox", 3); // lower case
        // A hidden warning label shows that the recipe built above raises no warning.
        QVERIFY(part<QWidget>(window, "warning_label")->isHidden());

        // Recording date increasing.
        part<custom_tableview_header>(window)->sort_combobox->setCurrentIndex(2);

        // 300 ms of event processing lets layout and painting settle before the grab.
        QTest::qWait(300);
        // The screenshot goes to OST_BINARY_DIR when that variable is set, otherwise to the
        // current directory.
        const QString shot =
            qEnvironmentVariable("OST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/talvane_end_to_end.png");
        QVERIFY(window->grab().save(shot));

        // Builds the expected new names: photos ordered by recording day, counted from 001, with
        // lower-case suffixes. Day 1 is IMG_0004.JPG, giving Trip_001_2024-05-01_X1.jpg.
        // IMG_0005.TIF, recorded on day 7, comes seventh and gives Trip_007_2024-05-07_X1.tif.
        QStringList expected;
        QList<int> by_day;
        for (int number = 0; number < 12; ++number)
            by_day.append(number);
        // The twelve days are all different, so the order has no ties even though std::sort is not
        // stable.
        std::sort(by_day.begin(), by_day.end(), [](int a, int b) { return photos[a].day < photos[b].day; });
        for (int position = 0; position < 12; ++position) {
            const photo& spec = photos[by_day[position]];
            expected.append(QStringLiteral("Trip_%1_2024-05-%2_X1.%3")
                                .arg(position + 1, 3, 10, QLatin1Char('0'))
                                .arg(spec.day, 2, 10, QLatin1Char('0'))
                                .arg(QFileInfo(spec.name).suffix().toLower()));
        }
        auto* names = part<filenames_list_model>(window);
        QStringList shown;
        // Column 1 of the names model holds the new file name that is shown.
        for (int row = 0; row < names->rowCount(); ++row)
            shown.append(names->index(row, 1).data().toString());
        QCOMPARE(shown, expected);

        click(window, "button_rename");
        // The test waits until the image table is empty after the rename before it checks the
        // disk. expected is then sorted by name to match files_in.
        QTRY_COMPARE_WITH_TIMEOUT(part<images_table_model>(window)->rowCount(), 0, slow_work_ms);
        expected.sort();
        QCOMPARE(files_in(folder.path()), expected);

        // Undo is clicked only once its button is enabled. The folder is then compared with the
        // original names straight after the click.
        QTRY_VERIFY_WITH_TIMEOUT(part<ost::button_dark>(window, "button_undo_rename")->isEnabled(), slow_work_ms);
        click(window, "button_undo_rename");
        QCOMPARE(files_in(folder.path()), originals);

        // Save the recipe as a preset, start over, load it again.
        const auto recipe = part<filename_blocks_widget>(window)->blocks();
        {
            // The answerer lives only inside this block, so its polling stops once the create
            // click has returned from the modal prompt.
            input_answerer answer(QStringLiteral("Holiday 2024"));
            click(window, "button_create_preset");
        }
        click(window, "button_reset_new_filename");
        // Reset is expected to leave exactly two blocks.
        QCOMPARE(part<filename_blocks_widget>(window)->blocks().size(), 2);
        auto* presets = part<presets_model>(window);
        QAbstractItemView* list = nullptr;
        // The presets list is the item view whose model is the presets_model; if several views
        // match, the last one found is used.
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
            if (view->model() == presets)
                list = view;
        QVERIFY(list);
        QModelIndex saved;
        for (int row = 0; row < presets->rowCount(); ++row)
            if (presets->index(row, 0).data().toString() == QStringLiteral("Holiday 2024"))
                saved = presets->index(row, 0);
        QVERIFY(saved.isValid());
        // A click at the centre of the row's visual rectangle selects the saved preset as a user
        // would, before Apply is pressed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(saved).center());
        click(window, "button_apply_preset");
        QCOMPARE(part<filename_blocks_widget>(window)->blocks(), recipe);
        // Besides the list row, the preset has to exist as a file at preset_file_path.
        QVERIFY(QFileInfo::exists(presets_model::preset_file_path(QStringLiteral("Holiday 2024"))));

        // Ctrl+Q closes the window; nothing of it keeps running.
        window->activateWindow();
        // Ctrl+Q reaches the window's shortcut only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), slow_work_ms);
        // ExifTool is shut down only after the window is gone, so no job of the window still needs
        // it.
        ost::exiftool::shutdown_if_running();
    }
};

int main(int argc, char** argv)
{
    // The application object is built before qExec, which makes it the qApp cast in the test.
    // AA_Use96Dpi keeps sizes independent of the screen's DPI.
    ost::application<MainWindow> app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Organization and application names are set before the registrations and the test run,
    // because QSettings and QStandardPaths derive their locations from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    run_startup_registrations(app);
    tst_main_window_end_to_end test;
    const int result = QTest::qExec(&test, argc, argv);
    // The log is destroyed after every test has run, and the test result is returned as the exit
    // code.
    ost::application_log::destroy();
    return result;
}

#include "tst_main_window_end_to_end.moc"
