// exif_cache: normalisation of ExifTool's tag maps into the fixed keys, the
// recording date and its fall-back to the file time, and reads that add nothing.

#include "metadata/exif_cache.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace
{
using value_list = QMap<QString, QString>;

// Copies a QMap of ExifTool tag names and texts into ost::exif_tag_map, so rows can be written and
// fetched as QMap<QString, QString> and then handed to set_tags; a later assignment to the same
// name overwrites the earlier one.
ost::exif_tag_map tags_of(const value_list& values)
{
    ost::exif_tag_map tags;
    for (auto it = values.begin(); it != values.end(); ++it)
        tags[it.key()] = it.value();
    return tags;
}

// Shared by fresh_path and the recording_date rows. Each call gives a number not used before in
// the run, so every row writes to a path no earlier test touched. This matters because
// exif_cache::instance() hands all tests the same object, as reading_adds_nothing checks.
int path_counter = 0;
QString fresh_path()
{
    return QStringLiteral("/cache/test/photo%1.jpg").arg(++path_counter);
}
}

class tst_metadata_cache : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Each row pairs the ExifTool tags given to set_tags with fixed keys expected afterwards. A
    // key expected as empty must read back blank, so a row can also check which source tag is
    // ignored.
    void set_tags_data()
    {
        QTest::addColumn<value_list>("tags");
        QTest::addColumn<value_list>("expected");

        QTest::newRow("no tags") << value_list{} << value_list{{"fstop", ""}, {"lens", ""}, {"image_w", ""}};
        // A leading f is dropped in either case and blanks are trimmed, but nothing else goes:
        // "f/2.8" keeps its slash as "/2.8", while "F5.6" becomes "5.6".
        QTest::newRow("f-number lower f") << value_list{{"FNumber", "f/2.8"}} << value_list{{"fstop", "/2.8"}};
        QTest::newRow("f-number blanks") << value_list{{"FNumber", " 4.0 "}} << value_list{{"fstop", "4.0"}};
        QTest::newRow("f-number upper F") << value_list{{"FNumber", "F5.6"}} << value_list{{"fstop", "5.6"}};
        QTest::newRow("iso, camera") << value_list{{"ISO", "400"}, {"Model", "Cam X"}}
                                     << value_list{{"iso", "400"}, {"camera", "Cam X"}};
        // The unit "mm" is removed whether it follows or precedes the number, and blanks are
        // trimmed: "35.0 mm" gives "35.0" and "mm50" gives "50".
        QTest::newRow("focal length mm") << value_list{{"FocalLength", "35.0 mm"}}
                                         << value_list{{"focal_length", "35.0"}};
        QTest::newRow("focal length leading mm")
            << value_list{{"FocalLength", "mm50"}} << value_list{{"focal_length", "50"}};
        // LensModel decides whenever it is present, even when it is empty; Lens is read only when
        // LensModel is absent.
        QTest::newRow("lens model wins") << value_list{{"LensModel", "A"}, {"Lens", "B"}} << value_list{{"lens", "A"}};
        QTest::newRow("empty lens model wins")
            << value_list{{"LensModel", ""}, {"Lens", "B"}} << value_list{{"lens", ""}};
        QTest::newRow("lens only") << value_list{{"Lens", "B"}} << value_list{{"lens", "B"}};
        // Once either ExifImageWidth or ExifImageHeight is present, both sizes come from the Exif
        // pair and ImageWidth/ImageHeight are ignored. A missing or empty Exif side therefore
        // stays empty rather than taking 64 or 48.
        QTest::newRow("exif size") << value_list{{"ExifImageWidth", "6000"},
                                                 {"ExifImageHeight", "4000"},
                                                 {"ImageWidth", "64"},
                                                 {"ImageHeight", "48"}}
                                   << value_list{{"image_w", "6000"}, {"image_h", "4000"}};
        QTest::newRow("plain size only") << value_list{{"ImageWidth", "64"}, {"ImageHeight", "48"}}
                                         << value_list{{"image_w", "64"}, {"image_h", "48"}};
        QTest::newRow("exif width, empty exif height") << value_list{{"ExifImageWidth", "6000"},
                                                                     {"ExifImageHeight", ""},
                                                                     {"ImageWidth", "64"},
                                                                     {"ImageHeight", "48"}}
                                                       << value_list{{"image_w", "6000"}, {"image_h", ""}};
        QTest::newRow("exif height only")
            << value_list{{"ExifImageHeight", "4000"}, {"ImageWidth", "64"}, {"ImageHeight", "48"}}
            << value_list{{"image_w", ""}, {"image_h", "4000"}};
        // The decimal is the quotient in single precision, printed in full: for 1/250, the long
        // text is the exact value of the float nearest 0.004, and 1/3 works the same way.
        QTest::newRow("shutter 1/250") << value_list{{"ShutterSpeed", "1/250"}}
                                       << value_list{{"shutter_speed_fractional", "1/250"},
                                                     {"shutter_speed_decimal", "0.0040000001899898052215576171875"}};
        QTest::newRow("shutter 1/3") << value_list{{"ShutterSpeed", "1/3"}}
                                     << value_list{{"shutter_speed_fractional", "1/3"},
                                                   {"shutter_speed_decimal", "0.3333333432674407958984375"}};
        // Text without a slash is kept as the fractional form but gives no decimal. "4/2" gives
        // "2", and a zero denominator gives "inf".
        QTest::newRow("shutter whole seconds")
            << value_list{{"ShutterSpeed", "2"}}
            << value_list{{"shutter_speed_fractional", "2"}, {"shutter_speed_decimal", ""}};
        QTest::newRow("shutter 4/2") << value_list{{"ShutterSpeed", "4/2"}}
                                     << value_list{{"shutter_speed_decimal", "2"}};
        QTest::newRow("shutter 1/0") << value_list{{"ShutterSpeed", "1/0"}}
                                     << value_list{{"shutter_speed_decimal", "inf"}};
        QTest::newRow("rating, orientation, comment")
            << value_list{{"Rating", "4"}, {"Orientation", "Rotate 90 CW"}, {"UserComment", "Dawn"}}
            << value_list{{"rating", "4"}, {"orientation", "Rotate 90 CW"}, {"user_comment", "Dawn"}};
    }
    // Whatever tags are given, set_tags leaves exactly twelve keys in a new path's entry; keys not
    // listed in a row are not checked.
    void set_tags()
    {
        QFETCH(value_list, tags);
        QFETCH(value_list, expected);
        auto cache = exif_cache::instance();
        const QString path = fresh_path();
        cache->set_tags(path, tags_of(tags));
        const std::map<QString, QString> entry = cache->entry(path);
        QCOMPARE(entry.size(), std::size_t(12));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(cache->value(path, it.key()), it.value());
    }

    // set_tags replaces every tag-derived key, so the second call drops the rating from the first.
    // Keys written by set_recording_date and set_value survive it.
    void set_tags_clears_earlier_values_but_not_the_date()
    {
        auto cache = exif_cache::instance();
        const QString path = fresh_path();
        cache->set_recording_date(path, QStringLiteral("2020:01:02 03:04:05"));
        cache->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
        cache->set_tags(path, tags_of({{"Rating", "5"}, {"ISO", "100"}}));
        cache->set_tags(path, tags_of({{"ISO", "200"}}));
        QCOMPARE(cache->value(path, "rating"), QString());
        QCOMPARE(cache->value(path, "iso"), QStringLiteral("200"));
        QCOMPARE(cache->value(path, "rec_year"), QStringLiteral("2020"));
        QCOMPARE(cache->value(path, "has_data"), QStringLiteral("true"));
    }

    // Thousands of files carry the same camera, date and keys: the cache keeps
    // one copy of each text.
    void equal_texts_are_kept_once()
    {
        auto cache = exif_cache::instance();
        const QString first = fresh_path();
        const QString second = fresh_path();
        for (const QString& path : {first, second}) {
            // The text is built at run time, so the two paths do not receive one literal's
            // storage; equal data pointers below can then only come from the cache sharing its
            // copy.
            cache->set_tags(path, tags_of({{"Model", "Camera " + QString::number(7)}}));
            cache->set_recording_date(path, QStringLiteral("2020:01:02 03:04:05"));
        }
        const std::map<QString, QString> a = cache->entry(first);
        const std::map<QString, QString> b = cache->entry(second);
        QCOMPARE(a, b);
        for (auto it = a.begin(), other = b.begin(); it != a.end(); ++it, ++other) {
            // Comparing constData pointers checks that each key and each non-empty value of the
            // two entries uses one shared buffer; empty values are skipped.
            QCOMPARE(it->first.constData(), other->first.constData());
            if (!it->second.isEmpty())
                QCOMPARE(it->second.constData(), other->second.constData());
        }
        QCOMPARE(a.at(QStringLiteral("camera")), QStringLiteral("Camera 7"));
    }

    // A hostile file may bring millions of characters in one tag; no name can
    // use more than the first thousand.
    void long_values_are_kept_cut_data()
    {
        // Columns: which writer stores the text (set_tags, set_value or set_recording_date), the
        // key read back, the text written, and what must come back.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // 1,000 characters, the length at which every stored text is cut.
        const QString thousand = QStringLiteral("0123456789").repeated(100);
        const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        QTest::newRow("user comment of 100,000") << "tags"
                                                 << "user_comment" << thousand.repeated(100) << thousand;
        QTest::newRow("camera of 1,001") << "tags"
                                         << "camera" << thousand + "x" << thousand;
        QTest::newRow("1,000 kept whole") << "tags"
                                          << "lens" << thousand << thousand;
        // 999 units plus the pair would put the pair's first unit at position 1,000 and its second
        // past the cut. The whole pair is dropped, keeping 999 units rather than half a character.
        QTest::newRow("pair across the cut")
            << "tags"
            << "user_comment" << thousand.left(999) + smiley + "z" << thousand.left(999);
        // Here the pair fills units 999 and 1,000, so it is kept whole and only "z" goes.
        QTest::newRow("pair before the cut")
            << "tags"
            << "user_comment" << thousand.left(998) + smiley + "z" << thousand.left(998) + smiley;
        QTest::newRow("set_value") << "value"
                                   << "orientation" << thousand.repeated(3) << thousand;
        // The year field is everything before the first colon, 2,000 digits here, and it is cut to
        // the first 1,000.
        QTest::newRow("recording date") << "date"
                                        << "rec_year" << thousand.repeated(2) + ":05:06 07:08:09" << thousand;
    }
    void long_values_are_kept_cut()
    {
        QFETCH(QString, writer);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Maps each key back to an ExifTool tag that feeds it, so the "tags" writer reaches the
        // key that is read back.
        static const QMap<QString, QString> tag_of_key = {
            {"user_comment", "UserComment"}, {"camera", "Model"}, {"lens", "LensModel"}};
        auto cache = exif_cache::instance();
        const QString path = fresh_path();
        // Rows name one of three writers; anything other than "tags" or "value" goes to
        // set_recording_date.
        if (writer == "tags")
            cache->set_tags(path, {{tag_of_key.value(key), text}});
        else if (writer == "value")
            cache->set_value(path, key, text);
        else
            cache->set_recording_date(path, text);
        QCOMPARE(cache->value(path, key), expected);
        // The cut holds both for value() and for the map returned by entry().
        QCOMPARE(cache->entry(path).at(key), expected);
    }

    // The date part splits at colons into year, month and day, and the time part into hour, minute
    // and second; each field is kept as written. Missing fields stay empty; only a wholly missing
    // time, or an empty text, is filled from the file's modification time.
    void recording_date_data()
    {
        QTest::addColumn<QString>("date_time");
        QTest::addColumn<QStringList>("expected"); // year, month, day, hour, minute, second
        QTest::newRow("date and time") << "2024:05:06 07:08:09" << QStringList{"2024", "05", "06", "07", "08", "09"};
        // "9+02:00" splits at its colon into "9+02" and "00"; the seconds take "9+02" and the rest
        // is dropped.
        QTest::newRow("stored as written") << "2024:5:6 7:8:9+02:00" << QStringList{"2024", "5", "6", "7", "8", "9+02"};
        // "07" after the space is the hour. Day, minute and second are left empty, not taken from
        // the file.
        QTest::newRow("missing fields") << "2024:05 07" << QStringList{"2024", "05", "", "07", "", ""};
        // The file's time below is 2019-03-04 05:06:07 local time.
        QTest::newRow("date without time") << "2024:05:06" << QStringList{"2024", "05", "06", "05", "06", "07"};
        // With no date at all, all six fields come from the file's time.
        QTest::newRow("empty date") << "" << QStringList{"2019", "03", "04", "05", "06", "07"};
    }
    // A real file is written under the temporary directory so set_recording_date has a
    // modification time to fall back to; the shared counter keeps these paths unique across rows.
    void recording_date()
    {
        QFETCH(QString, date_time);
        QFETCH(QStringList, expected);
        const QString path = dir.filePath(QStringLiteral("dated%1.jpg").arg(++path_counter));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The time is local, read in the Europe/Berlin zone that main sets, so the fields read
        // back as 2019, 03, 04, 05, 06 and 07.
        QVERIFY(file.setFileTime(QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7), Qt::LocalTime),
                                 QFileDevice::FileModificationTime));
        file.close();

        auto cache = exif_cache::instance();
        cache->set_recording_date(path, date_time);
        const QStringList keys = {"rec_year", "rec_month", "rec_day", "rec_hour", "rec_minute", "rec_second"};
        QStringList values;
        for (const QString& key : keys)
            values << cache->value(path, key);
        QCOMPARE(values, expected);
    }

    // The path does not exist, so there is no file time: all six date keys are added, but they are
    // empty.
    void missing_file_time_leaves_date_empty()
    {
        auto cache = exif_cache::instance();
        const QString path = fresh_path();
        cache->set_recording_date(path, QString());
        QCOMPARE(cache->value(path, "rec_year"), QString());
        QCOMPARE(cache->value(path, "rec_second"), QString());
        // Six keys, because set_recording_date adds only the rec_ fields.
        QCOMPARE(cache->entry(path).size(), std::size_t(6));
    }

    void reading_adds_nothing()
    {
        auto cache = exif_cache::instance();
        const QString path = fresh_path();
        QCOMPARE(cache->value(path, "fstop"), QString());
        // Reading an unknown path leaves no entry behind.
        QVERIFY(cache->entry(path).empty());
        cache->set_value(path, "has_data", "true");
        // An unknown key reads as empty and is not added, so the entry still holds only has_data.
        QCOMPARE(cache->value(path, "nonsense"), QString());
        QCOMPARE(cache->entry(path).size(), std::size_t(1));
        // instance() returns one object for the whole process.
        QCOMPARE(exif_cache::instance().get(), cache.get());
    }

    // Each path is written in the order date, tags, then has_data. The reader thread checks that
    // whenever it sees has_data it also sees the iso written before it, so every map entry() hands
    // it must already hold every earlier write.
    void readers_on_other_threads_see_complete_entries()
    {
        auto cache = exif_cache::instance();
        const QString base = QStringLiteral("/cache/threads/%1.jpg");
        std::atomic<bool> torn{false};
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!done) {
                for (int i = 0; i < 50; ++i) {
                    // The reader calls instance() itself, from its own thread.
                    const std::map<QString, QString> entry = exif_cache::instance()->entry(base.arg(i));
                    const auto has_data = entry.find(QStringLiteral("has_data"));
                    // entry.at throws if iso is missing; with has_data present, the set_tags call
                    // before it has already put iso in.
                    if (has_data != entry.end() && entry.at(QStringLiteral("iso")) != QString::number(i))
                        torn = true;
                }
            }
        });
        // Fifty paths are written once each while the reader keeps looping; done stops the reader
        // only after the last write.
        for (int i = 0; i < 50; ++i) {
            const QString path = base.arg(i);
            cache->set_recording_date(path, QStringLiteral("2020:01:01 00:00:00"));
            cache->set_tags(path, tags_of({{"ISO", QString::number(i)}}));
            cache->set_value(path, "has_data", "true");
        }
        done = true;
        reader.join();
        QVERIFY(!torn);
    }
};

int main(int argc, char** argv)
{
    // Local times are part of the expected values.
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes the C library read the new TZ before any local time is formed.
    tzset();
    QCoreApplication app(argc, argv);
    tst_metadata_cache test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_metadata_cache.moc"
