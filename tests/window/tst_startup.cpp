// Local
#include "test_patience.h"
#include "window/MainWindow.h"
#include "metadata/images_table_model.h"
#include "renaming/presets_model.h"
#include "window/startup_registrations.h"
#include "thumbnails/thumbnail_pool.h"
#include "ost/frame/application.h"
#include "ost/frame/application_log.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QFileOpenEvent>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace
{
// A translation file made with lrelease: context "probe", each source text
// translated as given.
bool make_qm(const QString& path, const QList<QPair<QString, QString>>& texts)
{
    QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                "<TS version=\"2.1\" language=\"de\"><context><name>probe</name>\n");
    for (const auto& [source, translation] : texts)
        ts += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>\n")
                  .arg(source, translation);
    ts += QStringLiteral("</context></TS>\n");
    QFile file(path + QStringLiteral(".ts"));
    if (!file.open(QIODevice::WriteOnly) || file.write(ts.toUtf8()) < 0)
        return false;
    file.close();
    const QString lrelease = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    return QProcess::execute(lrelease, {QStringLiteral("-silent"), file.fileName(), QStringLiteral("-qm"), path}) == 0;
}
}

// The suite runs against the one application object built in main, so its cases share the
// installed translators, settings and log, and later cases rely on state that earlier ones leave
// behind. For example, the precedence case puts the real translations back when it ends.
class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The language is stored before the registrations run, because the German texts checked
        // later depend on this setting.
        QSettings().setValue(QStringLiteral("lang"), QStringLiteral("de"));
        // This runs once for the whole suite. Later cases expect the application log to exist and
        // the translators to be direct children of qApp.
        run_startup_registrations(*qApp);
        QVERIFY(ost::application_log::instance());
    }

    // The log singleton is destroyed only after every case, since several cases use it.
    void cleanupTestCase() { ost::application_log::destroy(); }

    void recipe_types_have_their_names_data()
    {
        // Each row pairs a metatype id with the exact name it must be registered under, namespace
        // included.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("block") << qMetaTypeId<presets_model::filename_block_type>()
                               << QByteArray("presets_model::filename_block_type");
        QTest::newRow("replacement") << qMetaTypeId<presets_model::replacement_block_type>()
                                     << QByteArray("presets_model::replacement_block_type");
        QTest::newRow("number") << qMetaTypeId<presets_model::number_block_type>()
                                << QByteArray("presets_model::number_block_type");
        QTest::newRow("preset") << qMetaTypeId<presets_model::preset_type>()
                                << QByteArray("presets_model::preset_type");
    }

    void recipe_types_have_their_names()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, name);
        QCOMPARE(QByteArray(QMetaType::typeName(type)), name);
        // Both directions are checked: id to name, and the name back to the same id.
        QCOMPARE(QMetaType::type(name.constData()), type);
    }

    void number_block_streams_under_its_name()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // Writer and reader pin the same stream version, so the expected bytes do not change
            // with the Qt version running the test.
            out.setVersion(17);
            // Streaming through a QVariant writes the user type by its registered name, which is
            // why the name appears in the expected bytes.
            out << QVariant::fromValue(presets_model::number_block_type(QStringLiteral("001"), 2));
            // The status is read inside the scope, while the stream still writes into bytes.
            QCOMPARE(out.status(), QDataStream::Ok);
        }
        const QByteArray name("presets_model::number_block_type");
        // The registered name and its terminating zero sit between two fixed byte runs. Any change
        // to the name or to the block's stream operator changes this sequence.
        QByteArray expected = QByteArray::fromHex("00000400"
                                                  "00"
                                                  "00000021") +
            name + '\0' +
            QByteArray::fromHex("00000006"
                                "003000300031"
                                "00000002");
        // The hex forms are compared so that a mismatch prints as readable text.
        QCOMPARE(bytes.toHex(), expected.toHex());

        // Reading back checks that the name resolves to the same type and that the value compares
        // equal to the original.
        QDataStream in(bytes);
        in.setVersion(17);
        QVariant back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.value<presets_model::number_block_type>(),
                 presets_model::number_block_type(QStringLiteral("001"), 2));
    }

    void recipe_types_travel_in_variants_data()
    {
        QTest::addColumn<QVariant>("value");
        presets_model::preset_type preset;
        preset.name = QStringLiteral("Holiday");
        // The preset row nests two filename blocks and one replacement, so the list members are
        // streamed inside the preset.
        preset.blocks << presets_model::filename_block_type(0, QStringLiteral("trip_"))
                      << presets_model::filename_block_type(7, 1);
        preset.replacements << presets_model::replacement_block_type(QStringLiteral(" "), QStringLiteral("_"));
        QTest::newRow("block") << QVariant::fromValue(presets_model::filename_block_type(2, 1));
        QTest::newRow("replacement") << QVariant::fromValue(
            presets_model::replacement_block_type(QStringLiteral("a"), QStringLiteral("b")));
        QTest::newRow("preset") << QVariant::fromValue(preset);
    }

    // The round trip is write, read and write again, so only the serialized form must match and
    // the types need no equality operator.
    void recipe_types_travel_in_variants()
    {
        QFETCH(QVariant, value);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(17);
            out << value;
            QCOMPARE(out.status(), QDataStream::Ok);
        }
        QDataStream in(bytes);
        in.setVersion(17);
        QVariant back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        // A matching user type shows that the name in the stream resolved back to the registered
        // type.
        QCOMPARE(back.userType(), value.userType());
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        out.setVersion(17);
        out << back;
        // Byte-identical re-encoding shows that reading restored every field that writing emits.
        QCOMPARE(again, bytes);
    }

    void every_built_in_translation_loads_data()
    {
        QTest::addColumn<QString>("file");
        // One row per resource path; every listed file must exist in the resources.
        for (const char* name : {"de", "en", "toolkit_de", "toolkit_fr", "toolkit_it", "toolkit_es"})
            QTest::newRow(name) << QStringLiteral(":/translations/%1.qm").arg(QLatin1String(name));
    }

    void every_built_in_translation_loads()
    {
        QFETCH(QString, file);
        QTranslator translator;
        // qPrintable(file) puts the failing path into the message.
        QVERIFY2(translator.load(file), qPrintable(file));
        // This rules out a file that loads but holds no messages.
        QVERIFY(!translator.isEmpty());
    }

    void no_bare_toolkit_translation()
    {
        // When a name is missing, QTreanslator::load strips the text after the last '_' and
        // retries. A bare toolkit.qm or toolkit would then be loaded for any unsupported language.
        QVERIFY(!QFile::exists(QStringLiteral(":/translations/toolkit.qm")));
        QVERIFY(!QFile::exists(QStringLiteral(":/translations/toolkit")));
    }

    void stored_german_gives_german_texts()
    {
        // The German text comes from the translators installed at start-up, selected by the
        // language stored in initTestCase.
        QCOMPARE(QCoreApplication::translate("ost::application_log", "Save to disk"),
                 QStringLiteral("Auf Festplatte speichern"));
        // Qt's own translations come from Debian's qttranslations5-l10n.
        QTranslator qt_de;
        // This only checks that the German Qt file can be loaded from Qt's translations folder.
        // The local translator is never installed.
        QVERIFY(qt_de.load(QStringLiteral("qt_de"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
    }

    void language_without_translations_stays_english_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("plural_forms");
        QTest::newRow("en") << "en" << true;
        QTest::newRow("kr") << "kr" << false;
    }

    void language_without_translations_stays_english()
    {
        QFETCH(QString, lang);
        QFETCH(bool, plural_forms);
        // English brings the plural forms of counted texts, and nothing else.
        QTranslator application;
        // The result must equal plural_forms: "en" loads a file, "kr" loads nothing.
        QCOMPARE(application.load(QStringLiteral(":/translations/") + lang), plural_forms);
        // Even when loaded, the English file answers no ordinary text. An empty result means there
        // is no entry, so the source text is shown.
        QVERIFY(application.translate("rename_batch", "Renaming incomplete").isEmpty());
        QTranslator toolkit;
        // This relies on the guarantee, checked by no_bare_toolkit_translation, that no bare
        // toolkit file exists to fall back on.
        QVERIFY(!toolkit.load(QStringLiteral(":/translations/toolkit_") + lang));
    }

    // The last translator installed is asked first: the toolkit's texts
    // win over the application's, and both over Qt's.
    void translators_take_precedence_toolkit_application_qt()
    {
        QMap<QString, QTranslator*> installed;
        // Only direct children of qApp are searched, so this depends on start-up parenting each
        // installed translator to the application.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString file = QFileInfo(translator->filePath()).fileName();
            // Qt's file is matched by file name, because its folder depends on the installation.
            // The other two are matched by exact resource path.
            if (file == QLatin1String("qt_de.qm"))
                installed[QStringLiteral("qt")] = translator;
            else if (translator->filePath() == QLatin1String(":/translations/de.qm"))
                installed[QStringLiteral("application")] = translator;
            else if (translator->filePath() == QLatin1String(":/translations/toolkit_de.qm"))
                installed[QStringLiteral("toolkit")] = translator;
        }
        // QMap keys come out sorted, hence the alphabetical list. The case stops here if any of
        // the three is missing, before the map is indexed below.
        QCOMPARE(installed.keys(), (QStringList{"application", "qt", "toolkit"}));

        // Each installed translator is reloaded, in place, with a probe that
        // answers the texts the others also answer.
        QTemporaryDir folder;
        // Row i answers for names[i]: qt answers all three texts, application two and toolkit one.
        // Which answer wins then shows which translator is asked first.
        const QList<QPair<QString, QString>> answers[] = {
            {{"all", "qt"}, {"application and qt", "qt"}, {"qt only", "qt"}},
            {{"all", "application"}, {"application and qt", "application"}},
            {{"all", "toolkit"}},
        };
        const QString names[] = {QStringLiteral("qt"), QStringLiteral("application"), QStringLiteral("toolkit")};
        for (int index = 0; index < 3; ++index) {
            const QString qm = folder.filePath(names[index] + QStringLiteral(".qm"));
            QVERIFY2(make_qm(qm, answers[index]), qPrintable(qm));
            // Loading into an installed translator replaces its messages but keeps its place in
            // the lookup order, so the order tested is the one from start-up.
            QVERIFY(installed[names[index]]->load(qm));
        }
        // All three translators answer "all", and the toolkit is asked first.
        QCOMPARE(QCoreApplication::translate("probe", "all"), QStringLiteral("toolkit"));
        // The toolkit has no entry for this text, so the application, asked next, answers.
        QCOMPARE(QCoreApplication::translate("probe", "application and qt"), QStringLiteral("application"));
        // Only qt answers this one, which shows it is consulted last.
        QCOMPARE(QCoreApplication::translate("probe", "qt only"), QStringLiteral("qt"));

        // Back to the real texts for the cases that follow.
        QVERIFY(installed[QStringLiteral("qt")]->load(QStringLiteral("qt_de"),
                                                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        // The resource name is given without ".qm"; QTranslator::load tries the suffix itself.
        QVERIFY(installed[QStringLiteral("application")]->load(QStringLiteral(":/translations/de")));
        QVERIFY(installed[QStringLiteral("toolkit")]->load(QStringLiteral(":/translations/toolkit_de")));
    }

    void missing_load_folder_warning_reaches_the_saved_log()
    {
        QTemporaryDir folder;
        // A folder inside a fresh temporary directory that is never created, so the stored path
        // cannot exist.
        QSettings().setValue(QStringLiteral("last_file_load_path"), folder.filePath(QStringLiteral("gone")));
        {
            // Constructing the window is enough to raise the warning. The scope destroys the
            // window at once.
            MainWindow window;
        }
        // The setting is removed so later windows do not see the missing path.
        QSettings().remove(QStringLiteral("last_file_load_path"));
        // The message contains the pictures location as QStandardPaths reports it, so the expected
        // text follows the machine running the test.
        const QString warning = QStringLiteral("Warning: Neither last_file_load_path nor the system's default image "
                                               "location ('%1'') exist...\n")
                                    .arg(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        ost::application_log* log = ost::application_log::instance();
        log->open_log_window();
        // The entry is polled while events are processed, for up to slow_work_ms.
        QTRY_VERIFY_WITH_TIMEOUT(log->entry(QCoreApplication::applicationName()).text.contains(warning), slow_work_ms);
        // The log window is hidden again so it does not stay open over the later cases.
        log->window->hide();

        const QString saved = log->save_log();
        QVERIFY(!saved.isEmpty());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // The file is removed before the final check, so a failing check leaves no file behind.
        file.remove();
        QVERIFY(content.contains(warning));
    }

    void file_open_event_reaches_the_visible_window()
    {
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
        // A small real JPEG, so the photo can be loaded and thumbnailed like any other.
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(photo, "JPEG"));

        // qApp is the ost::application<MainWindow> built in main, which makes this cast hold.
        auto* app = static_cast<ost::application<MainWindow>*>(qApp);
        {
            MainWindow window;
            // The event is sent to the application, which is expected to pass it on to
            // main_window. The pointer is set by hand because the application did not create this
            // window.
            app->main_window = &window;
            auto* images = window.findChild<images_table_model*>();
            QVERIFY(images);
            // A hidden window is not handed the request.
            QFileOpenEvent while_hidden(photo);
            QCoreApplication::sendEvent(app, &while_hidden);
            QCOMPARE(images->rowCount(), 0);

            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QFileOpenEvent open(photo);
            // sendEvent returns true only if the event was accepted, and now the table must hold
            // exactly the one photo.
            QVERIFY(QCoreApplication::sendEvent(app, &open));
            QCOMPARE(images->rowCount(), 1);
            // This waits for the thumbnail work started by adding the photo, so the window is not
            // destroyed while that work still runs.
            QVERIFY(QTest::qWaitFor([] { return busy_thumbnail_jobs() == 0 && running_thumbnail_jobs.load() == 0; },
                                    slow_work_ms));
            // The pointer is cleared before the window leaves scope, so the application never
            // holds a pointer to a destroyed window.
            app->main_window = nullptr;
        }
        // Deletions queued with deleteLater run now, before exiftool is shut down and before the
        // temporary folder goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ost::exiftool::shutdown();
    }

    void window_ignores_calls_meant_for_the_application()
    {
        auto* app = static_cast<ost::application<MainWindow>*>(qApp);
        MainWindow window;
        app->main_window = &window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int calls = 0;
        // The functor is queued on the application, so it runs from the event loop while the
        // window is shown.
        QMetaObject::invokeMethod(
            app, [&] { ++calls; }, Qt::QueuedConnection);
        QTRY_COMPARE(calls, 1);
        // Another 50 ms of event processing would catch a second run.
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        QVERIFY(window.isVisible());
        // The pointer is cleared before the window is destroyed at the end of the function.
        app->main_window = nullptr;
    }
};

int main(int argc, char** argv)
{
    // The names are set before the application and the default QSettings objects exist, since
    // QSettings and the log entry lookup take them from QCoreApplication.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    // The application object is built before the suite, so every qApp use in the cases sees this
    // type.
    ost::application<MainWindow> app(argc, argv);
    tst_startup suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_startup.moc"
