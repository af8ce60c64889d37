// Every ":/images/..." path the application's code names is built in and
// loads, in each interface language; the fonts register under their families.

// Local
#include "thumbnails/image_resources.h"

// Qt
#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

// Test class that checks the image and font resources. Its data functions gather the resource
// paths from two places: string literals found in the source tree and the actual contents of the
// built-in ":/images" folder. Each path becomes its own test row, so a failure names the exact
// file.
class tst_resources : public QObject
{
    Q_OBJECT

    // The resource paths in the sources of app/ (and the toolkit, which
    // draws the application's logo in its about dialog).
    static QStringList named_paths()
    {
        QStringList paths;
        // The source tree is found through OST_SOURCE_DIR. Both scanned folders are appended to
        // this root.
        const QString source = qEnvironmentVariable("OST_SOURCE_DIR");
        // This matches only quoted literals such as ":/images/no_preview.png" or
        // ":/images/FreeSans.ttf". The '%' in the character class keeps per-language names like
        // ":/images/header_%1_%2.png" intact, so the data function can expand them.
        const QRegularExpression literal(QStringLiteral("\"(:/images/[A-Za-z0-9_%]+\\.(?:png|ttf))\""));
        for (const QString& folder : {QStringLiteral("/app"), QStringLiteral("/ost_toolkit/ost")}) {
            QDirIterator files(source + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(file.readAll());
                auto matches = literal.globalMatch(text);
                while (matches.hasNext()) {
                    const QString path = matches.next().captured(1);
                    // The same literal often appears in several files. Deduplicating keeps each
                    // path to one test row, since duplicate row names would only repeat the same
                    // check.
                    if (!paths.contains(path))
                        paths.append(path);
                }
            }
        }
        return paths;
    }

private slots:
    // The resources have to be registered before any ":/images" path can be opened in the tests
    // below.
    void initTestCase() { init_image_resources(); }

    void every_named_image_loads_data()
    {
        QTest::addColumn<QString>("path");
        QStringList paths = named_paths();
        // And everything built in, named in the code or not.
        QDirIterator built_in(QStringLiteral(":/images"), QDir::Files);
        // The iterator yields paths in the same ":/images/name" form as the literals, so
        // contains() can drop the files already found in the sources.
        while (built_in.hasNext()) {
            const QString path = built_in.next();
            if (!paths.contains(path))
                paths.append(path);
        }
        for (const QString& path : paths) {
            // A placeholder path becomes one row per interface language. For example,
            // ":/images/x_%1.png" becomes ":/images/x_en.png" and ":/images/x_de.png".
            if (path.contains(QLatin1String("%1"))) {
                for (const char* lang : {"en", "de"})
                    QTest::newRow(qPrintable(path.arg(QLatin1String(lang)))) << path.arg(QLatin1String(lang));
            } else
                QTest::newRow(qPrintable(path)) << path;
        }
    }

    void every_named_image_loads()
    {
        QFETCH(QString, path);
        // QImage cannot load a font, so .ttf files get their own check. A font passes only if it
        // opens and is larger than 100000 bytes.
        if (path.endsWith(QLatin1String(".ttf"))) {
            QFile font(path);
            QVERIFY2(font.open(QIODevice::ReadOnly) && font.size() > 100000, qPrintable(path));
            return;
        }
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
    }

    void fixed_sizes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("no preview") << ":/images/no_preview.png" << QSize(145, 96);
        QTest::newRow("waiting") << ":/images/preview_waiting.png" << QSize(145, 96);
        QTest::newRow("strip marker") << ":/images/input_marker_drag_thumbs.png" << QSize(12, 110);
        QTest::newRow("about logo") << ":/images/logo.png" << QSize(300, 150);
        QTest::newRow("header background") << ":/images/head_medium_dark_without_shadow.png" << QSize(16, 66);
    }

    void fixed_sizes()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // These images are drawn at fixed places in the tiles and header. A size change here would
        // move or crop them.
        QCOMPARE(QImage(path).size(), size);
    }

    void header_images_fit_their_buttons()
    {
        for (const char* lang : {"en", "de"})
            for (const char* kind : {"rename", "undo"}) {
                const QImage image(
                    QStringLiteral(":/images/header_%1_%2.png").arg(QLatin1String(kind), QLatin1String(lang)));
                // Every header word image must be at most 40 pixels tall. The alpha check is what
                // lets the button tint the image.
                QVERIFY(image.height() <= 46 - 6);
                QVERIFY(image.hasAlphaChannel()); // tinted by the button
            }
        // The German words are longer than the English ones.
        QVERIFY(QImage(QStringLiteral(":/images/header_rename_de.png")).width() >
                QImage(QStringLiteral(":/images/header_rename_en.png")).width());
    }

    void fonts_register_as_free_sans()
    {
        for (const char* file : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"}) {
            // addApplicationFont returns a negative id when the file cannot be registered. Both
            // the regular and the bold file must report exactly the one family "FreeSans".
            const int id = QFontDatabase::addApplicationFont(QLatin1String(file));
            QVERIFY2(id >= 0, file);
            QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("FreeSans")});
        }
        const QFont title(QStringLiteral("FreeSans"), 11, QFont::Bold);
        // QFontInfo reports the font actually resolved. This checks that a bold 11-point
        // "FreeSans" request really gets that family and a bold face, not a fallback.
        const QFontInfo info(title);
        QCOMPARE(info.family(), QStringLiteral("FreeSans"));
        QVERIFY(info.bold());
    }
};

QTEST_MAIN(tst_resources)
#include "tst_resources.moc"
