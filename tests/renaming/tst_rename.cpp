// Rename and undo runs on real files in a temporary folder: every test
// checks names and contents (a checksum) on disk before and after.

// Local
#include "test_patience.h"
#include "presets_test_setup.h"
#include "renaming/filenames_list_model.h"
#include "renaming/rename_batch.h"
#include "renaming/thumbnail_files.h"
#include "tree_snapshot.h"

// Toolkit
#include <ost/core/async.h>
#include <ost/widgets/progress_dialog.h>

// Qt
#include <QCryptographicHash>
#include <QDir>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// STL
#include <mutex>

// POSIX
#include <unistd.h>

using block = presets_model::filename_block_type;
using name_pairs = QList<QPair<QString, QString>>;
using snapshot = QMap<QString, QByteArray>; // file name -> checksum

namespace
{
// Guards log_lines, because the run started through ost::async may log from another thread while
// the test thread counts.
std::mutex log_mutex;
// Every message text logged since init cleared the list; tests search it with logged_count.
QStringList log_lines;

// Installed by init in place of the previous handler. It keeps only the text, drops type and
// context, and does not pass messages on, so they are recorded rather than printed.
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> guard(log_mutex);
    log_lines << message;
}

// Counts matching lines, not matches: a line that holds part twice adds one. For example, three
// failed moves log three "Could not rename" lines, which gives 3.
int logged_count(const QString& part)
{
    std::lock_guard<std::mutex> guard(log_mutex);
    int count = 0;
    for (const QString& line : qAsConst(log_lines))
        count += line.contains(part) ? 1 : 0;
    return count;
}

// What the window would show, recorded.
struct window_double
{
    // What ask_question returns, so a test can decline the batch and then accept it.
    bool answer_yes = true;
    // The order in which the run used the window. Tests compare the whole list, so an extra dialog
    // or a swapped order fails them.
    QStringList events;
    QString critical_text;
    QString warning_text;
    QString header_tooltip;
    // Each value passed to set_progress, in order; {1, 2, 3} means one step per file.
    QList<int> progress;
    // Stays -1 until open_progress is called, so a refused batch can be told apart from a run.
    int progress_maximum = -1;
    // Starts true so that a test can see the batch turn the button off.
    bool rename_enabled = true;
    bool undo_enabled = false;

    // Replaces each callback of the batch with one that records. The lambdas capture this, so the
    // double must stay alive for as long as the batch may call them.
    void wire(rename_batch& batch)
    {
        // The question text is ignored; only the title goes into events.
        batch.ask_question = [this](const QString& title, const QString&) {
            events << "question " + title;
            return answer_yes;
        };
        batch.show_critical = [this](const QString& title, const QString& text) {
            events << "critical " + title;
            critical_text = text;
        };
        batch.show_warning = [this](const QString& title, const QString& text) {
            events << "warning " + title;
            warning_text = text;
        };
        batch.show_header_warning = [this](const QString& tooltip) { header_tooltip = tooltip; };
        batch.set_rename_enabled = [this](bool enabled) { rename_enabled = enabled; };
        // QString::arg receives the bool as an int, which gives "undo 1" or "undo 0".
        batch.set_undo_enabled = [this](bool enabled) {
            undo_enabled = enabled;
            events << QStringLiteral("undo %1").arg(enabled);
        };
        batch.open_progress = [this](const QString& label, int maximum) {
            events << "progress " + label;
            progress_maximum = maximum;
        };
        batch.set_progress = [this](int value) { progress << value; };
        batch.close_progress = [this] { events << QStringLiteral("close"); };
        batch.clear_image_list = [this] { events << QStringLiteral("clear"); };
        // Runs the job through ost::async, away from the test thread, so tests poll is_running.
        // cleanup joins it before the next test.
        batch.start_background = [](const std::function<void()>& job) { ost::async(job); };
    }
};
// The name model as the click sees it, counting the requests for new names.
class counting_names : public QIdentityProxyModel
{
public:
    // Mutable because data is const; it counts the click's requests, not the rows.
    mutable int new_name_requests = 0;

    // Counts every request for column 1, whatever its role. Two roles asked for the same row count
    // twice.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == 1)
            ++new_name_requests;
        return QIdentityProxyModel::data(index, role);
    }
};

// The application's translation of a language, installed while it lives.
struct interface_language
{
    QTranslator translator;
    bool loaded = false;

    explicit interface_language(const QString& code)
    {
        // The translation is loaded from the resources under its language code; tests check loaded
        // rather than trusting the load.
        loaded = translator.load(QStringLiteral(":/translations/") + code);
        // Installed even when loading failed; the destructor removes it before the translator
        // member is destroyed.
        QCoreApplication::installTranslator(&translator);
    }
    ~interface_language() { QCoreApplication::removeTranslator(&translator); }
};

// Holds a file as a thumbnail job reading it does. Lets go at the latest
// when the test ends, and then waits for the run, which must not outlive the
// batch it reads.
class held_by_thumbnail_job
{
public:
    // Marks the path as in use, under the guard, in the set of files being read for thumbnails;
    // the run then waits at that file.
    held_by_thumbnail_job(const QString& path, const rename_batch& batch) : path(path), batch(batch)
    {
        const thumbnail_files_guard guard;
        thumbnail_files_in_use.insert(path);
    }
    // Waits up to 600 rounds of 100 ms, about 60 s, for the run to stop. Tests declare held after
    // batch, so it is destroyed first and the run cannot outlive the batch it reads.
    ~held_by_thumbnail_job()
    {
        release();
        for (int round = 0; round < 600 && batch.is_running(); ++round)
            QTest::qWait(100);
    }
    // Tests may call this before the destructor calls it again.
    void release()
    {
        const thumbnail_files_guard guard;
        thumbnail_files_in_use.remove(path);
    }

private:
    const QString path;
    // A reference, so the batch must be declared before this object.
    const rename_batch& batch;
};
} // namespace

