// Local
#include "process_movement.h"
#include "frame_box_answerer.h"
#include "ost/frame/help.h"
#include "ost/frame/language.h"
#include "ost/frame/message_handler.h"

// Qt
#include <QDesktopServices>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Messages caught while record_message is installed; each test that uses it clears the list first
// and compares it whole.
QStringList reported;
// Message handler that keeps only the message text and drops its type and context.
void record_message(QtMsgType, const QMessageLogContext&, const QString& message)
{
    reported << message;
}
}

// Stands in for the system browser.
class url_catcher : public QObject
{
    Q_OBJECT

public:
    // Every URL passed to open, in order; init clears it before each test.
    QList<QUrl> opened;

public slots:
    // Named as a string in setUrlHandler; QDesktopServices calls it for file URLs, so no real
    // browser is started.
    void open(const QUrl& url) { opened << url; }
};

class tst_language : public QObject
{
    Q_OBJECT

    url_catcher browser;

private slots:
    // Sends every file URL to browser, so the local help copy that open_help opens shows up in
    // browser.opened.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open"); }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Removes the stored "lang" key, so each test uses the given system language unless it stores
    // one itself.
    void init()
    {
        QSettings().remove(QStringLiteral("lang"));
        browser.opened.clear();
    }

    // With nothing stored, only German yields "de" and every other system language falls back to
    // "en"; a stored value is returned as it stands, even the unknown "xx", while a stored empty
    // string counts as nothing stored.
    void language_choice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German system") << QVariant() << int(QLocale::German) << "de";
        QTest::newRow("English system") << QVariant() << int(QLocale::English) << "en";
        QTest::newRow("French system") << QVariant() << int(QLocale::French) << "en";
        QTest::newRow("Korean system") << QVariant() << int(QLocale::Korean) << "en";
        QTest::newRow("other system") << QVariant() << int(QLocale::Japanese) << "en";
        QTest::newRow("stored empty") << QVariant(QString()) << int(QLocale::German) << "de";
        QTest::newRow("stored de") << QVariant("de") << int(QLocale::English) << "de";
        QTest::newRow("stored fr") << QVariant("fr") << int(QLocale::German) << "fr";
        QTest::newRow("stored kr") << QVariant("kr") << int(QLocale::English) << "kr";
        QTest::newRow("stored unknown") << QVariant("xx") << int(QLocale::German) << "xx";
    }

    void language_choice()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, system);
        QFETCH(QString, expected);
        // An invalid QVariant marks the rows where nothing is stored, as opposed to a stored empty
        // string.
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("lang"), stored);
        // The system language is passed in explicitly, so the result does not depend on the locale
        // of the machine running the test.
        QCOMPARE(ost::current_language(QStringLiteral("lang"), QLocale::Language(system)), expected);
    }

    // Locales as the environment gives them: German with any region yields "de", while English,
    // French, Korean and C all yield "en".
    void system_language_from_environment_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de_DE") << "de_DE.UTF-8"
                               << "de";
        QTest::newRow("de_AT") << "de_AT.UTF-8"
                               << "de";
        QTest::newRow("en_GB") << "en_GB.UTF-8"
                               << "en";
        QTest::newRow("fr_FR") << "fr_FR.UTF-8"
                               << "en";
        QTest::newRow("ko_KR") << "ko_KR.UTF-8"
                               << "en";
        QTest::newRow("C") << "C"
                           << "en";
    }

    // The system locale is read once per process: each row is a process.
    void system_language_from_environment()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The child is this same binary; main sends it to the branch that prints current_language
        // when it is given --print-language.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LANG are both set, and LANGUAGE is removed, so no inherited variable
        // overrides the row's locale.
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        env.remove(QStringLiteral("LANGUAGE"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-language")});
        // The test fails here when finish_unless_stuck returns false, before the exit code or the
        // output is read.
        QVERIFY(finish_unless_stuck(child));
        QCOMPARE(child.exitCode(), 0);
        // trimmed drops the newline that the child's printf adds after the code.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }

    // The region is ignored: Swiss locales still map to en, de, fr and kr, and Spanish maps to an
    // empty code.
    void language_codes_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << int(QLocale::English) << "en";
        QTest::newRow("German") << int(QLocale::German) << "de";
        QTest::newRow("French") << int(QLocale::French) << "fr";
        QTest::newRow("Korean") << int(QLocale::Korean) << "kr";
        QTest::newRow("Spanish") << int(QLocale::Spanish) << "";
    }

    void language_codes()
    {
        QFETCH(int, language);
        QFETCH(QString, code);
        QCOMPARE(ost::language_code(QLocale(QLocale::Language(language), QLocale::Switzerland)), code);
        // supported_languages holds exactly German then English, although language_code also knows
        // French and Korean.
        QCOMPARE(ost::supported_languages, (QList<QLocale>{QLocale(QLocale::German), QLocale(QLocale::English)}));
    }

    // A box appears only when the running language differs from the stored "de"; answering Yes
    // keeps working and answering No makes ask_restart_for_language return true.
    void restart_question_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("quits");
        QTest::newRow("same language") << "de" << int(QMessageBox::Yes) << 0 << false;
        QTest::newRow("continue working") << "en" << int(QMessageBox::Yes) << 1 << false;
        QTest::newRow("quit now") << "en" << int(QMessageBox::No) << 1 << true;
    }

    void restart_question()
    {
        QFETCH(QString, running);
        QFETCH(int, answer);
        QFETCH(int, boxes);
        QFETCH(bool, quits);
        QSettings().setValue(QStringLiteral("lang"), QStringLiteral("de"));
        // The answerer is read afterwards for the number of boxes shown and for their title, text
        // and button texts.
        frame_box_answerer answerer{QMessageBox::StandardButton(answer)};
        // The call is made with a null parent, and its result says whether the application is to
        // quit.
        QCOMPARE(ost::ask_restart_for_language(nullptr, running), quits);
        QCOMPARE(answerer.boxes_seen, boxes);
        if (boxes) {
            QCOMPARE(answerer.title, QStringLiteral("Application language changed"));
            QCOMPARE(answerer.text,
                     QStringLiteral("The application language has been changed.\nThe application "
                                    "needs to be restarted to use the new language."));
            QVERIFY(answerer.button_texts.contains(QStringLiteral("Continue working")));
            QVERIFY(answerer.button_texts.contains(QStringLiteral("Quit now")));
        }
        if (quits) {
            // quit() outside the event loop makes every later nested loop
            // return at once; a short main loop takes that back.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            // exec runs until the queued quit is processed, then returns.
            QCoreApplication::exec();
        }
    }

    // Each row stores a language and expects the copy for lang; French has no page of its own, so
    // it gets the English page with English key names.
    void help_copy_opens_in_browser_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("log_keys");
        QTest::newRow("en") << "en"
                            << "en"
                            << "<title>Help - Talvane</title>"
                            << "Ctrl + Q"
                            << "Ctrl + Shift + L, Ctrl + Shift + R";
        QTest::newRow("de") << "de"
                            << "de"
                            << "<title>Hilfe - Talvane</title>"
                            << "Strg + Q"
                            << "Strg + Umschalt + L, Strg + Umschalt + R";
        QTest::newRow("fr falls back") << "fr"
                                       << "en"
                                       << "<title>Help - Talvane</title>"
                                       << "Ctrl + Q"
                                       << "Ctrl + Shift + L, Ctrl + Shift + R";
    }

    void help_copy_opens_in_browser()
    {
        QFETCH(QString, stored);
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, key);
        QFETCH(QString, log_keys);
        QSettings().setValue(QStringLiteral("lang"), stored);
        // %1 in the template is replaced by the chosen code, so "en" reads :/help/index_en.html.
        ost::open_help(QStringLiteral(":/help/index_%1.html"));
        const QString copy = ost::help_copy_path(lang);
        // The copy is named "talvane_help_<lang>.html" from the application name and lies under
        // the writable cache location.
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("talvane_help_%1.html").arg(lang));
        QVERIFY(copy.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // Exactly one URL was opened, the local file URL of the copy.
        QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(copy)});

        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(title));
        QVERIFY(text.contains(key));
        // The log window has no other way in.
        QVERIFY(text.contains(log_keys));
        QVERIFY(!text.contains(QLatin1String("CtXrl")));
        QVERIFY(!text.contains(QLatin1String("StXrg")));
        // The shortcut table must have exactly seven rows, counted by their opening "<tr><td".
        QCOMPARE(text.count(QStringLiteral("<tr><td")), 7);
    }

    // An older, longer file already at the copy path must be replaced, and each open_help call
    // opens the browser again.
    void help_copy_is_overwritten()
    {
        const QString copy = ost::help_copy_path(QStringLiteral("en"));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile old(copy);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale page, much longer than nothing at all ...............................");
        old.close();
        ost::open_help(QStringLiteral(":/help/index_%1.html"));
        ost::open_help(QStringLiteral(":/help/index_%1.html"));
        QCOMPARE(browser.opened.size(), 2);
        QFile page(copy);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(!page.readAll().contains("stale page"));
    }

    // The copy name is the application name lower-cased with its blanks removed: "Photo Tool X"
    // gives "phototoolx_help_de.html".
    void help_copy_name_has_no_blanks_or_capitals()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Photo Tool X"));
        const QString name = QFileInfo(ost::help_copy_path(QStringLiteral("de"))).fileName();
        // The name is restored before the comparison, so a failing QCOMPARE cannot leave later
        // tests with the wrong name.
        QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
        QCOMPARE(name, QStringLiteral("phototoolx_help_de.html"));
    }

    // A plain file sits where the help folder belongs, so the copy cannot be written; open_help
    // must then show one "Help not available" box and open nothing.
    void unwritable_help_copy_warns_and_opens_nothing()
    {
        const QString folder = QFileInfo(ost::help_copy_path(QStringLiteral("en"))).absolutePath();
        QDir(folder).removeRecursively();
        QDir().mkpath(QFileInfo(folder).absolutePath());
        {
            // Opening for writing creates the empty file, and it is closed when the block ends.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        frame_box_answerer answerer(QMessageBox::Ok);
        ost::open_help(QStringLiteral(":/help/index_%1.html"));
        // The blocking file is removed before any check, so a failing check does not leave it in
        // the cache location.
        QFile::remove(folder);
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Help not available"));
        QVERIFY(browser.opened.isEmpty());
    }

    // A template with no matching resource only logs: no box, no browser, and one message naming
    // the language, the template and the resolved path.
    void missing_help_page_only_warns()
    {
        reported.clear();
        qInstallMessageHandler(record_message);
        frame_box_answerer answerer(QMessageBox::Ok);
        ost::open_help(QStringLiteral(":/help/nothing_%1.html"));
        // The 30 ms wait lets any deferred box or message arrive before the handler is removed.
        QTest::qWait(30);
        qInstallMessageHandler(nullptr);
        QCOMPARE(answerer.boxes_seen, 0);
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(reported,
                 QStringList{QStringLiteral("Could not open help file for language \"en\" with template "
                                            "\":/help/nothing_%1.html\" resulting in \":/help/nothing_en.html\"")});
    }

    // Last: it changes where every QSettings of the process lives.
    void device_global_configuration()
    {
        // An empty PUBLIC, then a PUBLIC folder without Talvane.ini, both keep the native format;
        // only an existing <PUBLIC>/Ostrova/Talvane.ini switches QSettings to that INI file.
        QTemporaryDir public_folder;
        QVERIFY(QDir().mkpath(public_folder.path() + QStringLiteral("/Ostrova")));
        qputenv("PUBLIC", QByteArray());
        ost::use_device_global_configuration();
        QCOMPARE(QSettings::defaultFormat(), QSettings::NativeFormat);

        qputenv("PUBLIC", public_folder.path().toUtf8());
        ost::use_device_global_configuration();
        QCOMPARE(QSettings::defaultFormat(), QSettings::NativeFormat);

        {
            // The path is built from the organization and application names set in main; the
            // closing scope writes the key to disk before the switch.
            QSettings shared(public_folder.path() + QStringLiteral("/Ostrova/Talvane.ini"), QSettings::IniFormat);
            shared.setValue(QStringLiteral("lang"), QStringLiteral("de"));
        }
        reported.clear();
        qInstallMessageHandler(record_message);
        ost::use_device_global_configuration();
        qInstallMessageHandler(nullptr);
        // The switch logs exactly one message naming the file in use.
        QCOMPARE(reported,
                 QStringList{QStringLiteral("Using device global configuration from '%1/Ostrova/Talvane.ini'")
                                 .arg(public_folder.path())});
        QCOMPARE(QSettings::defaultFormat(), QSettings::IniFormat);
        // A default QSettings now reads the shared file, so the stored "de" comes back.
        QCOMPARE(QSettings().value(QStringLiteral("lang")).toString(), QStringLiteral("de"));
        // Resetting the format and PUBLIC returns the process to its earlier state.
        QSettings::setDefaultFormat(QSettings::NativeFormat);
        qunsetenv("PUBLIC");
    }
};

int main(int argc, char** argv)
{
    // Set before either mode starts, because QSettings locations and the help copy name are
    // derived from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    // Child mode used by system_language_from_environment: a QCoreApplication is enough to print
    // the language, and the suite is not run.
    if (argc > 1 && qstrcmp(argv[1], "--print-language") == 0) {
        QCoreApplication app(argc, argv);
        // No system language is passed here, so current_language takes it from the process locale
        // that the parent set.
        printf("%s\n", qPrintable(ost::current_language(QStringLiteral("lang"))));
        return 0;
    }
    QApplication app(argc, argv);
    tst_language suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_language.moc"
