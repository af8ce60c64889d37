// Every ":/gui/" image the toolkit names exists at its size, and the committed
// PNGs are what the generator draws.

// Local
#include "gui_image_generator.h"
#include "ost/widgets/gui_resources.h"

// Qt
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// STL
#include <map>
#include <set>

namespace
{
// Single table of every image path and its pixel size, shared by the source scan, the data-driven
// load test and the generator count check; the function-local static is built once on first call,
// so every lookup and iterator refers to the same map.
const std::map<QString, QSize>& expected_sizes()
{
    static const std::map<QString, QSize> sizes = {
        {":/gui/button/dark_normal.png", {9, 9}},
        {":/gui/button/dark_pressed.png", {9, 9}},
        {":/gui/button/header_normal.png", {9, 9}},
        {":/gui/button/header_pressed.png", {9, 9}},
        {":/gui/button/blank_normal.png", {9, 9}},
        {":/gui/button/blank_pressed.png", {9, 9}},
        {":/gui/checkbox/unchecked.png", {16, 16}},
        {":/gui/checkbox/checked.png", {16, 16}},
        {":/gui/checkbox/disabled_unchecked.png", {16, 16}},
        {":/gui/checkbox/disabled_checked.png", {16, 16}},
        {":/gui/checkbox/icon_arrow_down_2.png", {14, 14}},
        {":/gui/checkbox/icon_arrow_up_2.png", {14, 14}},
        {":/gui/radio/unchecked.png", {13, 13}},
        {":/gui/radio/checked.png", {13, 13}},
        {":/gui/radio/disabled_unchecked.png", {13, 13}},
        {":/gui/radio/disabled_checked.png", {13, 13}},
        {":/gui/combobox/arrow.png", {24, 24}},
        {":/gui/panel/border.png", {9, 9}},
        {":/gui/panel/border_topless.png", {9, 9}},
        {":/gui/fold_closed.png", {16, 16}},
        {":/gui/fold_open.png", {16, 16}},
    };
    return sizes;
}

// Paths the sources build from a template: the skin and the panel suffix.
QStringList expand(const QString& path)
{
    // A button template yields one path per skin, e.g. ":/gui/button/%1_normal.png" becomes
    // dark_normal, header_normal and blank_normal, matching the table's three button skins.
    if (path.contains(QLatin1String("button/%1_"))) {
        QStringList paths;
        for (const char* skin : {"dark", "header", "blank"})
            paths << QString(path).replace(QLatin1String("%1"), QLatin1String(skin));
        return paths;
    }
    // A panel template yields two paths: replacing "%1" with an empty string gives
    // ":/gui/panel/border.png", and with "_topless" gives ":/gui/panel/border_topless.png".
    if (path.contains(QLatin1String("border%1")))
        return {QString(path).replace(QLatin1String("%1"), QString()),
                QString(path).replace(QLatin1String("%1"), QLatin1String("_topless"))};
    // Literal paths pass through unchanged; a "%1" in any other position also stays as it is, and
    // that path then fails the table lookup.
    return {path};
}

// Both sides of the generator comparison go through this, because QImage equality also compares
// format and a decoded PNG may come back in a format other than the one the generator drew in.
QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}
}

