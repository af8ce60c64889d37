// The new-name builder: every block kind and variant, the counter, the EXIF
// values with their settings, the extension rules and the replacement pass.

// Local
#include "process_movement.h"
#include "presets_test_setup.h"
#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"
#include "renaming/filenames_list_model.h"
#include "renaming/pending_texts.h"
#include "renaming/rename_batch.h"
#include "renaming/replacement_memo.h"

// ost
#include <ost/exiftool/exiftool.h>
#include <ost/exiftool/exiftool_program.h>

// Qt
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

using block = presets_model::filename_block_type;
using counter = presets_model::number_block_type;
using replacement = presets_model::replacement_block_type;
using blocks = QList<block>;
using replacements = QList<replacement>;

// Registers the two list types so QTest::addColumn and QFETCH can carry them through the data
// tables.
Q_DECLARE_METATYPE(blocks)
Q_DECLARE_METATYPE(replacements)

namespace
{
// Each helper below makes a (kind, variant) pair; the variant is a QVariant holding text, a
// variant number or a counter, depending on the kind.
block text(const char* value)
{
    return block(presets_model::text, QString::fromUtf8(value));
}
block number(const char* start, int interval)
{
    // The counter's start is kept as text, and the rows below show its character count setting the
    // width the number is padded to.
    return block(presets_model::number, QVariant::fromValue(counter(QString::fromUtf8(start), interval)));
}
block original(int variant)
{
    return block(presets_model::original_name, variant);
}
block date(int variant)
{
    return block(presets_model::recording_date, variant);
}
block time(int variant)
{
    return block(presets_model::recording_time, variant);
}
block filler(int variant)
{
    return block(presets_model::filler, variant);
}
block exif(int variant)
{
    return block(presets_model::exif, variant);
}
block extension(int variant)
{
    return block(presets_model::file_extension, variant);
}

// What a file gives the blocks the reference below builds.
struct file_fixture
{
    // The whole file name, suffix included; the last dot splits it into base and suffix.
    QString name;
    // The value that exif block 9 reads for this file.
    QString user_comment;
    QString invalid_with; // the "exif_replace_invalid_with" setting
};

// The name of texts, fillers, original names, user comments and extension
// blocks (unchanged or upper case) built whole and then replaced, step by
// step as the builder is described: what the builder must give whenever the
// name fits a file name.
QString whole_name(const file_fixture& file, const blocks& recipe, const replacements& swaps, bool in_extension)
{
    // Builds the whole source in block order, adds the extension at the end, then runs the
    // replacements over it from left to right.
    const QString& file_name = file.name;
    const int last_dot_of_file = file_name.lastIndexOf(QLatin1Char('.'));
    // "a.b.jpg" splits into the base "a.b" and the suffix "jpg"; "README" is all base with no
    // suffix.
    const QString base = last_dot_of_file < 0 ? file_name : file_name.left(last_dot_of_file);
    const QString suffix = last_dot_of_file < 0 ? QString() : file_name.mid(last_dot_of_file + 1);
    QString source;
    QString extension;
    // Only the kinds handled in this switch add anything; every other kind, and the number and
    // date blocks among them, adds nothing to this reference.
    for (const block& part : recipe) {
        switch (part.first) {
        case presets_model::text:
            source += part.second.toString();
            break;
        case presets_model::filler:
            // Variant v picks the v-th character of "_-., ", so variant 1 gives "_" and variant 6
            // falls past the end and gives nothing.
            source += QStringLiteral("_-., ").mid(part.second.toInt() - 1, 1);
            break;
        case presets_model::original_name:
            // Variant 1 keeps every character, 2 keeps the non-digits and 3 only the digits. These
            // are the variants the random recipes use.
            for (const QChar c : base)
                if (part.second.toInt() == 1 || c.isDigit() == (part.second.toInt() == 3))
                    source += c;
            break;
        case presets_model::exif:
            // Each of the nine characters that are not allowed becomes invalid_with, and
            // disappears when that is empty, so "Hi: there" gives "Hi there".
            for (const QChar c : file.user_comment)
                source += QStringLiteral("/:\\*?\"<>|").contains(c) ? file.invalid_with : QString(c);
            break;
        case presets_model::file_extension:
            // Only the first extension block takes the suffix; later ones can only upper-case it.
            // The extension always goes at the end, wherever the blocks stand in the recipe.
            if (extension.isEmpty())
                extension = suffix;
            if (part.second.toInt() == 2)
                extension = extension.toUpper();
            break;
        }
    }
    // A file without a suffix gets no dot added, even when the recipe has extension blocks.
    if (!extension.isEmpty())
        source += QLatin1Char('.') + extension;
    // The last dot of the whole source, which may come from a text or a filler when there is no
    // extension.
    const int last_dot = source.lastIndexOf(QLatin1Char('.'));
    QString result;
    int position = 0;
    while (position < source.size()) {
        // Unless replacing in the extension is set, everything from the last dot on is copied
        // unchanged. A search that begins before the dot still matches across it, as "x.j" does in
        // the rows below.
        if (!in_extension && last_dot >= 0 && position >= last_dot) {
            result += source.at(position++);
            continue;
        }
        bool matched = false;
        // At each position the first search in list order that matches wins, and replaced text is
        // never searched again; "aab" with ab→X then a→Y gives "YX".
        for (const replacement& swap : swaps) {
            // Empty searches are skipped because they would match without moving position, and the
            // loop would never end.
            if (!swap.first.isEmpty() && source.midRef(position, swap.first.size()) == swap.first) {
                result += swap.second;
                position += swap.first.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            result += source.at(position++);
    }
    return result;
}

QString whole_name(const QString& file_name, const blocks& recipe, const replacements& swaps, bool in_extension)
{
    // Without a user comment or an invalid-character setting, every exif block adds nothing.
    return whole_name(file_fixture{file_name, QString(), QString()}, recipe, swaps, in_extension);
}

// What is shown of a name: the whole name, or its first characters up to
// 1,020 UTF-16 units.
QString shown_start(const QString& name)
{
    // name_max is 255, so 4 × 255 gives the 1,020 units that are shown.
    const int shown = 4 * filenames_list_model::name_max;
    if (name.size() <= shown)
        return name;
    // When the units at shown - 1 and shown form one surrogate pair, the cut moves one unit
    // earlier; 1,019 'x' followed by two emoji is cut to the 1,019 'x' alone.
    const bool pair_cut = name.at(shown - 1).isHighSurrogate() && name.at(shown).isLowSurrogate();
    return name.left(pair_cut ? shown - 1 : shown);
}

// A text of the characters that the replacements below work on.
QString random_text(QRandomGenerator& random, int length, const QString& letters = QStringLiteral("ab.x_\u00e9"))
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += letters.at(random.bounded(letters.size()));
    return text;
}

// The budgets of the name builder's caches, while it lives.
class cache_budgets
{
public:
    // Each setter returns the budget it replaced, and that value is kept here so the destructor
    // can put it back.
    cache_budgets(qint64 memo, qint64 pending)
        : memo_before(detail::set_replacement_memo_budget(memo)),
          pending_before(detail::set_pending_texts_budget(pending))
    {}
    ~cache_budgets()
    {
        detail::set_replacement_memo_budget(memo_before);
        detail::set_pending_texts_budget(pending_before);
    }
    // Not copyable, so the old budgets are restored exactly once.
    cache_budgets(const cache_budgets&) = delete;
    cache_budgets& operator=(const cache_budgets&) = delete;

private:
    const qint64 memo_before;
    const qint64 pending_before;
};

// The cache keeps text values, so the date parts are written as strings, zero padding included.
const QVariantMap date_time{{"rec_year", "2019"}, {"rec_month", "05"},  {"rec_day", "07"},
                            {"rec_hour", "13"},   {"rec_minute", "04"}, {"rec_second", "09"}};
} // namespace

class tst_new_name : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { set_up_presets_application(); }

