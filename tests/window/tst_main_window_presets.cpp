// The main window's preset commands: a refused create, rename or import tells
// the user why and leaves the stored presets as they were; import asks before
// it replaces a preset of the same name; export, import and rename through the
// window keep every preset, also under names that begin with a dot or files
// that hold no name.

// Local
#include "window_part.h"
#include "window/MainWindow.h"
#include "renaming/presets_model.h"
#include "presets_test_setup.h"
#include "ost/widgets/button_dark.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// STL
#include <chrono>

// POSIX
#include <sys/stat.h>

using preset = presets_model::preset_type;
using block = presets_model::filename_block_type;

namespace
{
// Answers the window's modal dialogs as they come: the name prompt with a
// text, the file dialog with a path, and each message box with the next
// answer of a list (Ok when the list is used up). Records every box.
class modal_driver : public QObject
{
public:
    // Text typed into each name prompt.
    QString input_text;
    // Path given to each file dialog; when empty, every file dialog is rejected instead.
    QString file_path;
    // Answers for message boxes, taken in order.
    QList<QMessageBox::StandardButton> box_answers;
    // Accept the file dialog as its own button does, with whatever question
    // the dialog asks itself before it closes.
    bool accept_file_dialog = false;

    // Counts of name prompts and file dialogs seen. A rejected file dialog counts as well.
    int inputs = 0;
    int file_dialogs = 0;
    // Title and text of every message box, in the order the boxes appeared.
    QStringList titles;
    QStringList texts;

    // Polls every 10 ms from construction until destruction. Build it before the click that opens
    // a dialog, because the modal dialog's own event loop keeps firing this timer while the click
    // is still running.
    modal_driver()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, &modal_driver::poll);
        timer.start();
    }

private:
    // Handles each modal widget once, keyed by last. The exception is a file dialog in accepting,
    // which gets accept() queued again on every tick until it closes.
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // The file dialog may ignore accept() while its model still reads
        // the folder: it is accepted again for as long as it stays open.
        if (modal && modal == accepting) {
            accept_later(accepting);
            return;
        }
        // Nothing is modal, or this widget has already been handled.
        if (!modal || modal == last)
            return;
        last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            titles << box->windowTitle();
            texts << box->text();
            // takeFirst uses up the answers in order. With {Yes}, the first box gets Yes and every
            // later box gets Ok.
            const auto answer = box_answers.isEmpty() ? QMessageBox::Ok : box_answers.takeFirst();
            // A box that lacks the chosen button is rejected, just as closing it would.
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            ++inputs;
            input->setTextValue(input_text);
            input->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // An empty file_path rejects the dialog, which still counts in file_dialogs.
            if (file_path.isEmpty()) {
                ++file_dialogs;
                files->reject();
                return;
            }
            // selectFile() leaves the name field alone while it has the
            // focus, which the dialog may have given it already: the field
            // is filled directly as well.
            files->selectFile(file_path);
            // fileNameEdit is the name field of Qt's widget-based file dialog, which main selects
            // through AA_DontUseNativeDialogs.
            if (auto* name_field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name_field->setText(file_path);
            ++file_dialogs;
            // With accept_file_dialog set, the dialog goes through its own accept(), so questions
            // it raises itself, such as the overwrite check, appear as message boxes.
            if (accept_file_dialog) {
                accepting = files;
                accept_later(files);
                return;
            }
            // done() rather than accept(): accept() may be ignored while the
            // dialog's model still reads the folder, which leaves it open.
            static_cast<QDialog*>(files)->done(QDialog::Accepted);
        }
    }

    // Queued: a question the dialog asks inside accept() runs its own event
    // loop, and this timer does not fire again before poll() returns.
    static void accept_later(QFileDialog* files)
    {
        // The queued call runs accept() from the event loop after poll() has returned.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    }

    QTimer timer;
    // Because last is a QPointer, a later dialog created at the same address still counts as new
    // once the old one has been deleted.
    QPointer<QWidget> last;
    // The file dialog that is still being accepted; it turns null when that dialog is deleted.
    QPointer<QFileDialog> accepting;
};

// QAbstractButton::click() emits clicked synchronously. Any modal dialog the command opens
// therefore runs, and is answered, before this returns.
void click(QWidget& window, const char* button)
{
    part<ost::button_dark>(window, button)->click();
}