class tst_widgets_resources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registering twice checks that a repeated call does not stop the images from loading in
        // the tests that follow.
        ost::init_gui_resources();
        ost::init_gui_resources(); // a second call must be harmless
    }

    void every_path_in_the_code_loads_at_its_size()
    {
        // Points at the source tree; if it is unset the test fails instead of skipping.
        const QString source_dir = qEnvironmentVariable("OST_SOURCE_DIR");
        QVERIFY(!source_dir.isEmpty());
        // '%' is in the character class so templated paths such as "button/%1_normal.png" are
        // matched whole and can be expanded.
        const QRegularExpression gui_path(QStringLiteral(":/gui/[A-Za-z0-9_/%]+\\.png"));
        std::set<QString> named;
        // Only .h and .cpp files under ost_toolkit/ost are scanned, recursively.
        QDirIterator files(source_dir + QStringLiteral("/ost_toolkit/ost"), {"*.h", "*.cpp"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = gui_path.globalMatch(text);
            while (matches.hasNext())
                for (const QString& path : expand(matches.next().captured()))
                    named.insert(path);
        }
        // Floor against a vacuous pass: a wrong directory or a regex that matches nothing would
        // leave the set empty and the loop below would check nothing.
        QVERIFY(named.size() >= 15);
        for (const QString& path : named) {
            const auto expected = expected_sizes().find(path);
            // A path named in the code with no table entry fails here, so each new image needs its
            // size added to expected_sizes.
            QVERIFY2(expected != expected_sizes().end(), qPrintable(QStringLiteral("no expected size for ") + path));
            const QImage image(path);
            // A null image means the resource is missing or could not be decoded.
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), expected->second);
        }
    }

    // One row per table entry, named by its path, so a failure reports which image.
    void every_image_loads_at_its_size_data()
    {
        QTest::addColumn<QString>("path");
        for (const auto& [path, size] : expected_sizes())
            QTest::newRow(qPrintable(path)) << path;
    }

    void every_image_loads_at_its_size()
    {
        QFETCH(QString, path);
        const QImage image(path);
        QVERIFY(!image.isNull());
        // at() cannot miss here because every row comes from the same table.
        QCOMPARE(image.size(), expected_sizes().at(path));
    }

    void committed_images_are_what_the_generator_draws()
    {
        const auto drawn = ost::draw_gui_images();
        // The generator must draw exactly as many images as the table lists; its names are
        // relative to ":/gui/".
        QCOMPARE(drawn.size(), expected_sizes().size());
        for (const auto& [name, image] : drawn) {
            const QImage committed(QStringLiteral(":/gui/") + name);
            QVERIFY2(!committed.isNull(), qPrintable(name));
            QVERIFY2(argb(committed) == argb(image),
                     qPrintable(name + QStringLiteral(" differs: rerun ost_gui_image_generator")));
        }
    }

    // Each row samples one pixel; coordinates stay inside the image, e.g. (8, 4) is the last
    // column of a 9x9 panel border.
    void colours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("dark fill") << ":/gui/button/dark_normal.png" << QPoint(4, 4) << QColor(36, 36, 36);
        QTest::newRow("dark outline") << ":/gui/button/dark_normal.png" << QPoint(0, 4) << QColor(0, 0, 0);
        QTest::newRow("dark top bevel") << ":/gui/button/dark_normal.png" << QPoint(4, 1) << QColor(76, 76, 76);
        QTest::newRow("dark left bevel") << ":/gui/button/dark_normal.png" << QPoint(1, 4) << QColor(55, 55, 55);
        QTest::newRow("dark pressed fill") << ":/gui/button/dark_pressed.png" << QPoint(4, 4) << QColor(15, 15, 15);
        // Alpha counts: the pressed corner is half-transparent black, not opaque.
        QTest::newRow("dark pressed corner") << ":/gui/button/dark_pressed.png" << QPoint(0, 0) << QColor(0, 0, 0, 128);
        QTest::newRow("header fill") << ":/gui/button/header_normal.png" << QPoint(4, 4) << QColor(48, 50, 49);
        QTest::newRow("header top bevel") << ":/gui/button/header_normal.png" << QPoint(4, 1) << QColor(93, 95, 94);
        QTest::newRow("header pressed fill") << ":/gui/button/header_pressed.png" << QPoint(4, 4) << QColor(26, 26, 26);
        // Blank skin is fully transparent at its centre.
        QTest::newRow("blank") << ":/gui/button/blank_normal.png" << QPoint(4, 4) << QColor(0, 0, 0, 0);
        QTest::newRow("checkbox border") << ":/gui/checkbox/unchecked.png" << QPoint(0, 7) << QColor(99, 99, 99);
        QTest::newRow("checkbox fill") << ":/gui/checkbox/unchecked.png" << QPoint(7, 7) << QColor(21, 21, 21);
        QTest::newRow("checkbox disabled")
            << ":/gui/checkbox/disabled_unchecked.png" << QPoint(7, 7) << QColor(21, 21, 21, 128);
        QTest::newRow("radio ring") << ":/gui/radio/unchecked.png" << QPoint(2, 2) << QColor(98, 102, 100);
        QTest::newRow("radio dot") << ":/gui/radio/checked.png" << QPoint(6, 6) << QColor(98, 102, 100);
        QTest::newRow("radio disabled ring")
            << ":/gui/radio/disabled_unchecked.png" << QPoint(2, 2) << QColor(116, 118, 117);
        QTest::newRow("arrow") << ":/gui/combobox/arrow.png" << QPoint(12, 11) << QColor(194, 194, 194);
        QTest::newRow("panel corner") << ":/gui/panel/border.png" << QPoint(0, 0) << QColor(80, 80, 80);
        QTest::newRow("panel centre") << ":/gui/panel/border.png" << QPoint(4, 4) << QColor(47, 47, 47);
        QTest::newRow("panel right") << ":/gui/panel/border.png" << QPoint(8, 4) << QColor(29, 29, 29);
        QTest::newRow("panel bottom") << ":/gui/panel/border.png" << QPoint(4, 8) << QColor(0, 0, 0);
        QTest::newRow("topless top") << ":/gui/panel/border_topless.png" << QPoint(4, 0) << QColor(47, 47, 47);
        QTest::newRow("topless left") << ":/gui/panel/border_topless.png" << QPoint(0, 0) << QColor(65, 65, 65);
    }

    void colours()
    {
        QFETCH(QString, path);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        const QColor actual = QImage(path).pixelColor(at);
        // Comparing the packed ARGB values checks all four 8-bit channels, alpha included, and
        // ignores how each QColor was specified.
        QCOMPARE(actual.rgba(), colour.rgba());
    }
};

// No QApplication is created; images load without one.
QTEST_GUILESS_MAIN(tst_widgets_resources)
#include "tst_widgets_resources.moc"
