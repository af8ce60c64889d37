// The main window's preset commands: a refused create, rename or import tells
// the user why and leaves the stored presets as they were; import asks before
// it replaces a preset of the same name; export, import and rename through the
// window keep every preset, also under names that begin with a dot or files
// that hold no name.

// Local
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
    QString input_text;
    QString file_path;
    QList<QMessageBox::StandardButton> box_answers;

    int inputs = 0;
    int file_dialogs = 0;
    QStringList titles;
    QStringList texts;

    modal_driver()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, &modal_driver::poll);
        timer.start();
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            titles << box->windowTitle();
            texts << box->text();
            const auto answer = box_answers.isEmpty() ? QMessageBox::Ok : box_answers.takeFirst();
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            ++inputs;
            input->setTextValue(input_text);
            input->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (file_path.isEmpty()) {
                ++file_dialogs;
                files->reject();
                return;
            }
            // selectFile() leaves the name field alone while it has the
            // focus, which the dialog may have given it already: the field
            // is filled directly as well.
            files->selectFile(file_path);
            if (auto* name_field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name_field->setText(file_path);
            ++file_dialogs;
            // done() rather than accept(): accept() may be ignored while the
            // dialog's model still reads the folder, which leaves it open.
            static_cast<QDialog*>(files)->done(QDialog::Accepted);
        }
    }

    QTimer timer;
    QPointer<QWidget> last;
};

template <class T>
T* part(QWidget& window, const char* name = nullptr)
{
    T* found = name ? window.findChild<T*>(QLatin1String(name)) : window.findChild<T*>();
    if (!found)
        qFatal("no %s in the window", name ? name : T::staticMetaObject.className());
    return found;
}

void click(QWidget& window, const char* button)
{
    part<ost::button_dark>(window, button)->click();
}

QString preset_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
}

QByteArray bytes_of(const preset& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(17);
    stream << value;
    return bytes;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Every entry of the preset folder with what it holds ("<dir>" for a folder).
QMap<QString, QByteArray> stored()
{
    QMap<QString, QByteArray> entries;
    const QDir folder(preset_folder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(entry.absoluteFilePath());
        entries[entry.fileName()] =
            entry.isDir() ? QByteArray("<dir>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return entries;
}

QStringList row_names(const presets_model& presets)
{
    QStringList names;
    for (int row = 0; row < presets.rowCount(); ++row)
        names << presets.index(row, 0).data().toString();
    return names;
}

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

const preset trip{QStringLiteral("Trip"), {block(0, QStringLiteral("trip_")), block(7, 1)}, {}};
} // namespace

class tst_main_window_presets : public QObject
{
    Q_OBJECT

    QTemporaryDir elsewhere;

private slots:
    void initTestCase()
    {
        set_up_presets_application();
        QVERIFY(elsewhere.isValid());
    }

    void init()
    {
        QDir(preset_folder()).removeRecursively();
        QVERIFY(QDir().mkpath(preset_folder()));
    }

    void cleanupTestCase() { ost::exiftool::shutdown_if_running(); }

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

    void refused_commands_warn_and_keep_the_stored_presets()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, reason);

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
        QCOMPARE(rows_before, (QStringList{QStringLiteral("a/b"), QStringLiteral("c")}));
        const auto files_before = stored();

        modal_driver driver;
        driver.input_text = name;
        driver.file_path = import_path;
        if (command == QStringLiteral("create")) {
            click(window, "button_create_preset");
            QCOMPARE(driver.inputs, 1);
        } else if (command == QStringLiteral("rename")) {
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
        QCOMPARE(stored().value(QStringLiteral("Trip.kzr")), bytes_of(replaced ? trip : old_trip));
        QCOMPARE(stored().size(), 1);
    }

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
    }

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

    void exported_preset_comes_back_by_import()
    {
        write_file(preset_folder() + QStringLiteral("/Trip.kzr"), bytes_of(trip));
        const QString export_path = elsewhere.filePath(QStringLiteral("exported.kzr"));
        QFile::remove(export_path);
        {
            MainWindow window;
            select_preset(window, QStringLiteral("Trip"));
            modal_driver driver;
            driver.file_path = export_path;
            click(window, "button_export_preset");
            QCOMPARE(driver.file_dialogs, 1);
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
            click(window, "button_delete_preset");
            QCOMPARE(driver.titles, QStringList{QStringLiteral("Delete preset?")});
        }
        QVERIFY(stored().isEmpty());
        {
            modal_driver driver;
            driver.file_path = export_path;
            click(window, "button_import_preset");
            QVERIFY(driver.titles.isEmpty());
        }
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("Trip")});
        QCOMPARE(stored().value(QStringLiteral("Trip.kzr")), bytes_of(trip));
    }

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
            QCOMPARE(stored().keys(), QStringList{QStringLiteral("B.kzr")});
            QCOMPARE(presets_model::load_preset_file(preset_folder() + QStringLiteral("/B.kzr")).blocks, a.blocks);
        } else {
            QCOMPARE(stored().keys(), (QStringList{QStringLiteral("A.kzr"), QStringLiteral("B.kzr")}));
        }
    }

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
        QCOMPARE(stored().keys(), (QStringList{QStringLiteral("_A.kzr"), QStringLiteral("_B.kzr")}));
    }

    // A stray empty file: listed under its file name, deletable, and then out
    // of the way of a preset of that name.
    void nameless_file_can_be_deleted_from_the_list()
    {
        write_file(preset_folder() + QStringLiteral("/X.kzr"), QByteArray());
        MainWindow window;
        auto* presets = part<presets_model>(window);
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("X")});
        {
            modal_driver driver;
            driver.input_text = QStringLiteral("X");
            click(window, "button_create_preset");
            QCOMPARE(driver.titles, QStringList{QStringLiteral("Preset not saved")});
            QVERIFY(driver.texts.first().contains(QStringLiteral("X.kzr")));
        }
        select_preset(window, QStringLiteral("X"));
        {
            modal_driver driver;
            driver.box_answers = {QMessageBox::Yes};
            click(window, "button_delete_preset");
        }
        QVERIFY(stored().isEmpty());
        QCOMPARE(presets->rowCount(), 0);
        {
            modal_driver driver;
            driver.input_text = QStringLiteral("X");
            click(window, "button_create_preset");
            QVERIFY(driver.titles.isEmpty());
        }
        QCOMPARE(row_names(*presets), QStringList{QStringLiteral("X")});
        QCOMPARE(presets_model::load_preset_file(preset_folder() + QStringLiteral("/X.kzr")).name, QStringLiteral("X"));
    }
};

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    tst_main_window_presets test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_window_presets.moc"