    // Clears the stored settings after every test, so a setting from one data row never reaches
    // the next.
    void cleanup() { QSettings().clear(); }

    void new_filename_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<blocks>("recipe");
        QTest::addColumn<replacements>("swaps");
        QTest::addColumn<int>("position");
        QTest::addColumn<QVariantMap>("cache");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("expected");

        const replacements none;
        const QVariantMap nothing;
        // Swaps is the last parameter and defaults to empty, since most rows have no replacements.
        auto row = [&](const char* tag, const char* file, const blocks& recipe, int position, const QVariantMap& cache,
                       const QVariantMap& settings, const char* expected, const replacements& swaps = {}) {
            QTest::newRow(tag) << QString::fromUtf8(file) << recipe << swaps << position << cache << settings
                               << QString::fromUtf8(expected);
        };

        // Text, counter and original name.
        row("text filler counter lower ext", "DSC0042.JPG", {text("IMG"), filler(1), number("001", 1), extension(3)}, 4,
            nothing, nothing, "IMG_005.jpg");
        // The number is start + position × interval: 7 + 2 × 5 = 17. In the row above, 1 + 4 × 1 =
        // 5, padded to the width of "001", gives "005".
        row("counter 7 by 5 at 2", "a.jpg", {number("7", 5)}, 2, nothing, nothing, "17");
        // 100 + 1 × 100 = 200, padded to four characters as "0100" is.
        row("counter 0100 by 100 at 1", "a.jpg", {number("0100", 100)}, 1, nothing, nothing, "0200");
        // 1 + 999 = 1000 has four digits, and the width of three is a minimum, not a limit.
        row("counter outgrows its width", "a.jpg", {number("001", 1)}, 999, nothing, nothing, "1000");
        // 0 + 1 × -5 = -5, and the minus sign counts toward the width of three, so a zero goes
        // before it.
        row("counter below zero", "a.jpg", {number("000", -5)}, 1, nothing, nothing, "0-5");
        // 2147483647 + 2147483647 × 2147483647 = 2147483647 × 2147483648 = 4611686016279904256,
        // which still fits in 64 bits.
        row("counter at the 64-bit edge", "a.jpg", {number("2147483647", 2147483647)}, 2147483647, nothing, nothing,
            "4611686016279904256");
        // The start is not taken as a number and counts as 0, so the result is 0 + 1 × 1 = 1,
        // while its 11 characters still set the width.
        row("counter start out of range", "a.jpg", {number("99999999999", 1)}, 1, nothing, nothing, "00000000001");
        // A start that is not a number counts as 0: 0 + 3 × 2 = 6, padded to two characters.
        row("counter start not a number", "a.jpg", {number("ab", 2)}, 3, nothing, nothing, "06");
        // A number block whose value is not a counter pair gives "0".
        row("number block without a pair", "a.jpg", {block(presets_model::number, 5)}, 3, nothing, nothing, "0");
        // Texts are used as they are; placeholders like %1 are not filled in.
        row("text with %1 stays", "a.jpg", {text("%1%2"), extension(1)}, 0, nothing, nothing, "%1%2.jpg");
        // Original name variant 1 is everything before the last dot.
        row("original unchanged", "a.b.jpg", {original(1)}, 0, nothing, nothing, "a.b");
        row("original without digits", "IMG_0042.jpg", {original(2)}, 0, nothing, nothing, "IMG_");
        row("original digits only", "IMG_0042.jpg", {original(3)}, 0, nothing, nothing, "0042");
        row("original without a dot", "README", {original(1), extension(1)}, 0, nothing, nothing, "README");
        // Variants and kinds outside the known ones add nothing, while the blocks around them
        // still count.
        row("original variant 4 adds nothing", "a.jpg", {original(4), text("x")}, 0, nothing, nothing, "x");
        row("kind 9 adds nothing", "a.jpg", {block(9, 1), text("x")}, 0, nothing, nothing, "x");