// The folder the tests read and write: presets under the writable AppDataLocation.
QString preset_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
}

// Serialises a preset with QDataStream at a fixed stream version, so two serialisations of the
// same preset compare byte for byte.
QByteArray bytes_of(const preset& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(17);
    stream << value;
    return bytes;
}

// A failing QVERIFY or QCOMPARE here returns only from this helper; the failure is still recorded
// against the running test.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Every entry of the preset folder with what it holds ("<dir>" for a folder).
QMap<QString, QByteArray> stored()
{
    // Maps each entry name to its bytes, including hidden ones, so that files starting with a dot
    // are compared too. A file that cannot be opened maps to an empty array.
    QMap<QString, QByteArray> entries;
    const QDir folder(preset_folder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(entry.absoluteFilePath());
        entries[entry.fileName()] =
            entry.isDir() ? QByteArray("<dir>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return entries;
}

// Display names of the model's rows, in row order.
QStringList row_names(const presets_model& presets)
{
    QStringList names;
    for (int row = 0; row < presets.rowCount(); ++row)
        names << presets.index(row, 0).data().toString();
    return names;
}

// Selects the one row whose display text exactly matches shown_name. match returns at most one hit
// here, so the size check fails when the name is missing. Setting both the current index and the
// selection covers commands that read either.
void select_preset(QWidget& window, const QString& shown_name)
{
    auto* presets = part<presets_model>(window);
    QAbstractItemView* list = nullptr;
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
        if (view->model() == presets)
            list = view;
    QVERIFY(list);
    const QModelIndexList found =
        presets->match(presets->index(0, 0), Qt::DisplayRole, shown_name, 1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->setCurrentIndex(found.first());
    list->selectionModel()->select(found.first(), QItemSelectionModel::ClearAndSelect);
}

// A two-block preset named Trip with no replacement pairs, used as the content that is exported,
// imported and compared.
const preset trip{QStringLiteral("Trip"), {block(0, QStringLiteral("trip_")), block(7, 1)}, {}};
} // namespace

class tst_main_window_presets : public QObject
{
    Q_OBJECT

    QTemporaryDir elsewhere;

private slots:
    // Runs once before all tests; elsewhere holds import and export files outside the preset
    // folder.
    void initTestCase()
    {
        set_up_presets_application();
        QVERIFY(elsewhere.isValid());
    }

    // Every test starts with an empty but existing preset folder.
    void init()
    {
        QDir(preset_folder()).removeRecursively();
        QVERIFY(QDir().mkpath(preset_folder()));
    }

    void cleanupTestCase() { ost::exiftool::shutdown_if_running(); }

    // Six rows: each of create, rename and import, paired with a name whose file is taken and with
    // a name whose file is a folder.
    void refused_commands_warn_and_keep_the_stored_presets_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");

        for (const char* command : {"create", "rename", "import"}) {
            // "a_b" would be stored in the file that holds "a/b".
            QTest::addRow("%s onto a shared file", command)
                << command << QStringLiteral("a_b") << QStringLiteral("already holds the preset \"a/b\"");
            // "W.kzr" is a folder: the preset cannot be written.
            QTest::addRow("%s into an unwritable file", command)
                << command << QStringLiteral("W") << QStringLiteral("is not writable");
        }
    }

    // Each command has to show exactly one "Preset not saved" box whose text gives the reason.
    // Afterwards the list rows and the bytes of every stored file must be unchanged.
    void refused_commands_warn_and_keep_the_stored_presets()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, reason);

        // The stored file a_b.kzr holds the preset "a/b", and W.kzr is created as a folder. The
        // file to import holds a preset under the row's name.
        write_file(preset_folder() + QStringLiteral("/a_b.kzr"),
                   bytes_of(preset{QStringLiteral("a/b"), {block(2, 1)}, {}}));
        write_file(preset_folder() + QStringLiteral("/c.kzr"),
                   bytes_of(preset{QStringLiteral("c"), {block(2, 3)}, {}}));
        QVERIFY(QDir().mkpath(preset_folder() + QStringLiteral("/W.kzr")));
        const QString import_path = elsewhere.filePath(QStringLiteral("import.kzr"));
        write_file(import_path, bytes_of(preset{name, {block(0, QStringLiteral("x")), block(7, 1)}, {}}));

        MainWindow window;
        auto* presets = part<presets_model>(window);
        const QStringList rows_before = row_names(*presets);
        // Rows show the names held inside the files, so a_b.kzr is listed as "a/b". The folder
        // W.kzr is not listed.
        QCOMPARE(rows_before, (QStringList{QStringLiteral("a/b"), QStringLiteral("c")}));
        const auto files_before = stored();

        modal_driver driver;
        driver.input_text = name;
        driver.file_path = import_path;
        if (command == QStringLiteral("create")) {
            click(window, "button_create_preset");
            QCOMPARE(driver.inputs, 1);
        } else if (command == QStringLiteral("rename")) {
            // Rename works on the selected preset, so c is selected and renamed to the row's name.
            select_preset(window, QStringLiteral("c"));
            click(window, "button_rename_preset");
            QCOMPARE(driver.inputs, 1);
        } else {
            click(window, "button_import_preset");
            QCOMPARE(driver.file_dialogs, 1);
        }

        QCOMPARE(driver.titles, QStringList{QStringLiteral("Preset not saved")});
        QVERIFY2(driver.texts.first().contains(reason), qPrintable(driver.texts.first()));
        QCOMPARE(row_names(*presets), rows_before);
        QCOMPARE(stored(), files_before);
    }

    // The question names the preset inside the file, whatever the file is called.
    void import_asks_before_replacing_a_preset_of_that_name_data()
    {
        // Cancel stands for closing the box. If the box has no Cancel button, the driver rejects
        // it instead.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes replaces") << int(QMessageBox::Yes) << true;
        QTest::newRow("no keeps") << int(QMessageBox::No) << false;
        QTest::newRow("closed keeps") << int(QMessageBox::Cancel) << false;
    }

    void import_asks_before_replacing_a_preset_of_that_name()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);

        // The stored Trip differs from the imported one, so the final bytes show which preset was
        // kept. The import file's own name has nothing to do with Trip.
        const preset old_trip{QStringLiteral("Trip"), {block(2, 1)}, {}};
        write_file(preset_folder() + QStringLiteral("/Trip.kzr"), bytes_of(old_trip));
        const QString import_path = elsewhere.filePath(QStringLiteral("holiday 2024.kzr"));
        write_file(import_path, bytes_of(trip));

        MainWindow window;
        auto* presets = part<presets_model>(window);
        modal_driver driver;
        driver.file_path = import_path;
        driver.box_answers = {QMessageBox::StandardButton(answer)};
        click(window, "button_import_preset");

        QCOMPARE(driver.titles, QStringList{QStringLiteral("Overwrite preset?")});
        QCOMPARE(driver.texts.first(), QStringLiteral("A preset with name Trip already exists. Overwrite?"));
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("Trip")});
        // Whatever the answer, the folder holds only Trip.kzr, containing either the imported
        // preset or the old one.
        QCOMPARE(stored().value(QStringLiteral("Trip.kzr")), bytes_of(replaced ? trip : old_trip));
        QCOMPARE(stored().size(), 1);
    }

    // Each row is file content the import has to refuse. The block list and the text are each one
    // over presets_model's limit.
    void import_refuses_files_that_hold_no_usable_preset_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QList<block> blocks;
        for (int i = 0; i <= presets_model::max_blocks; ++i)
            blocks << block(5, 1);
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("not a preset") << QByteArray("hello, world\n");
        QTest::newRow("1001 blocks") << bytes_of(preset{QStringLiteral("big"), blocks, {}});
        QTest::newRow("text of 1001 characters") << bytes_of(
            preset{QStringLiteral("big"), {block(0, QString(presets_model::max_text_length + 1, 'x'))}, {}});
        // The name survives each of these; what follows it does not.
        const QByteArray whole = bytes_of(trip);
        // Cutting the end keeps the name readable but loses the end of the recipe.
        QTest::newRow("last 5 bytes cut") << whole.left(whole.size() - 5);
        const QByteArray with_pair = bytes_of(preset{QStringLiteral("pair"), {block(2, 1)}, {{"a", "b"}}});
        QTest::newRow("replacements cut") << with_pair.left(with_pair.size() - 1);
        // The last four bytes are dropped and replaced by a count of 5,000,000, followed by a
        // single pair.
        QByteArray announced = bytes_of(preset{QStringLiteral("many"), {block(2, 1)}, {}});
        announced.chop(4);
        QDataStream(&announced, QIODevice::Append) << quint32(5000000) << QStringLiteral("a") << QStringLiteral("b");
        QTest::newRow("5,000,000 replacements announced") << announced;
        QTest::newRow("a name and no recipe") << bytes_of(preset{QStringLiteral("bare"), {}, {}});
    }

    // The refusal shows "Invalid preset file" and leaves only c in the list and in the folder.
    void import_refuses_files_that_hold_no_usable_preset()
    {
        QFETCH(QByteArray, bytes);
        write_file(preset_folder() + QStringLiteral("/c.kzr"),
                   bytes_of(preset{QStringLiteral("c"), {block(2, 3)}, {}}));
        const QString import_path = elsewhere.filePath(QStringLiteral("bad.kzr"));
        write_file(import_path, bytes);

        MainWindow window;
        auto* presets = part<presets_model>(window);
        const auto files_before = stored();
        modal_driver driver;
        driver.file_path = import_path;
        click(window, "button_import_preset");

        QCOMPARE(driver.titles, QStringList{QStringLiteral("Invalid preset file")});
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("c")});
        QCOMPARE(stored(), files_before);
    }

    // Export, delete, then import again: the file that comes back has to equal the exported one
    // byte for byte.
    void exported_preset_comes_back_by_import()
    {
        write_file(preset_folder() + QStringLiteral("/Trip.kzr"), bytes_of(trip));
        const QString export_path = elsewhere.filePath(QStringLiteral("exported.kzr"));
        // Removes a leftover export, so the export dialog is not met with an existing file.
        QFile::remove(export_path);
        {
            MainWindow window;
            select_preset(window, QStringLiteral("Trip"));
            modal_driver driver;
            driver.file_path = export_path;
            click(window, "button_export_preset");
            QCOMPARE(driver.file_dialogs, 1);
            // An export to a new path raises no message box.
            QVERIFY(driver.titles.isEmpty());
        }
        QFile exported(export_path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), bytes_of(trip));

        MainWindow window;
        auto* presets = part<presets_model>(window);
        select_preset(window, QStringLiteral("Trip"));
        {
            modal_driver driver;
            driver.box_answers = {QMessageBox::Yes};
            // Delete asks first; answering Yes removes the file, which leaves the folder empty.
            click(window, "button_delete_preset");
            QCOMPARE(driver.titles, QStringList{QStringLiteral("Delete preset?")});
        }
        QVERIFY(stored().isEmpty());
        {
            modal_driver driver;
            driver.file_path = export_path;
            click(window, "button_import_preset");
            // Importing into an empty list raises no question.
            QVERIFY(driver.titles.isEmpty());
        }
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("Trip")});
        QCOMPARE(stored().value(QStringLiteral("Trip.kzr")), bytes_of(trip));
    }

    // Renaming A to the existing name B asks once. Yes leaves only B, and No keeps both presets.
    void rename_asks_before_replacing_another_preset_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("yes replaces") << int(QMessageBox::Yes) << QStringList{QStringLiteral("B")};
        QTest::newRow("no keeps both") << int(QMessageBox::No) << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    }

    void rename_asks_before_replacing_another_preset()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, rows);
        const preset a{QStringLiteral("A"), {block(2, 1)}, {}};
        const preset b{QStringLiteral("B"), {block(2, 2)}, {}};
        write_file(preset_folder() + QStringLiteral("/A.kzr"), bytes_of(a));
        write_file(preset_folder() + QStringLiteral("/B.kzr"), bytes_of(b));

        MainWindow window;
        auto* presets = part<presets_model>(window);
        select_preset(window, QStringLiteral("A"));
        modal_driver driver;
        driver.input_text = QStringLiteral("B");
        driver.box_answers = {QMessageBox::StandardButton(answer)};
        click(window, "button_rename_preset");

        QCOMPARE(driver.titles, QStringList{QStringLiteral("Overwrite preset?")});
        QCOMPARE(row_names(*presets), rows);
        if (answer == QMessageBox::Yes) {
            // After Yes, B.kzr holds A's blocks under the name B.
            QCOMPARE(stored().keys(), QStringList{QStringLiteral("B.kzr")});
            QCOMPARE(presets_model::load_preset_file(preset_folder() + QStringLiteral("/B.kzr")).blocks, a.blocks);
        } else {
            QCOMPARE(stored().keys(), (QStringList{QStringLiteral("A.kzr"), QStringLiteral("B.kzr")}));
        }
    }

    // ".A" and ".B" are stored as _A.kzr and _B.kzr, and a third window still lists both under
    // their dotted names.
    void names_beginning_with_a_dot_survive_a_restart()
    {
        write_file(preset_folder() + QStringLiteral("/A.kzr"),
                   bytes_of(preset{QStringLiteral("A"), {block(2, 1)}, {}}));
        {
            MainWindow window;
            select_preset(window, QStringLiteral("A"));
            modal_driver driver;
            driver.input_text = QStringLiteral(".A");
            click(window, "button_rename_preset");
            QVERIFY(driver.titles.isEmpty());
        }
        {
            MainWindow window;
            modal_driver driver;
            driver.input_text = QStringLiteral(".B");
            click(window, "button_create_preset");
            QVERIFY(driver.titles.isEmpty());
        }
        MainWindow window;
        QCOMPARE(row_names(*part<presets_model>(window)), (QStringList{QStringLiteral(".A"), QStringLiteral(".B")}));
        // QMap keys come out sorted, so the comparison does not depend on the order of the
        // directory listing.
        QCOMPARE(stored().keys(), (QStringList{QStringLiteral("_A.kzr"), QStringLiteral("_B.kzr")}));
    }

    // Choosing a FIFO never holds up the window. The guard lets a blocked
    // open through after the bound, so that fault fails instead of hanging.
    void import_of_a_fifo_is_refused_without_blocking()
    {
        const QString fifo = elsewhere.filePath(QStringLiteral("pipe.kzr"));
        QFile::remove(fifo);
        // mkfifo returns 0 on success; mode 0600 lets only the owner read and write.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        MainWindow window;
        auto* presets = part<presets_model>(window);
        modal_driver driver;
        driver.file_path = fifo;
        fifo_release_guard guard(fifo, std::chrono::milliseconds(slow_work_ms));
        click(window, "button_import_preset");
        // stop() returns true when the guard had to let a blocked open through; false means the
        // import never blocked.
        QVERIFY2(!guard.stop(), "the import blocked on the FIFO");
        QCOMPARE(driver.file_dialogs, 1);
        QCOMPARE(driver.titles, QStringList{QStringLiteral("Invalid preset file")});
        // The preset folder starts empty, so a refused import leaves no rows.
        QCOMPARE(presets->rowCount(), 0);
    }

    // A typed name that does not end in ".kzr" gets it, so import lists the
    // file, also when the name holds dots of its own; the one question about
    // replacing names the file that is replaced.
    void export_adds_the_suffix_and_asks_once_for_the_file_replaced_data()
    {
        // written is the file expected to hold the preset, or empty when none is written.
        // questions names each file the overwrite box asks about.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("questions");

        const QStringList none;
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("new name") << "holiday" << none << yes << "holiday.kzr" << none;
        QTest::newRow("typed name taken, suffixed free")
            << "holiday" << QStringList{"holiday"} << yes << "holiday.kzr" << none;
        QTest::newRow("suffixed name taken, replaced")
            << "holiday" << QStringList{"holiday.kzr"} << yes << "holiday.kzr" << QStringList{"holiday.kzr"};
        QTest::newRow("suffixed name taken, kept")
            << "holiday" << QStringList{"holiday.kzr"} << no << QString() << QStringList{"holiday.kzr"};
        QTest::newRow("both taken, the suffixed one replaced") << "holiday" << QStringList{"holiday", "holiday.kzr"}
                                                               << yes << "holiday.kzr" << QStringList{"holiday.kzr"};
        QTest::newRow("suffix typed, taken") << "holiday.kzr" << QStringList{"holiday.kzr"} << yes << "holiday.kzr"
                                             << QStringList{"holiday.kzr"};
        // A suffix typed in capitals is kept as it is, and no second suffix is added.
        QTest::newRow("suffix typed in capitals") << "Holiday.KZR" << none << yes << "Holiday.KZR" << none;
        QTest::newRow("other suffix typed") << "holiday.bak" << none << yes << "holiday.bak.kzr" << none;
        QTest::newRow("version in the name") << "Trip v1.2" << none << yes << "Trip v1.2.kzr" << none;
        QTest::newRow("date in the name") << "2024.07 Holiday" << none << yes << "2024.07 Holiday.kzr" << none;
        QTest::newRow("dotted name taken, suffixed free")
            << "Trip v1.2" << QStringList{"Trip v1.2"} << yes << "Trip v1.2.kzr" << none;
        QTest::newRow("dotted name's suffixed file taken, replaced")
            << "Trip v1.2" << QStringList{"Trip v1.2.kzr"} << yes << "Trip v1.2.kzr" << QStringList{"Trip v1.2.kzr"};
        QTest::newRow("dotted name's suffixed file taken, kept")
            << "2024.07 Holiday" << QStringList{"2024.07 Holiday.kzr"} << no << QString()
            << QStringList{"2024.07 Holiday.kzr"};
    }

    // Existing files hold "not a preset". Afterwards the target holds exactly those files plus
    // written, and only written holds Trip's bytes.
    void export_adds_the_suffix_and_asks_once_for_the_file_replaced()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(int, answer);
        QFETCH(QString, written);
        QFETCH(QStringList, questions);

        QTemporaryDir target;
        QVERIFY(target.isValid());
        const QByteArray other("not a preset");
        for (const QString& name : existing)
            write_file(target.filePath(name), other);
        write_file(preset_folder() + QStringLiteral("/Trip.kzr"), bytes_of(trip));

        MainWindow window;
        select_preset(window, QStringLiteral("Trip"));
        modal_driver driver;
        driver.file_path = target.filePath(typed);
        // The dialog's own accept runs here, so its overwrite question counts among the recorded
        // boxes.
        driver.accept_file_dialog = true;
        driver.box_answers = {QMessageBox::StandardButton(answer)};
        click(window, "button_export_preset");

        QCOMPARE(driver.file_dialogs, 1);
        QCOMPARE(driver.titles.size(), questions.size());
        for (int i = 0; i < questions.size(); ++i) {
            QCOMPARE(driver.titles[i], QStringLiteral("Export preset"));
            // The question shows the path with the platform's native separators.
            QCOMPARE(driver.texts[i],
                     QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")
                         .arg(QDir::toNativeSeparators(target.filePath(questions[i]))));
        }
        // written may already be one of the existing files, as when it is replaced, so it is added
        // only when new.
        QStringList expected_files = existing;
        if (!written.isEmpty() && !expected_files.contains(written))
            expected_files << written;
        expected_files.sort();
        // Hidden is included, so a file written with a leading dot would be counted too.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), expected_files);
        for (const QString& name : expected_files) {
            QFile file(target.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), name == written ? bytes_of(trip) : other);
        }
    }

    // A stray empty file: listed under its file name, deletable, and then out
    // of the way of a preset of that name.
    void nameless_file_can_be_deleted_from_the_list()
    {
        // An empty file has no preset name, so it is listed under its file name, "X".
        write_file(preset_folder() + QStringLiteral("/X.kzr"), QByteArray());
        MainWindow window;
        auto* presets = part<presets_model>(window);
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("X")});
        {
            modal_driver driver;
            driver.input_text = QStringLiteral("X");
            click(window, "button_create_preset");
            // Creating "X" is refused while X.kzr holds no name, and the text explains why.
            QCOMPARE(driver.titles, QStringList{QStringLiteral("Preset not saved")});
            QCOMPARE(driver.texts.first(), QStringLiteral("The preset \"X\" cannot be stored: its file name \"X.kzr\" "
                                                          "is taken by a file without a preset name. Please choose "
                                                          "another name."));
        }
        select_preset(window, QStringLiteral("X"));
        {
            modal_driver driver;
            driver.box_answers = {QMessageBox::Yes};
            click(window, "button_delete_preset");
        }
        // After the delete, the file and the row are both gone.
        QVERIFY(stored().isEmpty());
        QCOMPARE(presets->rowCount(), 0);
        {
            modal_driver driver;
            driver.input_text = QStringLiteral("X");
            click(window, "button_create_preset");
            QVERIFY(driver.titles.isEmpty());
        }
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("X")});
        // The new X.kzr holds the name X.
        QCOMPARE(presets_model::load_preset_file(preset_folder() + QStringLiteral("/X.kzr")).name, QStringLiteral("X"));
    }
};

int main(int argc, char** argv)
{
    // Set before QApplication exists, so file dialogs are Qt's widget dialogs that the driver can
    // find and fill.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    tst_main_window_presets test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_window_presets.moc"