class tst_rename : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Restored in cleanup, so the capture handler stays in place for only one test.
    QtMessageHandler previous_handler = nullptr;

    QString folder() const { return dir->path(); }
    QString path(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    // A null content gives "content of <name>", so each default file has its own checksum and a
    // swap of names shows up in files(). A failed QVERIFY here returns only from make and records
    // the failure.
    void make(const QString& name, const QByteArray& content = QByteArray())
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.isNull() ? ("content of " + name.toUtf8()) : content);
    }

    // Covers only plain files at the top of the folder, hidden ones included (such as .a.jpg);
    // subfolders and their contents are not part of it. Each name maps to the SHA-1 of its bytes.
    snapshot files() const
    {
        snapshot result;
        for (const QFileInfo& info : QDir(folder()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile file(info.absoluteFilePath());
            file.open(QIODevice::ReadOnly);
            result[info.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
        }
        return result;
    }

    // Removes every source before adding any target, so shifts and swaps come out right. With
    // {d→c, c→b} in one loop, d→c would set c and then c→b would remove it again; with two loops c
    // keeps d's checksum and b gets c's.
    static snapshot renamed(snapshot before, const name_pairs& moves)
    {
        // before is taken by value and stays unchanged, so every lookup reads the checksum the
        // file had before any move.
        snapshot after = before;
        for (const auto& move : moves)
            after.remove(move.first);
        for (const auto& move : moves)
            after[move.second] = before.value(move.first);
        return after;
    }

    // The roles the old-and-new-name model gives, for names no recipe makes;
    // the files are in subfolder when one is given.
    std::unique_ptr<QStandardItemModel> table(const name_pairs& rows, const QString& subfolder = QString()) const
    {
        // With no subfolder there is no prefix; otherwise both paths of a row are built from the
        // same subfolder.
        const QString prefix = subfolder.isEmpty() ? QString() : subfolder + QLatin1Char('/');
        auto model = std::make_unique<QStandardItemModel>(0, 2);
        for (const auto& row : rows) {
            auto* old_item = new QStandardItem(row.first);
            // Column 0 holds the old name with its full path in Qt::UserRole; column 1 holds the
            // new name with the path it would get. A new name such as "sub/x.jpg" therefore yields
            // a path inside the subfolder.
            old_item->setData(path(prefix + row.first), Qt::UserRole);
            auto* new_item = new QStandardItem(row.second);
            new_item->setData(path(prefix + row.second), Qt::UserRole);
            model->appendRow({old_item, new_item});
        }
        return model;
    }

    // The recipe passed along with tables, whose names it does not make. It holds a file-extension
    // block, unlike the recipe in missing_extension_asks_first, which makes the batch ask first.
    static presets_model::preset_type with_extension()
    {
        return presets_model::preset_type{QString(), {block(presets_model::file_extension, 1)}, {}};
    }

    void run_to_end(rename_batch& batch, const QAbstractItemModel& names, const presets_model::preset_type& recipe)
    {
        // The batch must be accepted; a failed check returns only from this helper.
        QVERIFY(batch.start(names, recipe));
        // slow_work_ms bounds the wait for the background run to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), slow_work_ms);
    }

private slots:
    void initTestCase() { set_up_presets_application(); }

    void init()
    {
        // A fresh temporary folder for each test, removed when the next init replaces it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        {
            // The log is cleared under the lock before capture is installed, so counts cover only
            // this test.
            std::lock_guard<std::mutex> guard(log_mutex);
            log_lines.clear();
        }
        previous_handler = qInstallMessageHandler(capture);
    }

    void cleanup()
    {
        qInstallMessageHandler(previous_handler);
        // Waits for every job started through ost::async, so no run carries on into the next test.
        ost::async_join();
    }

    void plain_batch_through_the_name_model_and_undo()
    {
        // The creation order differs from name order, so the checks can tell row order from path
        // order.
        for (const char* name : {"b.JPG", "a.JPG", "c.jpeg"})
            make(QString::fromLatin1(name));
        const snapshot before = files();

        QStandardItemModel paths;
        for (const char* name : {"b.JPG", "a.JPG", "c.jpeg"})
            paths.appendRow(new QStandardItem(path(QString::fromLatin1(name))));
        // The new names come from the real name model and the recipe, as in the window. b.JPG is
        // in row 0 and gets the number 1; the extension comes out lower case, with .jpeg kept.
        filenames_list_model names(&paths);
        const presets_model::preset_type recipe{
            QString(),
            {block(presets_model::text, QStringLiteral("x_")),
             block(presets_model::number,
                   QVariant::fromValue(presets_model::number_block_type(QStringLiteral("1"), 1))),
             block(presets_model::file_extension, 3)},
            {}};
        names.set_preset(recipe);

        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, names, recipe);

        QCOMPARE(files(), renamed(before, {{"b.JPG", "x_1.jpg"}, {"a.JPG", "x_2.jpg"}, {"c.jpeg", "x_3.jpeg"}}));
        QCOMPARE(window.progress_maximum, 3);
        QCOMPARE(window.progress, (QList<int>{1, 2, 3}));
        // The dialog opens and closes, then undo is turned on and the image list cleared, in that
        // order.
        QCOMPARE(window.events, (QStringList{"progress Renaming files", "close", "undo 1", "clear"}));
        QVERIFY(!window.rename_enabled);
        // Worked in ascending order of the old paths.
        QCOMPARE(batch.undo_list().front().old_path, path("a.JPG"));
        QCOMPARE(logged_count("Starting rename of 3 images"), 1);
        QCOMPARE(logged_count("Renamed 3 files in"), 1);

        // Undo returns only when it is done: the folder is compared straight after.
        batch.undo();
        QCOMPARE(files(), before);
        QVERIFY(!window.undo_enabled);
        QCOMPARE(logged_count("Undid renaming of 3 files in"), 1);
    }

    // Building a name can take long: the click asks for each new name once,
    // whether it renames or refuses.
    void rename_click_builds_each_new_name_once_data()
    {
        // Each row gives the recipe blocks and whether start is expected to accept them.
        QTest::addColumn<QList<block>>("blocks");
        QTest::addColumn<bool>("renames");
        QTest::newRow("renamed") << QList<block>{block(presets_model::text, QStringLiteral("x_")),
                                                 block(presets_model::original_name, 1),
                                                 block(presets_model::file_extension, 3)}
                                 << true;
        // 255 x's plus the original name and the extension go past the 255-byte limit, so every
        // row is refused.
        QTest::newRow("too long") << QList<block>{block(presets_model::text, QString(255, QLatin1Char('x'))),
                                                  block(presets_model::original_name, 1),
                                                  block(presets_model::file_extension, 1)}
                                  << false;
        // "x" plus the extension gives x.jpg for both b.JPG and a.JPG, so the batch is refused as
        // a duplicate.
        QTest::newRow("the same name twice")
            << QList<block>{block(presets_model::text, QStringLiteral("x")), block(presets_model::file_extension, 3)}
            << false;
    }

    void rename_click_builds_each_new_name_once()
    {
        QFETCH(QList<block>, blocks);
        QFETCH(bool, renames);
        for (const char* name : {"b.JPG", "a.JPG", "c.jpeg"})
            make(QString::fromLatin1(name));
        const snapshot before = files();
        QStandardItemModel paths;
        for (const char* name : {"b.JPG", "a.JPG", "c.jpeg"})
            paths.appendRow(new QStandardItem(path(QString::fromLatin1(name))));
        filenames_list_model names(&paths);
        const presets_model::preset_type recipe{QString(), blocks, {}};
        names.set_preset(recipe);
        counting_names counted;
        // The batch reads the names through counted, so each request for a new name is seen.
        counted.setSourceModel(&names);

        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Refused recipes return false at once; the wait that follows then ends at the first poll.
        QCOMPARE(batch.start(counted, recipe), renames);
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), slow_work_ms);

        // Three rows and three requests, whether the click renamed or refused.
        QCOMPARE(counted.new_name_requests, 3);
        if (renames)
            QCOMPARE(files(), renamed(before, {{"b.JPG", "x_b.jpg"}, {"a.JPG", "x_a.jpg"}, {"c.jpeg", "x_c.jpeg"}}));
        else
            QCOMPARE(files(), before);
    }

    void duplicate_targets_refuse_the_batch()
    {
        make("a.jpg");
        make("b.jpg");
        make("c.jpg");
        const snapshot before = files();
        // a.jpg and c.jpg would both become x.jpg; b.jpg's name is fine, yet the whole batch is
        // refused.
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}, {"c.jpg", "x.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        QVERIFY(!batch.start(*names, with_extension()));
        // Only the critical box appears: no progress dialog is opened and no file is touched.
        QCOMPARE(window.events, QStringList{"critical Can't rename"});
        QCOMPARE(window.header_tooltip,
                 QStringLiteral("Can't rename. There are at least two file which would be renamed to the same name."));
        QCOMPARE(files(), before);
        QVERIFY(!batch.is_running());
    }

    // The reports in the interface languages, their numbers in agreement.
    void failure_report_agrees_with_its_counts_data()
    {
        // taken rows have a target that already exists; free rows have an unused target, so the
        // totals are taken + free.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("free");
        QTest::addColumn<QString>("first_line");
        QTest::newRow("en 1 of 1") << "en" << 1 << 0
                                   << "1 of 1 file could not be renamed. 1 of their new names was already taken.";
        QTest::newRow("en 1 of 3") << "en" << 1 << 2
                                   << "1 of 3 files could not be renamed. 1 of their new names was already taken.";
        QTest::newRow("en 2 of 3") << "en" << 2 << 1
                                   << "2 of 3 files could not be renamed. 2 of their new names were already taken.";
        QTest::newRow("de 1 of 1") << "de" << 1 << 0
                                   << "Nicht umbenannt: 1 von 1 Datei. 1 ihrer neuen Namen war bereits vergeben.";
        QTest::newRow("de 2 of 3") << "de" << 2 << 1
                                   << "Nicht umbenannt: 2 von 3 Dateien. 2 ihrer neuen Namen waren bereits vergeben.";
    }

    void failure_report_agrees_with_its_counts()
    {
        QFETCH(QString, language);
        QFETCH(int, taken);
        QFETCH(int, free);
        QFETCH(QString, first_line);
        const interface_language translation(language);
        QVERIFY(translation.loaded);
        name_pairs moves;
        // Each taken row gets its source and an existing keepN.jpg target, so its move fails.
        for (int index = 0; index < taken; ++index) {
            make(QStringLiteral("a%1.jpg").arg(index));
            make(QStringLiteral("keep%1.jpg").arg(index));
            moves.append({QStringLiteral("a%1.jpg").arg(index), QStringLiteral("keep%1.jpg").arg(index)});
        }
        // Free rows move bN.jpg to an unused cN.jpg and succeed; with 2 taken and 1 free the
        // report reads "2 of 3".
        for (int index = 0; index < free; ++index) {
            make(QStringLiteral("b%1.jpg").arg(index));
            moves.append({QStringLiteral("b%1.jpg").arg(index), QStringLiteral("c%1.jpg").arg(index)});
        }
        const auto names = table(moves);
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        // Only the first line is compared; the lines after it list the files.
        QCOMPARE(window.warning_text.section(QLatin1Char('\n'), 0, 0), first_line);
    }

    void invalid_names_report_agrees_with_its_count_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("invalid");
        QTest::addColumn<QString>("first_line");
        QTest::newRow("en 1") << "en" << 1
                              << "Can't rename. 1 new name is not a valid file name in its file's own folder:";
        QTest::newRow("en 2") << "en" << 2
                              << "Can't rename. 2 new names are not valid file names in their files' own folders:";
        QTest::newRow("de 1")
            << "de" << 1 << "Umbenennen nicht möglich. 1 neuer Name ist kein gültiger Dateiname im Ordner der Datei:";
    }

    void invalid_names_report_agrees_with_its_count()
    {
        QFETCH(QString, language);
        QFETCH(int, invalid);
        QFETCH(QString, first_line);
        const interface_language translation(language);
        QVERIFY(translation.loaded);
        name_pairs moves;
        // The folder "sub" is never created, and a name with a slash is refused in any case.
        for (int index = 0; index < invalid; ++index) {
            make(QStringLiteral("a%1.jpg").arg(index));
            moves.append({QStringLiteral("a%1.jpg").arg(index), QStringLiteral("sub/x%1.jpg").arg(index)});
        }
        const auto names = table(moves);
        rename_batch batch;
        window_double window;
        window.wire(batch);
        QVERIFY(!batch.start(*names, with_extension()));
        // The refusal comes from start, before any run, in the critical box.
        QCOMPARE(window.critical_text.section(QLatin1Char('\n'), 0, 0), first_line);
    }

    void existing_unrelated_target_is_kept_and_reported()
    {
        make("a.jpg");
        make("b.jpg");
        // "precious" gives keep.jpg a checksum of its own, so replacing it would show.
        make("keep.jpg", "precious");
        const snapshot before = files();
        const auto names = table({{"a.jpg", "keep.jpg"}, {"b.jpg", "c.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());

        // a.jpg stays put because its target exists; only b.jpg moves.
        QCOMPARE(files(), renamed(before, {{"b.jpg", "c.jpg"}}));
        QCOMPARE(logged_count(path("keep.jpg") + " already exists"), 1);
        QCOMPARE(logged_count("Could not rename '" + path("a.jpg") + "' to '" + path("keep.jpg") + "'."), 1);
        QCOMPARE(window.events.last(), QStringLiteral("warning Renaming incomplete"));
        QVERIFY(window.warning_text.contains(QStringLiteral("a.jpg")));
        // One of two files failed; the warning names the file that stayed.
        QVERIFY(window.warning_text.startsWith(QStringLiteral("1 of 2")));

        batch.undo();
        QCOMPARE(files(), before);
        // Undo reverses only the move that happened, so it reports one file.
        QCOMPARE(logged_count("Undid renaming of 1 files"), 1);
    }

    void swap_and_chain_fail_without_loss()
    {
        make("a.jpg");
        make("b.jpg");
        make("m.jpg");
        make("n.jpg");
        const snapshot before = files();
        // Swap a and b; chain: m takes n's name while n moves on to o.
        const auto names = table({{"a.jpg", "b.jpg"}, {"b.jpg", "a.jpg"}, {"m.jpg", "n.jpg"}, {"n.jpg", "o.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());

        QCOMPARE(files(), renamed(before, {{"n.jpg", "o.jpg"}}));
        QCOMPARE(batch.last_counts().failed, 3);
        QCOMPARE(batch.last_counts().duplicates, 3);
        QCOMPARE(logged_count("Could not rename"), 3);
        QVERIFY(window.warning_text.startsWith(QStringLiteral("3 of 4")));

        // Undo moves o.jpg back to n.jpg; the files that failed were never moved.
        batch.undo();
        QCOMPARE(files(), before);
    }

    void shift_down_and_undo_restore_every_file()
    {
        make("b.jpg", "B");
        make("c.jpg", "C");
        make("d.jpg", "D");
        const snapshot before = files();
        // In ascending order each target is free when its move comes: b→a first, then c→b, then
        // d→c.
        const auto names = table({{"b.jpg", "a.jpg"}, {"c.jpg", "b.jpg"}, {"d.jpg", "c.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        QCOMPARE(files(), renamed(before, {{"b.jpg", "a.jpg"}, {"c.jpg", "b.jpg"}, {"d.jpg", "c.jpg"}}));
        QVERIFY(window.warning_text.isEmpty());

        // Undo must restore the last move first (c→d, then b→c, a→b); in the other order b.jpg
        // would still be in place when a.jpg comes back and the undo would log failures.
        batch.undo();
        QCOMPARE(files(), before);
        QCOMPARE(logged_count("Could not rename"), 0);
    }

    void vanished_source_fails_and_undo_leaves_others_alone()
    {
        make("a.jpg");
        make("b.jpg");
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        std::function<void()> job;
        // Keeps the job instead of running it, so the folder can change between acceptance and the
        // run.
        batch.start_background = [&job](const std::function<void()>& run) { job = run; };
        QVERIFY(batch.start(*names, with_extension()));
        // b.jpg disappears after it was listed and before the run starts.
        QVERIFY(QFile::remove(path("b.jpg")));
        ost::async(job);
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), slow_work_ms);
        QCOMPARE(batch.last_counts().failed, 1);

        // A file of the same name as b's target appears after the run; b was never moved, so undo
        // must not take this file for b's.
        make("y.jpg", "unrelated");
        const snapshot before_undo = files();
        batch.undo();
        // Only x.jpg goes back to a.jpg; y.jpg keeps its unrelated content and no b.jpg is made.
        QCOMPARE(files(), renamed(before_undo, {{"x.jpg", "a.jpg"}}));
        QVERIFY(!QFile::exists(path("b.jpg")));
    }

    void invalid_new_names_refuse_the_batch_data()
    {
        QTest::addColumn<QString>("new_name");
        // The folder "sub" exists in this test, so the slash row is refused for the slash itself,
        // not for a missing folder.
        QTest::newRow("slash") << QStringLiteral("sub/x.jpg");
        QTest::newRow("parent folder") << QStringLiteral("../x.jpg");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("empty") << QString();
        // 252 x's plus ".jpg" are 256 bytes, one more than the 255 that longest_name_is_accepted
        // renames.
        QTest::newRow("256 bytes") << QString(252, QLatin1Char('x')) + QStringLiteral(".jpg");
        // é takes two bytes in UTF-8: 127 of them give 254 bytes, and "ab" brings the total to
        // 256.
        QTest::newRow("255 bytes in UTF-8 plus one") << QString(127, QChar(0xe9)) + QStringLiteral("ab");
        QTest::newRow("line feed") << QStringLiteral("a\nb.jpg");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg");
        QTest::newRow("only the extension") << QStringLiteral(".jpg");
        // b.jpg is not hidden, so a leading dot would hide it; hidden_photo_keeps_its_leading_dot
        // covers the other case.
        QTest::newRow("leading dot") << QStringLiteral(".b.jpg");
    }

    void invalid_new_names_refuse_the_batch()
    {
        QFETCH(QString, new_name);
        // Created so that a name with a slash could land somewhere; the last check shows nothing
        // did.
        QDir().mkpath(path("sub"));
        make("a.jpg");
        make("b.jpg");
        const snapshot before = files();
        // Only row 1 is bad; the report must name b.jpg and leave out a.jpg.
        const auto names = table({{"a.jpg", "fine.jpg"}, {"b.jpg", new_name}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        QVERIFY(!batch.start(*names, with_extension()));
        QCOMPARE(window.events, QStringList{"critical Can't rename"});
        QVERIFY(window.critical_text.contains(QStringLiteral("b.jpg")));
        QVERIFY(!window.critical_text.contains(QStringLiteral("a.jpg")));
        QVERIFY(!window.header_tooltip.isEmpty());
        QCOMPARE(files(), before);
        QVERIFY(QDir(path("sub")).entryList(QDir::Files).isEmpty());
    }

    // Targets that something already holds; none may be replaced, followed or
    // copied through, and nothing may leave the photo folder.
    void taken_target_is_never_replaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dangling relative link") << QStringLiteral("dangling relative");
        QTest::newRow("dangling absolute link") << QStringLiteral("dangling absolute");
        QTest::newRow("link to an existing file") << QStringLiteral("link to file");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
    }

    void taken_target_is_never_replaced()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("elsewhere")));
        make("a.jpg", "the only copy of a");
        make("c.jpg");
        // A real file outside the target's name, which the "link to file" row points to; it must
        // keep its content.
        make("elsewhere/real.jpg", "someone else's file");
        // b.jpg is what a.jpg would be renamed to; each row puts something other than a free name
        // there.
        const QByteArray target = QFile::encodeName(path("b.jpg"));
        // The links are relative to the folder that holds them, so "elsewhere/x.jpg" points inside
        // the temporary folder and dangles.
        if (kind == QLatin1String("dangling relative"))
            QCOMPARE(::symlink("elsewhere/x.jpg", target.constData()), 0);
        else if (kind == QLatin1String("dangling absolute"))
            QCOMPARE(::symlink(QFile::encodeName(path("elsewhere/x.jpg")).constData(), target.constData()), 0);
        else if (kind == QLatin1String("link to file"))
            QCOMPARE(::symlink("elsewhere/real.jpg", target.constData()), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(folder()).mkdir(QStringLiteral("b.jpg")));
        else
            QCOMPARE(::mkfifo(target.constData(), 0644), 0);
        // A tree snapshot, because files() would miss links, folders and the FIFO.
        const tree_snapshot before = snapshot_tree(folder());

        const auto names = table({{"a.jpg", "b.jpg"}, {"c.jpg", "d.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());

        // Only c.jpg moves; b.jpg's occupant and elsewhere/ stay as they were.
        QCOMPARE(snapshot_tree(folder()), moved_in_snapshot(before, "c.jpg", "d.jpg"));
        QCOMPARE(batch.last_counts().failed, 1);
        QCOMPARE(batch.last_counts().duplicates, 1);
        QCOMPARE(logged_count(path("b.jpg") + " already exists"), 1);
        QCOMPARE(logged_count("Could not rename '" + path("a.jpg") + "' to '" + path("b.jpg") + "'."), 1);
        QVERIFY(window.warning_text.startsWith(QStringLiteral("1 of 2")));

        batch.undo();
        // Undo moves d.jpg back and leaves everything else as before.
        QCOMPARE(snapshot_tree(folder()), before);
    }

    void file_appearing_at_the_target_during_the_run_is_kept()
    {
        make("a.jpg", "photo a");
        make("b.jpg", "photo b");
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Holds b.jpg, so the run renames a.jpg and then waits at b.jpg.
        held_by_thumbnail_job held(path("b.jpg"), batch);
        QVERIFY(batch.start(*names, with_extension()));
        // The wait has begun, so x.jpg must already be in place.
        QTRY_VERIFY_WITH_TIMEOUT(logged_count("Waiting for '" + path("b.jpg") + "'") >= 1, slow_work_ms);
        QVERIFY(QFile::exists(path("x.jpg")));
        // Another program takes the name while the run waits at b.jpg.
        make("y.jpg", "written by another program");
        // Taken after y.jpg appears; the run must leave this state as it is.
        const tree_snapshot before = snapshot_tree(folder());
        // From here the run goes on to b.jpg, finds y.jpg taken and fails it.
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), slow_work_ms);

        QCOMPARE(snapshot_tree(folder()), before);
        QCOMPARE(batch.last_counts().failed, 1);
        QCOMPARE(batch.last_counts().duplicates, 1);

        batch.undo();
        // Undo moves only x.jpg back to a.jpg; b.jpg and the other program's y.jpg stay.
        QCOMPARE(snapshot_tree(folder()), moved_in_snapshot(before, "x.jpg", "a.jpg"));
    }

    void undo_onto_a_dangling_link_keeps_the_photo()
    {
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("elsewhere")));
        make("a.jpg", "the only copy of a");
        make("b.jpg", "photo b");
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        // Both moves succeeded, so undo has two entries.
        QCOMPARE(batch.last_counts().failed, 0);

        // The old name became a link to a card that is no longer mounted.
        QCOMPARE(::symlink("elsewhere/card/a.jpg", QFile::encodeName(path("a.jpg")).constData()), 0);
        // Undo's targets are now a dangling link at a.jpg and a free b.jpg.
        const tree_snapshot before_undo = snapshot_tree(folder());
        batch.undo();

        // The link at a.jpg stays and x.jpg keeps the photo; only y.jpg goes back to b.jpg.
        QCOMPARE(snapshot_tree(folder()), moved_in_snapshot(before_undo, "y.jpg", "b.jpg"));
        QCOMPARE(logged_count(path("a.jpg") + " already exists"), 1);
        QCOMPARE(logged_count("Could not rename '" + path("x.jpg") + "' to '" + path("a.jpg") + "'."), 1);
        // Undo reports like a run: one of its two moves failed.
        QVERIFY(window.warning_text.startsWith(QStringLiteral("1 of 2")));
    }

    // <camera> and the extension on a photo without a camera tag: the name
    // the table shows is ".jpg", which would hide the photo.
    void name_of_only_the_extension_is_refused_before_the_run()
    {
        make("a.jpg");
        make("b.jpg");
        const snapshot before = files();
        QStandardItemModel paths;
        for (const char* name : {"a.jpg", "b.jpg"})
            paths.appendRow(new QStandardItem(path(QString::fromLatin1(name))));
        filenames_list_model names(&paths);
        const presets_model::preset_type recipe{
            QString(), {block(presets_model::exif, 5), block(presets_model::file_extension, 1)}, {}};
        names.set_preset(recipe);
        // Checks that the model really yields ".jpg" for the first row, so the refusal below has a
        // cause.
        QCOMPARE(names.data(names.index(0, 1)).toString(), QStringLiteral(".jpg"));

        rename_batch batch;
        window_double window;
        window.wire(batch);
        QVERIFY(!batch.start(names, recipe));
        QCOMPARE(window.events, QStringList{"critical Can't rename"});
        // The invalid-name report is the one shown, although both rows would also share the name
        // ".jpg".
        QCOMPARE(window.header_tooltip,
                 QStringLiteral("Can't rename. At least one new name is not a valid file name."));
        QCOMPARE(window.critical_text.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Can't rename. 2 new names are not valid file names in their files' own folders:"));
        QVERIFY(window.critical_text.contains(
            QStringLiteral("a.jpg: the new name begins with \".\" and would hide the file")));
        QVERIFY(!batch.is_running());
        QCOMPARE(files(), before);
    }

    // A photo that is hidden already may keep its leading dot.
    void hidden_photo_keeps_its_leading_dot()
    {
        make(".a.jpg");
        const snapshot before = files();
        // The old name begins with a dot already, so a new one may too.
        const auto names = table({{".a.jpg", ".b.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        QCOMPARE(files(), renamed(before, {{".a.jpg", ".b.jpg"}}));
        QVERIFY(window.critical_text.isEmpty());
    }

    void longest_name_is_accepted()
    {
        make("a.jpg");
        // 251 x's plus ".jpg" give exactly 255 bytes, the longest name accepted.
        const QString longest = QString(251, QLatin1Char('x')) + QStringLiteral(".jpg");
        const auto names = table({{"a.jpg", longest}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        QVERIFY(QFile::exists(path(longest)));
    }

    void unchanged_names_are_left_alone()
    {
        make("a.jpg");
        make("b.jpg");
        const snapshot before = files();
        // A row whose new name equals its old name is not a move and does not count as a taken
        // target.
        const auto names = table({{"a.jpg", "a.jpg"}, {"b.jpg", "c.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        QCOMPARE(files(), renamed(before, {{"b.jpg", "c.jpg"}}));
        QCOMPARE(batch.last_counts().failed, 0);
        // a.jpg is not reported as being in its own way.
        QCOMPARE(logged_count("already exists"), 0);
        QVERIFY(window.warning_text.isEmpty());
    }

    void missing_extension_asks_first()
    {
        make("a.jpg");
        const snapshot before = files();
        const auto names = table({{"a.jpg", "b"}});
        // A recipe with no file-extension block, unlike with_extension.
        const presets_model::preset_type no_extension{QString(), {block(presets_model::text, QStringLiteral("b"))}, {}};
        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Declining must leave nothing done: no files moved and nothing kept to undo.
        window.answer_yes = false;
        QVERIFY(!batch.start(*names, no_extension));
        QCOMPARE(window.events, QStringList{"question Rename files?"});
        QCOMPARE(files(), before);
        QVERIFY(batch.rename_map().empty());

        window.answer_yes = true;
        // The same batch object, asked again, runs once the answer is yes.
        run_to_end(batch, *names, no_extension);
        QCOMPARE(files(), renamed(before, {{"a.jpg", "b"}}));
    }

    void no_rows_disable_the_button()
    {
        QStandardItemModel empty(0, 2);
        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Nothing to rename: start refuses without any dialog and turns the button off.
        QVERIFY(!batch.start(empty, with_extension()));
        QVERIFY(!window.rename_enabled);
        QVERIFY(window.events.isEmpty());
    }

    void thumbnail_job_holds_up_the_run_with_the_dialog_open()
    {
        make("a.jpg");
        make("b.jpg");
        const snapshot before = files();
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}});

        QWidget window_widget;
        // The progress dialog is window-modal and needs a shown parent.
        window_widget.show();
        // A QPointer, because close_progress deletes the dialog later and callbacks must then see
        // null.
        QPointer<ost::progress_dialog> dialog;
        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Wired as the main window wires it.
        batch.open_progress = [&](const QString& label, int maximum) {
            dialog = new ost::progress_dialog(&window_widget);
            // No close or help button and no cancel button, so the user cannot break off the run.
            dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowCloseButtonHint &
                                   ~Qt::WindowContextHelpButtonHint);
            dialog->setValue(0);
            dialog->setMaximum(maximum);
            dialog->setLabelText(label);
            dialog->setCancelButton(nullptr);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->show();
        };
        batch.set_progress = [&](int value) {
            if (dialog)
                dialog->setValue(value);
        };
        batch.close_progress = [&] {
            if (dialog) {
                dialog->close();
                dialog->deleteLater();
            }
        };

        held_by_thumbnail_job held(path("b.jpg"), batch);
        QVERIFY(batch.start(*names, with_extension()));
        // The value reaches 2 when the run gets to b.jpg, before it renames that file.
        QTRY_COMPARE_WITH_TIMEOUT(dialog ? dialog->value() : -1, 2, slow_work_ms);
        // The wait message repeats while the file is held: at least two lines show the run is
        // still waiting and not merely started.
        QTRY_VERIFY_WITH_TIMEOUT(
            logged_count("Waiting for '" + path("b.jpg") + "' to be available for renaming...") >= 2, 10000);
        QVERIFY(batch.is_running());
        // The QTRY macros keep the event loop turning, so the modal dialog stays up and visible
        // during the wait.
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(QFile::exists(path("b.jpg")));
        QVERIFY(QFile::exists(path("x.jpg")));

        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), slow_work_ms);
        // deleteLater takes effect only through the event loop, which this wait drives.
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(files(), renamed(before, {{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}}));
    }

    // A job stuck in its read (a hung network mount, say) delays its file by
    // a bounded time; the job only reads through its own handle, so the file
    // is then renamed all the same.
    void thumbnail_job_that_never_lets_go_holds_the_run_only_for_a_while()
    {
        make("a.jpg");
        make("b.jpg");
        const snapshot before = files();
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}});
        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Held for the whole test; only the destructor lets go.
        held_by_thumbnail_job held(path("a.jpg"), batch);
        QVERIFY(batch.start(*names, with_extension()));
        // The run gives up waiting after thumbnail_wait_limit, so the test allows that plus the
        // usual slack.
        const int limit_ms = int(rename_batch::thumbnail_wait_limit.count());
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), limit_ms + slow_work_ms);

        QCOMPARE(files(), renamed(before, {{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}}));
        // The run logs that a.jpg is still being read once, when it stops waiting.
        QCOMPARE(logged_count("'" + path("a.jpg") + "' is still being read for its thumbnail"), 1);
        QVERIFY(logged_count("Waiting for '" + path("a.jpg") + "'") >= 1);
        QCOMPARE(batch.last_counts().failed, 0);
        // Same sequence as an uneventful run: no warning box.
        QCOMPARE(window.events, (QStringList{"progress Renaming files", "close", "undo 1", "clear"}));
    }

    // The run is held at b.jpg while another program moves the photo folder
    // away and puts something else at its path. The run must not rename
    // there a file the user never listed; undo neither.
    void folder_swapped_during_the_run_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<bool>("same_folder");
        // same_folder is true only for the last row, where photos still leads to the user's files.
        QTest::newRow("link to another folder") << QStringLiteral("link to other") << false;
        QTest::newRow("another folder moved in") << QStringLiteral("other moved in") << false;
        QTest::newRow("nothing in its place") << QStringLiteral("nothing") << false;
        QTest::newRow("link to the moved folder itself") << QStringLiteral("link to moved") << true;
    }

    void folder_swapped_during_the_run()
    {
        QFETCH(QString, swap);
        QFETCH(bool, same_folder);
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("photos")));
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("other")));
        make("photos/a.jpg", "the user's a");
        make("photos/b.jpg", "the user's b");
        // Files named like the user's b.jpg and like a.jpg's target, placed where a swapped photos
        // path would lead.
        make("other/b.jpg", "someone else's b");
        make("other/x.jpg", "someone else's x");
        const auto names = table({{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}}, QStringLiteral("photos"));
        rename_batch batch;
        window_double window;
        window.wire(batch);
        // Holds b.jpg so that the folder can be swapped between the two renames.
        held_by_thumbnail_job held(path("photos/b.jpg"), batch);
        QVERIFY(batch.start(*names, with_extension()));
        QTRY_VERIFY_WITH_TIMEOUT(logged_count("Waiting for '" + path("photos/b.jpg") + "'") >= 1, slow_work_ms);
        QVERIFY(QFile::exists(path("photos/x.jpg")));

        const QByteArray photos = QFile::encodeName(path("photos"));
        // The user's folder moves to "moved"; the row decides what now sits at "photos", with
        // nothing there in the "nothing" row.
        QCOMPARE(::rename(photos.constData(), QFile::encodeName(path("moved")).constData()), 0);
        if (swap == QLatin1String("link to other"))
            QCOMPARE(::symlink("other", photos.constData()), 0);
        else if (swap == QLatin1String("other moved in"))
            QCOMPARE(::rename(QFile::encodeName(path("other")).constData(), photos.constData()), 0);
        else if (swap == QLatin1String("link to moved"))
            QCOMPARE(::symlink("moved", photos.constData()), 0);
        // Taken after the swap and before the run resumes, so any later change shows.
        const tree_snapshot swapped = snapshot_tree(folder());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), slow_work_ms);

        if (same_folder) {
            // Through the link, y.jpg is renamed in the real folder, moved/.
            QCOMPARE(snapshot_tree(folder()), moved_in_snapshot(swapped, "moved/b.jpg", "moved/y.jpg"));
            QCOMPARE(batch.last_counts().failed, 0);
            batch.undo();
            // Undo takes back both moves; since swapped already held moved/x.jpg, only that name
            // changes back to a.jpg.
            tree_snapshot undone = moved_in_snapshot(swapped, "moved/x.jpg", "moved/a.jpg");
            QCOMPARE(snapshot_tree(folder()), undone);
            return;
        }
        // The run must not touch other/b.jpg, the new photos folder or moved/.
        QCOMPARE(snapshot_tree(folder()), swapped);
        QCOMPARE(batch.last_counts().failed, 1);
        QCOMPARE(logged_count("'" + path("photos") + "' is no longer the folder the files were listed in"), 1);
        QCOMPARE(logged_count("Could not rename '" + path("photos/b.jpg") + "' to '" + path("photos/y.jpg") + "'."), 1);
        QVERIFY(window.warning_text.startsWith(QStringLiteral("1 of 2")));
        QVERIFY(window.warning_text.contains(QStringLiteral("b.jpg")));

        // Undo finds the path still leading elsewhere and leaves everything.
        batch.undo();
        QCOMPARE(snapshot_tree(folder()), swapped);
        QVERIFY(window.warning_text.startsWith(QStringLiteral("1 of 1")));
    }

    void files_listed_through_a_linked_folder_are_renamed_and_undone()
    {
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("card")));
        make("card/a.jpg", "photo a");
        // The files are listed through linked, a relative link to card.
        QCOMPARE(::symlink("card", QFile::encodeName(path("linked")).constData()), 0);
        const tree_snapshot before = snapshot_tree(folder());
        const auto names = table({{"a.jpg", "x.jpg"}}, QStringLiteral("linked"));
        rename_batch batch;
        window_double window;
        window.wire(batch);
        run_to_end(batch, *names, with_extension());
        // The file is renamed in card; the link itself is left as it was.
        QCOMPARE(snapshot_tree(folder()), moved_in_snapshot(before, "card/a.jpg", "card/x.jpg"));
        QCOMPARE(batch.last_counts().failed, 0);
        batch.undo();
        QCOMPARE(snapshot_tree(folder()), before);
    }
};

// Runs each private slot as a test, with init before it and cleanup after it.
QTEST_MAIN(tst_rename)
#include "tst_rename.moc"