        // Date and time.
        const char* dates[] = {"07",         "05",         "2019",       "2019-05-07", "07-05-2019",
                               "2019_05_07", "07_05_2019", "2019.05.07", "07.05.2019", "19"};
        // Date variants 1 to 10 map to the entries of dates in order; for example variant 4 gives
        // "2019-05-07".
        for (int variant = 1; variant <= 10; ++variant)
            row(qPrintable(QStringLiteral("date %1").arg(variant)), "a.jpg", {date(variant)}, 0, date_time, nothing,
                dates[variant - 1]);
        row("date 11 adds nothing", "a.jpg", {date(11)}, 0, date_time, nothing, "");
        // With the year "19", variant 10 gives nothing.
        row("two-digit year of a short year", "a.jpg", {date(10)}, 0, QVariantMap{{"rec_year", "19"}}, nothing, "");
        // Values from the cache are put in as they are, so "%2" and "%1" are not filled in a
        // second time.
        row("date values are not filled again", "a.jpg", {date(4)}, 0,
            QVariantMap{{"rec_year", "%2"}, {"rec_month", "%1"}, {"rec_day", "x"}}, nothing, "%2-%1-x");
        // Without cache entries the date parts are empty but the separators stay, so variant 4
        // gives "--".
        row("no cache entry", "a.jpg", {date(4), text("x")}, 0, nothing, nothing, "--x");
        const char* times[] = {"13", "04", "09", "13-04", "13_04", "13.04"};
        for (int variant = 1; variant <= 6; ++variant)
            row(qPrintable(QStringLiteral("time %1").arg(variant)), "a.jpg", {time(variant)}, 0, date_time, nothing,
                times[variant - 1]);

        // Fillers.
        row("fillers", "a.jpg",
            {text("a"), filler(1), filler(2), filler(3), filler(4), filler(5), filler(6), text("b")}, 0, nothing,
            nothing, "a_-., b");

        // EXIF values and their settings.
        const QVariantMap fstop{{"fstop", "2.80"}};
        // Exif variants, as the rows show: 1 f-stop, 2 ISO, 3 focal length, 4 lens, 5 camera, 6
        // width x height, 7 megapixels, 8 shutter speed, 9 user comment.
        row("fstop default", "a.jpg", {exif(1)}, 0, fstop, nothing, "2.80");
        row("fstop trailing zeros", "a.jpg", {exif(1)}, 0, fstop,
            QVariantMap{{"exif_fstop_remove_trailing_zeros", true}}, "2.8");
        row("fstop comma", "a.jpg", {exif(1)}, 0, fstop,
            QVariantMap{{"exif_fstop_remove_trailing_zeros", true}, {"exif_fstop_use_comma", true}}, "2,8");
        // Zero decimal digits cut "2.80" to "2"; a digits setting that is not a number, as in the
        // next row, gives the same result.
        row("fstop no decimals", "a.jpg", {exif(1)}, 0, fstop, QVariantMap{{"exif_decimal_digits", "0"}}, "2");
        row("fstop digits not a number", "a.jpg", {exif(1)}, 0, fstop, QVariantMap{{"exif_decimal_digits", "x"}}, "2");
        // Extra decimals are cut off, not rounded, so "2.8999" with two digits gives "2.89".
        row("fstop cut, not rounded", "a.jpg", {exif(1)}, 0, QVariantMap{{"fstop", "2.8999"}},
            QVariantMap{{"exif_decimal_digits", "2"}}, "2.89");
        // Only zeros at the end are removed; the zero inside 1.505 stays.
        row("fstop 1.505 keeps its zeros", "a.jpg", {exif(1)}, 0, QVariantMap{{"fstop", "1.505"}},
            QVariantMap{{"exif_fstop_remove_trailing_zeros", true}}, "1.505");
        // A comma in the cached value comes out as a point unless the comma setting is on.
        row("fstop comma turns into point", "a.jpg", {exif(1)}, 0, QVariantMap{{"fstop", "4,0"}}, nothing, "4.0");
        row("focal length trailing zeros", "a.jpg", {exif(3)}, 0, QVariantMap{{"focal_length", "105.0"}},
            QVariantMap{{"exif_focal_length_remove_trailing_zeros", true}}, "105");
        row("focal length comma", "a.jpg", {exif(3)}, 0, QVariantMap{{"focal_length", "24.5"}},
            QVariantMap{{"exif_focal_length_use_comma", true}}, "24,5");
        row("iso", "a.jpg", {exif(2)}, 0, QVariantMap{{"iso", "400"}}, nothing, "400");
        // An ISO of 65535 or "FFFF" adds nothing, and the text after it remains.
        row("iso 65535", "a.jpg", {exif(2), text("x")}, 0, QVariantMap{{"iso", "65535"}}, nothing, "x");
        row("iso FFFF", "a.jpg", {exif(2), text("x")}, 0, QVariantMap{{"iso", "FFFF"}}, nothing, "x");
        // Without a replacement setting the '/' is dropped.
        row("lens", "a.jpg", {exif(4)}, 0, QVariantMap{{"lens", "EF24-105mm f/4L"}}, nothing, "EF24-105mm f4L");
        row("lens replaced invalid", "a.jpg", {exif(4)}, 0, QVariantMap{{"lens", "EF24-105mm f/4L"}},
            QVariantMap{{"exif_replace_invalid_with", "_"}}, "EF24-105mm f_4L");
        // The replacement may be longer than one character and is put in for each of the nine
        // characters.
        row("camera all nine characters", "a.jpg", {exif(5)}, 0, QVariantMap{{"camera", "a/b:c\\d*e?f\"g<h>i|j"}},
            QVariantMap{{"exif_replace_invalid_with", "<>"}}, "a<>b<>c<>d<>e<>f<>g<>h<>i<>j");
        const QVariantMap size{{"image_w", "6000"}, {"image_h", "4000"}};
        row("width x height", "a.jpg", {exif(6)}, 0, size, nothing, "6000x4000");
        // 6000 × 4000 = 24,000,000 pixels gives "24.00"; the f-stop comma setting does not reach
        // megapixels.
        row("megapixels", "a.jpg", {exif(7)}, 0, size, QVariantMap{{"exif_fstop_use_comma", true}}, "24.00");
        // Without a height neither size variant adds anything.
        row("size without height", "a.jpg", {exif(6), exif(7), text("x")}, 0, QVariantMap{{"image_w", "6000"}}, nothing,
            "x");
        // A width that is not a number counts as 0.
        row("size not a number", "a.jpg", {exif(6)}, 0, QVariantMap{{"image_w", "wide"}, {"image_h", "3"}}, nothing,
            "0x3");
        const QVariantMap shutter{{"shutter_speed_fractional", "1/250"},
                                  {"shutter_speed_decimal", "0.0040000001899898052215576171875"}};
        // By default the fraction's '/' becomes '_'; the char setting in the next row puts "of"
        // there instead.
        row("shutter fraction", "a.jpg", {exif(8)}, 0, shutter, nothing, "1_250");
        row("shutter fraction char", "a.jpg", {exif(8)}, 0, shutter,
            QVariantMap{{"exif_fractional_shutter_speed_char", "of"}}, "1of250");
        // In decimal form the value is cut to the default of eight decimals.
        row("shutter decimal", "a.jpg", {exif(8)}, 0, shutter, QVariantMap{{"exif_fractional_shutter_speed", false}},
            "0.00400000");
        row("shutter decimal comma", "a.jpg", {exif(8)}, 0, shutter,
            QVariantMap{{"exif_fractional_shutter_speed", false},
                        {"exif_shutter_speed_use_comma", true},
                        {"exif_decimal_digits", "3"}},
            "0,004");
        row("user comment", "a.jpg", {exif(9)}, 0, QVariantMap{{"user_comment", "Hi: there"}}, nothing, "Hi there");
        // The cache keeps the first 1,000 characters of a longer value.
        QTest::newRow("user comment of 100,000 characters")
            << "a.jpg" << blocks{exif(9), extension(1)} << none << 0
            << QVariantMap{{"user_comment", QStringLiteral("Hi: there,").repeated(10000)}} << nothing
            << QStringLiteral("Hi there,").repeated(100) + ".jpg";
        // Exif variant 10 adds nothing.
        row("exif 10 adds nothing", "a.jpg", {exif(10), text("x")}, 0, shutter, nothing, "x");

        // Extension rules.
        row("jpg to jpeg", "a.JPG", {original(1), extension(5)}, 0, nothing, nothing, "a.jpeg");
        row("jpeg to jpg", "a.JPEG", {original(1), extension(4)}, 0, nothing, nothing, "a.jpg");
        row("tiff to tif", "a.TIFF", {original(1), extension(6)}, 0, nothing, nothing, "a.tif");
        row("tif to tiff", "a.tif", {original(1), extension(7)}, 0, nothing, nothing, "a.tiff");
        // Variant 7 leaves a suffix that is already TIFF as it was.
        row("tiff stays tiff", "a.TIFF", {original(1), extension(7)}, 0, nothing, nothing, "a.TIFF");
        // Later extension blocks work on the result of earlier ones: upper case, then lower case,
        // gives "jpg".
        row("upper then lower", "a.JpG", {original(1), extension(2), extension(3)}, 0, nothing, nothing, "a.jpg");
        // The extension still goes last, even though its block comes first.
        row("upper", "a.jpg", {extension(2), original(1)}, 0, nothing, nothing, "a.JPG");
        row("variant 42 keeps the extension", "a.Jpg", {original(1), extension(42)}, 0, nothing, nothing, "a.Jpg");
        row("file without suffix", "a", {original(1), extension(2)}, 0, nothing, nothing, "a");
        row("no extension block", "a.jpg", {original(1)}, 0, nothing, nothing, "a");

        // Replacements.
        const replacements underscore{replacement("_", "-")};
        // By default the "_" after the dot is left alone, because replacements stop at the last
        // dot.
        row("replace before the extension", "x.jpg", {text("a_b.c_d")}, 0, nothing, nothing, "a-b.c_d", underscore);
        row("replace in the extension too", "x.jpg", {text("a_b.c_d")}, 0, nothing,
            QVariantMap{{"replace_in_file_extension", true}}, "a-b.c-d", underscore);
        row("replace without a dot", "x.jpg", {text("a_b")}, 0, nothing, nothing, "a-b", underscore);
        row("replacements see only the source", "x.jpg", {text("aab")}, 0, nothing, nothing, "YX",
            replacements{replacement("ab", "X"), replacement("a", "Y")});
        // The empty search is skipped, and the search after it still applies.
        row("empty search text skipped", "x.jpg", {text("ab")}, 0, nothing, nothing, "aZ",
            replacements{replacement("", "Q"), replacement("b", "Z")});
        row("replacement deletes", "x.jpg", {text("a b c"), extension(1)}, 0, nothing, nothing, "abc.jpg",
            replacements{replacement(" ", "")});
    }

    void new_filename()
    {
        QFETCH(QString, file_name);
        QFETCH(blocks, recipe);
        // swaps is passed to the model along with recipe, and this is the only place the table's
        // replacements reach the builder.
        QFETCH(replacements, swaps);
        QFETCH(int, position);
        QFETCH(QVariantMap, cache);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, expected);

        // A path of its own per row: cache entries are never removed.
        const QString path = QStringLiteral("/photos/%1/%2").arg(QString::fromUtf8(QTest::currentDataTag()), file_name);
        // Cache values are stored as text under this row's own path.
        for (auto it = cache.cbegin(); it != cache.cend(); ++it)
            exif_cache::instance()->set_value(path, it.key(), it.value().toString());
        QSettings store;
        // Settings are stored before the model builds the name; cleanup removes them afterwards.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            store.setValue(it.key(), it.value());

        // Without a source model, new_filename still builds names from the arguments it is given.
        filenames_list_model model(nullptr);
        model.set_preset(presets_model::preset_type{QString(), recipe, swaps});
        // position is the value the counter blocks multiply their interval by.
        QCOMPARE(model.new_filename(file_name, path, position), expected);
    }

    // A camera model that begins with a byte-order mark, written by exiftool
    // and read through the bridge, keeps the mark in the name.
    void camera_read_from_a_photo_keeps_its_first_character()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString photo = dir.filePath(QStringLiteral("a.jpg"));
        const QString text_file = dir.filePath(QStringLiteral("model.txt"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(photo, "JPEG"));
        QFile text(text_file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("\357\273\277Cam");
        text.close();
        QProcess exiftool;
        // "-Model<=" makes exiftool read the tag's value from the named file, so the bytes written
        // above reach the photo unchanged.
        exiftool.start(ost::exiftool_program(),
                       {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                        QStringLiteral("-Model<=") + text_file, photo});
        QVERIFY(finish_unless_stuck(exiftool));
        QCOMPARE(exiftool.exitCode(), 0);

        images_table_model images;
        images.add_files({photo});
        // The photo's tags are read by add_files before this call, so the name below is built from
        // what the cache already holds.
        ost::exiftool::shutdown();
        filenames_list_model model(nullptr);
        model.set_preset(presets_model::preset_type{QString(), {exif(5), extension(1)}, {}});
        // The extension block still adds ".jpg" after the camera model, mark included.
        QCOMPARE(model.new_filename(QStringLiteral("a.jpg"), photo, 0), QStringLiteral("\uFEFFCam.jpg"));
    }

    // The largest recipe a preset may hold: its name stops growing once it is
    // too long for a file name, and is refused as too long.
    void name_past_a_file_name_stops_growing()
    {
        // Every text is max_text_length 'x', and max_blocks - 1 of them leave room for the
        // extension block.
        blocks recipe;
        for (int i = 0; i < presets_model::max_blocks - 1; ++i)
            recipe << block(presets_model::text, QString(presets_model::max_text_length, QLatin1Char('x')));
        recipe << extension(1);
        replacements swaps;
        // The searches are runs of 'a' as long as the texts, which never match the 'x' runs, so
        // they cost search time without changing the name.
        for (int i = 0; i < presets_model::max_blocks; ++i)
            swaps << replacement(QString(presets_model::max_text_length, QLatin1Char('a')), QStringLiteral("b"));
        filenames_list_model model(nullptr);
        model.set_preset(presets_model::preset_type{QString(), recipe, swaps});
        const QString name = model.new_filename(QStringLiteral("a.jpg"), QStringLiteral("/photos/big/a.jpg"), 0);
        // The name is longer than a file name allows, yet no longer than the 4 × name_max units
        // shown.
        QVERIFY(name.size() > filenames_list_model::name_max);
        QVERIFY2(name.size() <= 4 * filenames_list_model::name_max, qPrintable(QString::number(name.size())));
        QVERIFY(name.startsWith(QString(filenames_list_model::name_max, QLatin1Char('x'))));
        // The name that is shown is still refused for its length.
        QCOMPARE(rename_batch::new_name_problem(QStringLiteral("/photos/big/a.jpg"), name,
                                                QStringLiteral("/photos/big/") + name),
                 QStringLiteral("the new name is longer than 255 bytes"));
    }

    // Names whose source grows past what a file name holds before the
    // replacements shorten it again come out as built whole.
    void name_shortened_by_replacements_comes_out_whole_data()
    {
        QTest::addColumn<blocks>("recipe");
        QTest::addColumn<replacements>("swaps");
        QTest::addColumn<bool>("in_extension");
        const QString xs(presets_model::max_text_length, QLatin1Char('x'));
        // With every 'x' deleted this gives "IMG_" + "DSC0042" + ".jpg".
        const blocks long_middle{text("IMG_"), block(presets_model::text, xs), block(presets_model::text, xs),
                                 original(1),  block(presets_model::text, xs), extension(1)};
        QTest::newRow("deleted") << long_middle << replacements{replacement("x", "")} << false;
        QTest::newRow("deleted in pairs, one left") << long_middle << replacements{replacement("xx", "")} << false;
        // Twice 120 "ab" makes 480 units; each "ab" becomes "c", so the result is 240 'c' plus
        // ".jpg", 244 units, which fits.
        QTest::newRow("shortened") << blocks{block(presets_model::text, QStringLiteral("ab").repeated(120)),
                                             block(presets_model::text, QStringLiteral("ab").repeated(120)),
                                             extension(1)}
                                   << replacements{replacement("ab", "c")} << false;
        // Filler 3 is a dot, so the last dot comes before "xy"; the 'x's before it are deleted and
        // "xy" is copied as it is, giving "..xy".
        QTest::newRow("no extension, a late dot")
            << blocks{block(presets_model::text, xs), filler(3), block(presets_model::text, xs), filler(3), text("xy")}
            << replacements{replacement("x", "")} << false;
        // ".jp" starts at the last dot, and from there on nothing is replaced, so the result is
        // ".jpg".
        QTest::newRow("deleted into the extension")
            << blocks{block(presets_model::text, xs), block(presets_model::text, xs), extension(1)}
            << replacements{replacement("x", ""), replacement(".jp", "!")} << false;
        // With replacing in the extension on, "a.b" survives and the 'j' after the last dot
        // becomes 'J': "a.b.Jpg".
        QTest::newRow("deleted in the extension too")
            << blocks{block(presets_model::text, xs), text("a.b"), block(presets_model::text, xs), extension(1)}
            << replacements{replacement("x", ""), replacement("j", "J")} << true;
    }

    void name_shortened_by_replacements_comes_out_whole()
    {
        QFETCH(blocks, recipe);
        QFETCH(replacements, swaps);
        QFETCH(bool, in_extension);
        // Written before the model is built; the model reads it when it builds each name.
        QSettings().setValue(QStringLiteral("replace_in_file_extension"), in_extension);
        const QString file_name = QStringLiteral("DSC0042.jpg");
        const QString expected = whole_name(file_name, recipe, swaps, in_extension);
        // Guards the reference itself: every row must fit a file name once replaced.
        QVERIFY(expected.toUtf8().size() <= filenames_list_model::name_max);
        filenames_list_model model(nullptr);
        model.set_preset(presets_model::preset_type{QString(), recipe, swaps});
        QCOMPARE(model.new_filename(file_name, QStringLiteral("/photos/short/DSC0042.jpg"), 0), expected);
    }

    // A name too long for a file is shown as its start: whole up to 1,020
    // UTF-16 units, else its first characters up to that many, never half a
    // surrogate pair; and it is refused for its length.
    void too_long_name_is_shown_as_its_start_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<blocks>("recipe");
        QTest::addColumn<replacements>("swaps");
        QTest::addColumn<bool>("in_extension");
        QTest::addColumn<QString>("expected");

        const auto run = [](int length, char unit) { return QString(length, QLatin1Char(unit)); };
        const auto long_text = [&run](int length, char unit) { return block(presets_model::text, run(length, unit)); };
        // One character outside the 16-bit range: two UTF-16 units and four UTF-8 bytes.
        const QString face = QStringLiteral("\U0001F600");
        const replacements none;
        // 200 + 1 + 200 + 1 + 200 + 4 = 606 units, more than 255 bytes but no more than 1,020, so
        // it is shown whole.
        const blocks three_runs{long_text(200, 'x'), original(1), long_text(200, 'y'), original(1),
                                long_text(200, 'z'), extension(1)};
        QTest::newRow("blocks after the first one too long")
            << "a.jpg" << three_runs << none << false << run(200, 'x') + "a" + run(200, 'y') + "a" + run(200, 'z') + ".jpg";
        QTest::newRow("blocks after the first one too long, extension replaced")
            << "a.jpg" << three_runs << replacements{replacement("j", "J")} << true
            << run(200, 'x') + "a" + run(200, 'y') + "a" + run(200, 'z') + ".Jpg";
        // 252 + 4 = 256 bytes, one over the limit, so shown whole.
        QTest::newRow("256 bytes") << "a.jpg" << blocks{long_text(252, 'x'), extension(1)} << none << false
                                   << run(252, 'x') + ".jpg";
        // 4 × 255 = 1,020 units exactly, so it is shown whole.
        QTest::newRow("1,020 units") << "a.jpg" << blocks{long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'),
                                                          long_text(255, 'x')}
                                     << none << false << run(1020, 'x');
        // 1,021 units are cut to 1,020, which drops the "y".
        QTest::newRow("1,021 units") << "a.jpg" << blocks{long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'),
                                                          long_text(255, 'x'), text("y")}
                                     << none << false << run(1020, 'x');
        // 1,018 + 4 = 1,022 units, and the cut at 1,020 leaves ".j" of the extension.
        QTest::newRow("extension past the cut")
            << "a.jpg" << blocks{long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'), long_text(253, 'x'),
                                 extension(1)}
            << none << false << run(1018, 'x') + ".j";
        // The first emoji takes units 1,018 and 1,019, which ends exactly at the cut.
        QTest::newRow("pair ending at the cut")
            << "a.jpg" << blocks{long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'), long_text(253, 'x'),
                                 block(presets_model::text, face + face), extension(1)}
            << none << false << run(1018, 'x') + face;
        // The first emoji would take units 1,019 and 1,020, across the cut, so it is dropped.
        QTest::newRow("pair across the cut")
            << "a.jpg" << blocks{long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'), long_text(254, 'x'),
                                 block(presets_model::text, face + face), extension(1)}
            << none << false << run(1019, 'x');
        // Each 'b' becomes two units: "y" followed by 510 emoji is 1,021 units, and the 510th
        // crosses the cut, leaving 509.
        QTest::newRow("pairs made by a replacement, one across the cut")
            << "a.jpg" << blocks{text("y"), long_text(255, 'b'), long_text(255, 'b'), extension(1)}
            << replacements{replacement("b", face)} << false << "y" + face.repeated(509);
        // "xx"→"x" turns 255 'x' into 127 + 1 = 128; "xa" never matches, so the result is 4 × 129
        // + 8 = 524 units, shown whole.
        QTest::newRow("shortened, then blocks and extension")
            << "a.jpg" << blocks{long_text(255, 'x'), original(1), long_text(255, 'x'), original(1), long_text(255, 'x'),
                                 original(1), long_text(255, 'x'), original(1), text("tail"), extension(1)}
            << replacements{replacement("xx", "x")} << false << (run(128, 'x') + "a").repeated(4) + "tail.jpg";
        // 256 'b' become 1,024 'y' after "a", and the cut at 1,020 keeps "a" plus 1,019 'y'.
        QTest::newRow("lengthened past the cut")
            << "a.jpg" << blocks{text("ab"), long_text(255, 'b'), original(1), extension(1)}
            << replacements{replacement("b", "yyyy")} << false << "a" + run(1019, 'y');
        // "x.j" starts before the last dot, so it still applies: it takes the last 'x' with ".j",
        // leaving 760 'x' and "pg".
        QTest::newRow("a replacement reaching into the extension")
            << "a.jpg" << blocks{long_text(255, 'x'), original(1), long_text(255, 'x'), long_text(255, 'x'),
                                 long_text(251, 'x'), extension(1)}
            << replacements{replacement("x.j", "")} << false << run(255, 'x') + "a" + run(760, 'x') + "pg";
        // Without an extension block, 5 × 255 units are cut to 1,020.
        QTest::newRow("no extension block, no dot")
            << "a.jpg" << blocks{long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'), long_text(255, 'x'),
                                 long_text(255, 'x')}
            << none << false << run(1020, 'x');
        // The last dot is in "c.d", so the 'y's before it double to 510 per run; 4 + 510 + 1 units
        // leave 505 'y' before the cut.
        QTest::newRow("no extension block, the last dot past the cut")
            << "a.jpg" << blocks{text("a.b"), original(1), long_text(255, 'y'), original(1), long_text(255, 'y'),
                                 text("c.d")}
            << replacements{replacement("y", "yy")} << false << "a.ba" + run(510, 'y') + "a" + run(505, 'y');
        // The last dot is the one in "a.b", so every 'y' after it is copied without replacement,
        // and the cut leaves "a.ba" plus 1,016 'y'.
        QTest::newRow("no extension block, copied from a dot before the cut")
            << "a.jpg" << blocks{text("a.b"), original(1), long_text(255, 'y'), long_text(255, 'y'), long_text(255, 'y'),
                                 long_text(255, 'y')}
            << replacements{replacement("y", "z")} << false << "a.ba" + run(1016, 'y');
    }

    void too_long_name_is_shown_as_its_start()
    {
        QFETCH(QString, file_name);
        QFETCH(blocks, recipe);
        QFETCH(replacements, swaps);
        QFETCH(bool, in_extension);
        QFETCH(QString, expected);
        QSettings().setValue(QStringLiteral("replace_in_file_extension"), in_extension);
        // Checks first that the reference agrees with the expected value, so a wrong row shows up
        // apart from a wrong builder.
        QCOMPARE(shown_start(whole_name(file_name, recipe, swaps, in_extension)), expected);

        const QString folder = QStringLiteral("/photos/too long/");
        filenames_list_model model(nullptr);
        model.set_preset(presets_model::preset_type{QString(), recipe, swaps});
        const QString name = model.new_filename(file_name, folder + file_name, 0);
        // The lengths are compared before the texts, so a failure on these long strings first
        // shows how far they differ.
        QCOMPARE(name.size(), expected.size());
        QCOMPARE(name, expected);
        // The name that is shown is still refused for its length.
        QCOMPARE(rename_batch::new_name_problem(folder + file_name, name, folder + name),
                 QStringLiteral("the new name is longer than 255 bytes"));
    }

    // Random recipes of short and long texts, repeated constants and values,
    // with replacements that lengthen, shorten and delete them, and long
    // searches that all but match: every name that fits a file name is the
    // one built whole, every other one is still too long and shown as the
    // start of the one built whole. One model builds
    // many files per recipe, in two rounds with other settings, so that
    // nothing kept for one file, recipe or setting leaks into another. With
    // budgets of a few entries, the builder's caches forget all the time.
    void names_agree_with_names_built_whole_data()
    {
        QTest::addColumn<int>("recipes");
        QTest::addColumn<qint64>("memo_budget"); // 0: the usual budgets
        QTest::addColumn<qint64>("pending_budget");
        // The first row runs every recipe with the usual budgets.
        QTest::newRow("usual budgets") << 1200 << qint64(0) << qint64(0);
        // Forgetting makes each name slower, under the sanitizers above all:
        // there only the first recipes of the same run.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const int forgetting_recipes = 300;
#else
        const int forgetting_recipes = 1200;
#endif
        // Budgets this small make both caches drop entries after only a few.
        QTest::newRow("budgets of a few entries") << forgetting_recipes << qint64(256) << qint64(64);
    }

    void names_agree_with_names_built_whole()
    {
        QFETCH(int, recipes);
        QFETCH(qint64, memo_budget);
        QFETCH(qint64, pending_budget);
        // Held to the end of the function, so the budgets are restored even when a QCOMPARE
        // returns early.
        const cache_budgets budgets(memo_budget, pending_budget);
        // A fixed seed makes every run draw the same recipes, so a failure can be repeated.
        QRandomGenerator random(20240728);
        QSettings store;
        filenames_list_model model(nullptr);
        const int files_per_recipe = 12;
        int fitting = 0;
        int too_long = 0;
        // Each round draws a recipe, a set of replacements and twelve files.
        for (int round = 0; round < recipes; ++round) {
            // The editors take longer texts than a preset file holds.
            const int longest_text = (round % 8 == 7 ? 3 : 1) * presets_model::max_text_length;
            blocks recipe;
            // Every fourth round allows up to 40 blocks, the others up to 12.
            const int block_count = 1 + int(random.bounded(round % 4 == 0 ? 40 : 12));
            while (recipe.size() < block_count) {
                // Cases 0 to 5 are each drawn with chance 1/10; the other four values fall through
                // to default, so short texts make up 4/10.
                switch (random.bounded(10)) {
                case 0: {
                    // A run of one character, which may be a surrogate pair.
                    static const QString runs[] = {QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("."),
                                                   QStringLiteral("\U0001F600")};
                    // Runs are 1 to longest_text repeats; runs of the emoji take twice as many
                    // units.
                    recipe << block(presets_model::text,
                                    runs[random.bounded(4)].repeated(1 + int(random.bounded(longest_text))));
                    break;
                }
                case 1:
                    recipe << filler(1 + int(random.bounded(5)));
                    break;
                case 2:
                    recipe << original(1 + int(random.bounded(3)));
                    break;
                case 3:
                    recipe << exif(9);
                    break;
                case 4:
                    recipe << extension(1 + int(random.bounded(2)));
                    break;
                case 5:
                    // The same block again, or many times over.
                    if (!recipe.isEmpty()) {
                        // Copies an existing block 1 to 8 times, which makes long names out of
                        // repeated constants and values.
                        const block again = recipe.at(random.bounded(recipe.size()));
                        for (int copies = 1 + int(random.bounded(8)); copies > 0; --copies)
                            recipe << again;
                    }
                    break;
                default:
                    // A short text of 0 to 5 characters, which may be empty.
                    recipe << block(presets_model::text, random_text(random, int(random.bounded(6))));
                }
            }
            replacements swaps;
            // Zero to seven replacements, so some rounds have none.
            const int swap_count = int(random.bounded(8));
            for (int i = 0; i < swap_count; ++i) {
                const int length = 1 + int(random.bounded(longest_text));
                switch (random.bounded(10)) {
                case 0:
                    // Replaces a run of 'x' with a short text, possibly an empty one.
                    swaps << replacement(QString(length, QLatin1Char('x')),
                                         random_text(random, int(random.bounded(4))));
                    break;
                case 1:
                    // All but its last character meet the runs of "x".
                    swaps << replacement(QString(length - 1, QLatin1Char('x')) + random_text(random, 1),
                                         random_text(random, int(random.bounded(3))));
                    break;
                case 2:
                    // Deletes what texts, names or comments are made of.
                    swaps << replacement(random_text(random, 1), QString());
                    break;
                default:
                    // The search can be empty, which the builder must skip just as whole_name
                    // does.
                    swaps << replacement(random_text(random, int(random.bounded(5))),
                                         random_text(random, int(random.bounded(4))));
                }
            }
            // The same model is used for every recipe, so anything kept from the last preset must
            // not change these names.
            model.set_preset(presets_model::preset_type{QString(), recipe, swaps});

            std::vector<file_fixture> files;
            for (int i = 0; i < files_per_recipe; ++i) {
                // The endings cover no suffix, two dots, and a lone dot, whose empty suffix adds
                // no extension.
                static const QString endings[] = {QStringLiteral(".jpg"), QStringLiteral(".JPG"), QString(),
                                                  QStringLiteral(".x.y"), QStringLiteral(".")};
                // The name letters include digits, so original variants 2 and 3 differ; one name
                // in four also gets up to 39 'x' that the x-run searches can match.
                const QString name = random_text(random, 1 + int(random.bounded(10)), QStringLiteral("ab.x_\u00e912")) +
                    QString(int(random.bounded(4)) == 0 ? int(random.bounded(40)) : 0, QLatin1Char('x')) +
                    endings[random.bounded(5)];
                // Every third file gets a comment of up to 299 characters, the others up to 19;
                // ':' is among the letters so the invalid-character setting matters.
                const QString comment =
                    random_text(random, int(random.bounded(i % 3 == 0 ? 300 : 20)), QStringLiteral("ab.x_:"));
                // invalid_with is left empty here and filled in for each settings round.
                files.push_back({name, comment, QString()});
                // A path for each round and file, because cache entries are never removed and a
                // shared path would mix up comments.
                const QString path = QStringLiteral("/photos/agree/%1/%2/").arg(round).arg(i) + name;
                exif_cache::instance()->set_value(path, QStringLiteral("user_comment"), comment);
            }
            for (int settings_round = 0; settings_round < 2; ++settings_round) {
                // The two rounds have opposite in_extension values, and invalid_with moves through
                // empty, "x" and ".a", the last of which adds dots that move the last dot.
                const bool in_extension = (round + settings_round) % 2 == 1;
                const QString invalid_with =
                    QStringList{QString(), QStringLiteral("x"), QStringLiteral(".a")}.at((round + settings_round) % 3);
                store.setValue(QStringLiteral("replace_in_file_extension"), in_extension);
                store.setValue(QStringLiteral("exif_replace_invalid_with"), invalid_with);
                for (int i = 0; i < files_per_recipe; ++i) {
                    // A copy, so the invalid_with of one round does not stay for the next.
                    file_fixture file = files[size_t(i)];
                    file.invalid_with = invalid_with;
                    const QString path = QStringLiteral("/photos/agree/%1/%2/").arg(round).arg(i) + file.name;
                    const QString expected = whole_name(file, recipe, swaps, in_extension);
                    const QString name = model.new_filename(file.name, path, i);
                    // Whether a name fits is measured in UTF-8 bytes; with 'é' and the emoji this
                    // differs from the UTF-16 length.
                    if (expected.toUtf8().size() <= filenames_list_model::name_max) {
                        ++fitting;
                        QCOMPARE(name, expected);
                    } else {
                        ++too_long;
                        // A name too long when built whole must stay too long as built, so a cut
                        // never turns it into a name that could be used.
                        QVERIFY2(name.toUtf8().size() > filenames_list_model::name_max,
                                 qPrintable(QString::number(round)));
                        QCOMPARE(name, shown_start(expected));
                    }
                }
            }
        }
        qInfo("%d names fit, %d are too long", fitting, too_long);
        // Each recipe gives 2 × files_per_recipe names, so this requires more than half of all
        // names to fit.
        QVERIFY(fitting > recipes * files_per_recipe);
    }

    void settings_defaults_when_absent()
    {
        filenames_list_model model(nullptr);
        // With no settings stored, decimals are cut to eight; with true, trailing zeros are
        // stripped along with the point, while "400" keeps its zeros.
        QCOMPARE(model.limit_decimals(QStringLiteral("1.123456789"), false), QStringLiteral("1.12345678"));
        QCOMPARE(model.limit_decimals(QStringLiteral("4.000"), true), QStringLiteral("4"));
        QCOMPARE(model.limit_decimals(QStringLiteral("400"), true), QStringLiteral("400"));
        // A comma becomes a point while the comma setting is absent.
        QCOMPARE(model.apply_decimal_separator(QStringLiteral("1,5"), QStringLiteral("exif_fstop_use_comma")),
                 QStringLiteral("1.5"));
        // With no replacement stored, an invalid character is dropped.
        QCOMPARE(model.replace_invalid_characters(QStringLiteral("a/b")), QStringLiteral("ab"));
    }

    void settings_change_shows_at_once()
    {
        const QString path = QStringLiteral("/photos/live/a.jpg");
        exif_cache::instance()->set_value(path, QStringLiteral("fstop"), QStringLiteral("5.60"));
        filenames_list_model model(nullptr);
        model.set_preset(presets_model::preset_type{QString(), {exif(1)}, {}});
        QCOMPARE(model.new_filename(QStringLiteral("a.jpg"), path, 0), QStringLiteral("5.60"));
        // The setting changes without a new set_preset and still shows in the next name, so
        // settings are read each time a name is built.
        QSettings().setValue(QStringLiteral("exif_fstop_remove_trailing_zeros"), true);
        QCOMPARE(model.new_filename(QStringLiteral("a.jpg"), path, 0), QStringLiteral("5.6"));
    }
};

QTEST_GUILESS_MAIN(tst_new_name)
#include "tst_new_name.moc"
