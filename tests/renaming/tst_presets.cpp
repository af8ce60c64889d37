// Recipe types, the preset file format (byte for byte, and hostile files),
// the preset store with its name collisions, and the migration of the old
// settings store.

// Local
#include "presets_test_setup.h"
#include "renaming/presets_model.h"
#include "renaming/preset_stream_reader.h"

// Qt
#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <chrono>
#include <iostream>
#include <sstream>

// POSIX
#include <sys/stat.h>
#include <unistd.h>

using preset = presets_model::preset_type;
using block = presets_model::filename_block_type;
using counter = presets_model::number_block_type;
using replacement = presets_model::replacement_block_type;

// Tests the preset store and its file format through the model's static helpers and through model
// instances built over prepared folders. Helpers serialize a preset at stream version 17, read
// bytes back into a junk-filled value, build expected bytes field by field, and compare presets
// block by block. Before each test, init gives the store a fresh temporary folder through
// storage_location and clears QSettings, so every model starts from an empty store and an
// unmigrated state. Byte-level tests pin exact encodings and where a bounded reader stops. Store
// tests check rows, files on disk and error texts, and the migration tests seed QSettings before
// building a model.
Q_DECLARE_METATYPE(QDataStream::Status)
Q_DECLARE_METATYPE(presets_model::file_read)

namespace
{
// Equality of two block values that must also agree on their variant type, so an int 1 never
// matches a text "1".
bool same_value(const QVariant& a, const QVariant& b)
{
    // A counter is compared through value<counter>(), using the counter's own equality rather than
    // the variant's. A type mismatch fails first, so a counter never matches a text or an int.
    const int counter_id = qMetaTypeId<counter>();
    if (a.userType() == counter_id || b.userType() == counter_id)
        return a.userType() == b.userType() && a.value<counter>() == b.value<counter>();
    return a.userType() == b.userType() && a == b;
}

// Equality of whole presets: name and replacements compare directly, and blocks pair by index on
// kind and value.
bool same_preset(const preset& a, const preset& b)
{
    // A size mismatch returns early, so the loop below may index both lists with the same i.
    if (a.name != b.name || a.replacements != b.replacements || a.blocks.size() != b.blocks.size())
        return false;
    for (int i = 0; i < a.blocks.size(); ++i)
        if (a.blocks[i].first != b.blocks[i].first || !same_value(a.blocks[i].second, b.blocks[i].second))
            return false;
    return true;
}

// Serializes a preset at stream version 17, the same version bytes_of uses, so expected bytes
// built by hand and written bytes can be compared byte for byte.
QByteArray written(const preset& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(17);
    stream << value;
    return bytes;
}

// Reads a preset from raw bytes and optionally reports the stream status.
preset read(const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream stream(bytes);
    preset value;
    // The junk name lets each test see whether a failed read clears the name, keeps what was read,
    // or leaves the junk. For example, the zero-byte hostile row expects an empty name.
    value.name = QStringLiteral("junk");
    stream >> value;
    if (status)
        *status = stream.status();
    return value;
}

// Byte builder in the file's big-endian encoding.
struct bytes_of
{
    // `data` must be declared before `stream`: members are built in declaration order, so the
    // stream is built onto an array that already exists.
    QByteArray data;
    QDataStream stream{&data, QIODevice::WriteOnly};
    bytes_of() { stream.setVersion(17); }
    // Each setter returns *this, so a file can be written as one chain ending in `.data`.
    bytes_of& u32(quint32 v)
    {
        stream << v;
        return *this;
    }
    bytes_of& u8(quint8 v)
    {
        stream << v;
        return *this;
    }
    bytes_of& text(const QString& v)
    {
        stream << v;
        return *this;
    }
    bytes_of& raw(const QByteArray& v)
    {
        stream.writeRawData(v.constData(), v.size());
        return *this;
    }
    // A C string goes out as a 32-bit length that counts the closing zero, followed by the bytes,
    // which is the form a variant uses for a user type's name.
    bytes_of& type_name(const char* name)
    {
        stream << name;
        return *this;
    }
};

// The 40-byte preset "P": unchanged name, unchanged extension, no replacements.
const QByteArray fixture_hex = "000000020050"
                               "00000002"
                               "00000002"
                               "00000002"
                               "00"
                               "00000001"
                               "00000007"
                               "00000002"
                               "00"
                               "00000001"
                               "00000000";

// The preset whose encoding is fixture_hex: kind 2 and kind 7 blocks each holding the int 1, and
// no replacements.
preset fixture()
{
    return preset{QStringLiteral("P"), {block(2, 1), block(7, 1)}, {}};
}

// Name held by the file at path. The tests rely on it being empty when the file cannot be loaded.
QString file_name_held(const QString& path)
{
    return presets_model::load_preset_file(path).name;
}

// Writes bytes verbatim, bypassing the store's checks, to plant crafted or oversized files. A
// failed QVERIFY here returns from this helper only, but the test is already marked failed.
void write_raw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Display text of column 0 for every row, in model order.
QStringList row_names(const presets_model& presets)
{
    QStringList names;
    for (int row = 0; row < presets.rowCount(); ++row)
        names << presets.index(row, 0).data().toString();
    return names;
}

// count copies of a kind-5 block holding the int 1, a value the writer accepts, so only the count
// matters.
QList<block> many_blocks(int count)
{
    QList<block> blocks;
    for (int i = 0; i < count; ++i)
        blocks << block(5, 1);
    return blocks;
}
} // namespace

// The test object, whose private slots Qt Test runs in declaration order. Each test gets a new
// QTemporaryDir that the store uses as its storage location.
class tst_presets : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> storage;

    // The store keeps its files in a "presets" subfolder of the storage location, and the tests
    // look for files there.
    QString folder() const { return storage->path() + QStringLiteral("/presets"); }

private slots:
    // Runs once before every test slot.
    void initTestCase() { set_up_presets_application(); }

    void init()
    {
        // Replacing the unique_ptr deletes the previous test's temporary folder along with its
        // files.
        storage = std::make_unique<QTemporaryDir>();
        const QString location = storage->path();
        // The path is captured by value, so the lambda stays valid after this function returns.
        presets_model::storage_location = [location] { return location; };
        // Clearing the settings removes both the old preset group and the migrated flag, so each
        // test starts with nothing to migrate.
        QSettings().clear();
    }

    void cleanup()
    {
        // Unset between tests, so a model built outside init cannot reach the previous temporary
        // folder.
        presets_model::storage_location = nullptr;
        QSettings().clear();
    }

    // The writer must produce exactly the 40 stored bytes, and the reader must turn those bytes
    // back into the fixture with an Ok status.
    void fixture_is_the_forty_bytes_both_ways()
    {
        const QByteArray bytes = written(fixture());
        QCOMPARE(bytes.size(), 40);
        QCOMPARE(bytes.toHex(), fixture_hex);
        QDataStream::Status status;
        QVERIFY(same_preset(read(QByteArray::fromHex(fixture_hex), &status), fixture()));
        QCOMPARE(status, QDataStream::Ok);
    }

    // A user-type value is written with its registered type name, so these names are part of the
    // file format. Renaming a type would make old files unreadable.
    void number_block_carries_its_registered_name()
    {
        QCOMPARE(QMetaType::typeName(qMetaTypeId<counter>()), "presets_model::number_block_type");
        QCOMPARE(QMetaType::typeName(qMetaTypeId<preset>()), "presets_model::preset_type");
        QCOMPARE(QMetaType::typeName(qMetaTypeId<block>()), "presets_model::filename_block_type");
        QCOMPARE(QMetaType::typeName(qMetaTypeId<replacement>()), "presets_model::replacement_block_type");

        const preset value{QStringLiteral("N"), {block(1, QVariant::fromValue(counter(QStringLiteral("007"), 5)))}, {}};
        // Layout traced: the name "N", a block count of 1, kind 1, a u32 type id and a u8 null
        // flag, the 33-byte type name (32 characters plus the closing zero), the counter's start
        // text "007" and number 5, then a replacement count of 0.
        const QByteArray expected = bytes_of()
                                        .text(QStringLiteral("N"))
                                        .u32(1)
                                        .u32(1)
                                        .u32(1024)
                                        .u8(0)
                                        .u32(33)
                                        .raw(QByteArray("presets_model::number_block_type", 33))
                                        .text(QStringLiteral("007"))
                                        .u32(5)
                                        .u32(0)
                                        .data;
        // Hex is compared so that a failure prints a readable diff.
        QCOMPARE(written(value).toHex(), expected.toHex());
        QVERIFY(same_preset(read(expected), value));
    }

    // An empty but non-null name and text are written as a zero length, so both ends of the format
    // agree on empty strings.
    void empty_text_block_encoding()
    {
        const preset value{QStringLiteral(""), {block(0, QStringLiteral(""))}, {}};
        // Name length 0, block count 1, kind 0, the variant header as a u32 and a u8, text length
        // 0, replacement count 0.
        const QByteArray expected = bytes_of().u32(0).u32(1).u32(0).u32(10).u8(0).u32(0).u32(0).data;
        QCOMPARE(written(value).toHex(), expected.toHex());
    }

    // Rows cover kinds 0 to 7 with a negative counter number, kinds above 7 holding an int, a text
    // or a counter, and a preset with replacements but no blocks.
    void round_trip_data()
    {
        QTest::addColumn<preset>("value");
        QTest::newRow("every kind") << preset{
            QStringLiteral("Holiday \u00e9"),
            {block(0, QStringLiteral("IMG")), block(1, QVariant::fromValue(counter(QStringLiteral("001"), -3))),
             block(2, 3), block(3, 10), block(4, 6), block(5, 5), block(6, 9), block(7, 4)},
            {replacement(QStringLiteral("_"), QStringLiteral("-")), replacement(QStringLiteral("x"), QString())}};
        QTest::newRow("kind 9 and variant 42") << preset{QStringLiteral("odd"), {block(9, 1), block(3, 42)}, {}};
        QTest::newRow("kind 9 with text and counter")
            << preset{QStringLiteral("odd"),
                      {block(9, QStringLiteral("t")), block(12, QVariant::fromValue(counter(QStringLiteral("7"), 0)))},
                      {}};
        QTest::newRow("replacements only")
            << preset{QStringLiteral("r"), {}, {replacement(QStringLiteral("a"), QStringLiteral("b"))}};
    }

    void round_trip()
    {
        QFETCH(preset, value);
        QDataStream::Status status;
        // Checks the raw stream first, then the variant path, then the store's own file, each
        // against the same value.
        QVERIFY(same_preset(read(written(value), &status), value));
        QCOMPARE(status, QDataStream::Ok);
        // And through a QVariant, as the model hands a preset out.
        QVERIFY(same_preset(QVariant::fromValue(value).value<preset>(), value));
        // And through the store's own file.
        presets_model model;
        QVERIFY(model.add_preset(value));
        // preset_file_path maps the name to the file add_preset wrote, and loading that file must
        // give back the same preset.
        QVERIFY(same_preset(presets_model::load_preset_file(presets_model::preset_file_path(value.name)), value));
    }

    // Whatever the writer takes, the reader takes back; the rest is refused
    // before any file is written.
    void writer_refuses_what_the_reader_refuses_data()
    {
        QTest::addColumn<preset>("value");
        // One character over the limit that both the reader and the writer enforce.
        const QString long_text(presets_model::max_text_length + 1, QLatin1Char('x'));
        // Kind 1 must hold a counter: a bare int or a text is refused.
        QTest::newRow("number kind without its counter pair") << preset{QStringLiteral("n"), {block(1, 5)}, {}};
        QTest::newRow("number kind holding text") << preset{QStringLiteral("n"), {block(1, QStringLiteral("007"))}, {}};
        QTest::newRow("text kind holding an int") << preset{QStringLiteral("n"), {block(0, 3)}, {}};
        QTest::newRow("date kind holding text") << preset{QStringLiteral("n"), {block(3, QStringLiteral("x"))}, {}};
        QTest::newRow("extension kind holding a counter")
            << preset{QStringLiteral("n"), {block(7, QVariant::fromValue(counter(QStringLiteral("1"), 1)))}, {}};
        // Kinds above 7 take an int, a text or a counter, as the round-trip rows show, but a
        // double is refused.
        QTest::newRow("kind 9 holding a double") << preset{QStringLiteral("n"), {block(9, 1.5)}, {}};
        QTest::newRow("empty value") << preset{QStringLiteral("n"), {block(2, QVariant())}, {}};
        QTest::newRow("one block too many")
            << preset{QStringLiteral("n"), many_blocks(presets_model::max_blocks + 1), {}};
        // The loop runs max_blocks + 1 times, one pair more than allowed.
        QList<replacement> pairs;
        for (int i = 0; i <= presets_model::max_blocks; ++i)
            pairs << replacement(QString::number(i), QStringLiteral("x"));
        QTest::newRow("one replacement too many") << preset{QStringLiteral("n"), {}, pairs};
        QTest::newRow("long text block") << preset{QStringLiteral("n"), {block(0, long_text)}, {}};
        QTest::newRow("long counter start")
            << preset{QStringLiteral("n"), {block(1, QVariant::fromValue(counter(long_text, 1)))}, {}};
        QTest::newRow("long search text") << preset{QStringLiteral("n"), {block(2, 1)}, {replacement(long_text, "")}};
        QTest::newRow("long replacement text")
            << preset{QStringLiteral("n"), {block(2, 1)}, {replacement("a", long_text)}};
        QTest::newRow("long name") << preset{long_text, {block(2, 1)}, {}};
        // No name holds more than 255 bytes, so no preset needs more.
        QTest::newRow("256 blocks") << preset{QStringLiteral("n"), many_blocks(256), {}};
        QTest::newRow("text block of 256 characters")
            << preset{QStringLiteral("n"), {block(0, QString(256, QLatin1Char('x')))}, {}};
    }

    void writer_refuses_what_the_reader_refuses()
    {
        QFETCH(preset, value);
        // The reader: the bytes written without the checks do not come back.
        QDir().mkpath(folder());
        // The raw file goes to the storage root, outside the presets folder, so the empty-folder
        // check below still holds.
        const QString raw_path = storage->path() + QStringLiteral("/raw.kzr");
        write_raw(raw_path, written(value));
        // Written without checks, the file must not load as the same preset, either because it is
        // refused or because it comes back cut short.
        QVERIFY(!same_preset(presets_model::load_preset_file(raw_path), value));

        // The writer: no file, no row, and a reason.
        presets_model model;
        QVERIFY(!model.add_preset(value));
        QVERIFY(!model.last_error().isEmpty());
        QCOMPARE(model.rowCount(), 0);
        // QDir::Hidden is included so that a leftover hidden file from a failed write also counts.
        QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // Nor under a new name.
        if (value.name.size() > presets_model::max_text_length) {
            QVERIFY(model.add_preset(preset{QStringLiteral("ok"), {block(2, 1)}, {}}));
            QVERIFY(!model.rename_preset(QStringLiteral("ok"), value.name));
            QVERIFY(!model.last_error().isEmpty());
            QVERIFY(model.has_preset(QStringLiteral("ok")));
        }
    }

    void presets_at_the_limits_are_kept_data()
    {
        QTest::addColumn<preset>("value");
        const QString longest(presets_model::max_text_length, QLatin1Char('x'));
        QTest::newRow("as many blocks as allowed")
            << preset{QStringLiteral("b"), many_blocks(presets_model::max_blocks), {}};
        QTest::newRow("longest texts everywhere")
            << preset{QStringLiteral("longest"),
                      {block(0, longest), block(1, QVariant::fromValue(counter(longest, 1)))},
                      {replacement(longest, longest)}};
    }

    // Values exactly at the limits must survive a write and a fresh load.
    void presets_at_the_limits_are_kept()
    {
        QFETCH(preset, value);
        {
            // The first model goes out of scope before `reloaded` is built, so the second model
            // has to read the file from disk.
            presets_model model;
            QVERIFY(model.add_preset(value));
        }
        presets_model reloaded;
        QCOMPARE(reloaded.rowCount(), 1);
        // Column 1 under Qt::UserRole hands out the whole preset.
        QVERIFY(same_preset(reloaded.data(reloaded.index(0, 1), Qt::UserRole).value<preset>(), value));
    }

    // A count or a length beyond the limits makes the file unusable however
    // little data follows it.
    void store_skips_files_over_the_limits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one block too many")
            << written(preset{QStringLiteral("big"), many_blocks(presets_model::max_blocks + 1), {}});
        QList<replacement> pairs;
        for (int i = 0; i < 256; ++i)
            pairs << replacement("a", "b");
        // 256 pairs exceed the replacement limit, as 256 blocks exceed the block limit.
        QTest::newRow("256 replacements") << written(preset{QStringLiteral("big"), {}, pairs});
        QTest::newRow("replacement text of 256 characters")
            << written(preset{QStringLiteral("big"), {}, {replacement("a", QString(256, QLatin1Char('b')))}});
        QTest::newRow("long text") << written(preset{
            QStringLiteral("big"), {block(0, QString(presets_model::max_text_length + 1, QLatin1Char('y')))}, {}});
        // The count claims far more blocks than follow it. The file must be refused for the count
        // alone, not for running short.
        QTest::newRow("block count 0x7FFFFFFF, one block")
            << bytes_of().text(QStringLiteral("big")).u32(0x7FFFFFFF).u32(2).u32(2).u8(0).u32(1).data;
        QTest::newRow("5,000,000 replacements announced")
            << bytes_of().text(QStringLiteral("big")).u32(0).u32(5000000).text("a").text("b").data;
        // 108,000,000 bytes of UTF-16 is 54,000,000 characters, far over the text limit.
        QTest::newRow("name of 54 million characters announced")
            << bytes_of().u32(108000000).text(QStringLiteral("big")).data;
    }

    void store_skips_files_over_the_limits()
    {
        QFETCH(QByteArray, bytes);
        QDir().mkpath(folder());
        write_raw(folder() + QStringLiteral("/big.kzr"), bytes);
        write_raw(folder() + QStringLiteral("/small.kzr"), written(fixture()));
        // Preset to whole, so the check below shows the load actually wrote the result.
        presets_model::file_read result = presets_model::file_read::whole;
        const preset loaded = presets_model::load_preset_file(folder() + QStringLiteral("/big.kzr"), &result);
        QCOMPARE(result, presets_model::file_read::over_limits);
        QVERIFY(loaded.name.isEmpty());
        presets_model model;
        // Only small.kzr, which holds "P", becomes a row.
        QCOMPARE(row_names(model), QStringList{QStringLiteral("P")});
        QVERIFY(QFile::exists(folder() + QStringLiteral("/big.kzr"))); // skipped, not removed
    }

    // The read ends at the first count or length beyond the limits: nothing
    // after it is read, so nothing is allocated for it.
    void reading_stops_at_the_first_excess_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("stop");
        // Stop offsets are counted in bytes: a count or length takes 4, and the name "n" takes 4 +
        // 2.
        const QString long_text(presets_model::max_text_length + 1, QLatin1Char('x'));
        // Only the 4-byte length of the name is read before the read stops.
        QTest::newRow("name") << written(preset{long_text, {block(2, 1)}, {}}) << qint64(4);
        // The name "n" takes 6 bytes, a count 4.
        QTest::newRow("block count")
            << written(preset{QStringLiteral("n"), many_blocks(presets_model::max_blocks + 1), {}}) << qint64(10);
        // Traced: name 6 + block count 4 = 10, then kind 4, the variant header 4 + 1, and the
        // text's 4-byte length.
        QTest::newRow("text block") << written(preset{QStringLiteral("n"), {block(0, long_text)}, {}})
                                    << qint64(10 + 4 + 5 + 4);
        // Same path as the text block, plus the counter's type name (a 4-byte length and 33
        // bytes), then the start text's 4-byte length.
        QTest::newRow("counter start")
            << written(preset{QStringLiteral("n"), {block(1, QVariant::fromValue(counter(long_text, 1)))}, {}})
            << qint64(10 + 4 + 5 + 4 + 33 + 4);
        QTest::newRow("replacement count")
            << bytes_of().text(QStringLiteral("n")).u32(0).u32(5000000).text("a").text("b").data << qint64(14);
        QTest::newRow("replacement text")
            << written(preset{QStringLiteral("n"), {}, {replacement("a", long_text)}}) << qint64(14 + 6 + 4);
    }

    void reading_stops_at_the_first_excess()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, stop);
        // A QBuffer stands in for the file so that its position shows exactly how many bytes were
        // consumed.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream stream(&buffer);
        // Filled with junk so that the refused read can be seen to reset it.
        preset value{QStringLiteral("junk"), {block(2, 1)}, {}};
        // The bounds are the store's own limits, so this reader refuses exactly what the store
        // refuses.
        const preset_stream_reader::bounds limits{quint32(presets_model::max_blocks),
                                                  quint32(presets_model::max_text_length)};
        QCOMPARE(preset_stream_reader(stream, limits).read(value), preset_stream_reader::outcome::over_limits);
        QCOMPARE(buffer.pos(), stop);
        // An over-limit read leaves an empty preset, not a partial one.
        QVERIFY(same_preset(value, preset{}));
        // The stream is marked corrupt rather than read past its end, which separates an excess
        // from a short file.
        QCOMPARE(stream.status(), QDataStream::ReadCorruptData);
    }

    // What each kind of file reads as, and whether it was read whole.
    void load_tells_how_the_file_was_read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<presets_model::file_read>("result");
        using r = presets_model::file_read;
        // A preset with a text block, an extension block and one pair, so cutting its last 5 bytes
        // lands inside the replacements.
        const QByteArray whole = written(preset{QStringLiteral("T"), {block(0, QStringLiteral("t")), block(7, 1)},
                                                {replacement("a", "b")}});
        QTest::newRow("whole") << "file" << whole << "T" << r::whole;
        QTest::newRow("last 5 bytes cut") << "file" << whole.left(whole.size() - 5) << "T" << r::damaged;
        // Cut at byte 30, the name is read but the blocks are not, so the file counts as damaged
        // and keeps the name "P".
        QTest::newRow("blocks cut") << "file" << written(fixture()).left(30) << "P" << r::damaged;
        QTest::newRow("zero bytes") << "file" << QByteArray() << QString() << r::damaged;
        // A FIFO and a folder are refused as not regular files before any read. A missing path is
        // one that cannot be opened.
        QTest::newRow("fifo") << "fifo" << QByteArray() << QString() << r::not_regular;
        QTest::newRow("folder") << "folder" << QByteArray() << QString() << r::not_regular;
        QTest::newRow("missing") << "missing" << QByteArray() << QString() << r::not_openable;
    }

    void load_tells_how_the_file_was_read()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(presets_model::file_read, result);
        // Every row uses the same path, so each kind of entry is created in its place.
        const QString path = storage->path() + QStringLiteral("/x.kzr");
        if (kind == QStringLiteral("file"))
            write_raw(path, bytes);
        else if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(path));
        presets_model::file_read read = presets_model::file_read::whole;
        // The guard is made before the load, so it is in place if opening the FIFO waits. A true
        // from stop() is reported as a blocked read.
        fifo_release_guard guard(path, std::chrono::milliseconds(slow_work_ms));
        const preset loaded = presets_model::load_preset_file(path, &read);
        QVERIFY2(!guard.stop(), "the read blocked");
        QCOMPARE(read, result);
        QCOMPARE(loaded.name, name);
    }

    // A FIFO never holds up the start: whatever is listed in the folder and is
    // not a regular file (the link to the FIFO is listed) is skipped with a
    // warning line.
    void store_skips_what_is_not_a_regular_file()
    {
        QDir().mkpath(folder());
        write_raw(folder() + QStringLiteral("/small.kzr"), written(fixture()));
        const QString fifo = folder() + QStringLiteral("/fifo.kzr");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(::symlink("fifo.kzr", QFile::encodeName(folder() + QStringLiteral("/link.kzr")).constData()), 0);

        // std::cout is redirected here to capture the store's warning line.
        std::ostringstream out;
        std::streambuf* const old_out = std::cout.rdbuf(out.rdbuf());
        fifo_release_guard guard(fifo, std::chrono::milliseconds(slow_work_ms));
        QStringList rows;
        {
            presets_model model;
            rows = row_names(model);
        }
        const bool blocked = guard.stop();
        // std::cout is restored before any check, so a failing QVERIFY, which returns at once,
        // cannot leave it redirected.
        std::cout.rdbuf(old_out);

        QVERIFY2(!blocked, "the start blocked on the FIFO");
        QCOMPARE(rows, QStringList{QStringLiteral("P")});
        // The symlink's own path appears in the warning: the link is judged by what it points to,
        // a FIFO.
        const std::string warning = "Warning: " + folder().toStdString() + "/link.kzr is not a regular file. Skipping.";
        QVERIFY2(out.str().find(warning) != std::string::npos, out.str().c_str());
    }

    // Each row gives the name, the block and replacement counts, and the stream status the bare
    // reader should leave behind.
    void hostile_files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("replacements");
        QTest::addColumn<QDataStream::Status>("status");

        const QByteArray whole = QByteArray::fromHex(fixture_hex);
        QTest::newRow("zero bytes") << QByteArray() << QString() << 0 << 0 << QDataStream::ReadPastEnd;
        // Huge announced counts with too little data end in ReadPastEnd. The name already read is
        // kept, and no blocks or replacements are.
        QTest::newRow("block count 0x7FFFFFFF")
            << bytes_of().text(QStringLiteral("P")).u32(0x7FFFFFFF).u32(2).u32(2).u8(0).u32(1).data
            << QStringLiteral("P") << 0 << 0 << QDataStream::ReadPastEnd;
        QTest::newRow("replacement count 0x7FFFFFFF")
            << bytes_of().text(QStringLiteral("P")).u32(0).u32(0x7FFFFFFF).text("a").text("b").data
            << QStringLiteral("P") << 0 << 0 << QDataStream::ReadPastEnd;
        // Two whole blocks, then a third cut after its variant header, so no block at all
        // survives.
        QTest::newRow("cut in the third block") << bytes_of()
                                                       .text(QStringLiteral("P"))
                                                       .u32(3)
                                                       .u32(2)
                                                       .u32(2)
                                                       .u8(0)
                                                       .u32(1)
                                                       .u32(7)
                                                       .u32(2)
                                                       .u8(0)
                                                       .u32(1)
                                                       .u32(0)
                                                       .u32(10)
                                                       .data
                                                << QStringLiteral("P") << 0 << 0 << QDataStream::ReadPastEnd;
        // The first 36 bytes keep both fixture blocks, and the expected counts show they survive.
        // The announced pair count of 2 is cut inside the pairs, so none survive.
        QTest::newRow("cut in the replacements") << whole.left(36) + bytes_of().u32(2).text("a").data
                                                 << QStringLiteral("P") << 2 << 0 << QDataStream::ReadPastEnd;
        // A type name that is not registered, an image, and a nested preset are all refused as
        // corrupt rather than read as values.
        QTest::newRow("unknown user type") << bytes_of()
                                                  .text(QStringLiteral("P"))
                                                  .u32(1)
                                                  .u32(1)
                                                  .u32(1024)
                                                  .u8(0)
                                                  .type_name("NoSuchType")
                                                  .u32(0)
                                                  .u32(0)
                                                  .data
                                           << QStringLiteral("P") << 0 << 0 << QDataStream::ReadCorruptData;
        QTest::newRow("image in a block")
            << bytes_of().text(QStringLiteral("P")).u32(1).u32(9).u32(QMetaType::QImage).u8(0).u32(0).u32(0).data
            << QStringLiteral("P") << 0 << 0 << QDataStream::ReadCorruptData;
        QTest::newRow("nested preset in a block") << bytes_of()
                                                         .text(QStringLiteral("P"))
                                                         .u32(1)
                                                         .u32(9)
                                                         .u32(1024)
                                                         .u8(0)
                                                         .type_name("presets_model::preset_type")
                                                         .raw(whole)
                                                         .u32(0)
                                                         .data
                                                  << QStringLiteral("P") << 0 << 0 << QDataStream::ReadCorruptData;
        // Kind 0 must hold text, so an int there is corrupt even though it decodes.
        QTest::newRow("text kind holding an int")
            << bytes_of().text(QStringLiteral("P")).u32(1).u32(0).u32(2).u8(0).u32(5).u32(0).data << QStringLiteral("P")
            << 0 << 0 << QDataStream::ReadCorruptData;
        // As a name length, 0x7FFFFFFF is an odd number of bytes, which cannot hold UTF-16
        // characters, so the stream is marked corrupt.
        QTest::newRow("odd string length")
            << bytes_of().u32(0x7FFFFFFF).data << QString() << 0 << 0 << QDataStream::ReadCorruptData;
    }

    void hostile_files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(int, blocks);
        QFETCH(int, replacements);
        QFETCH(QDataStream::Status, status);
        QDataStream::Status read_status;
        const preset value = read(bytes, &read_status);
        QCOMPARE(value.name, name);
        QCOMPARE(value.blocks.size(), blocks);
        QCOMPARE(value.replacements.size(), replacements);
        QCOMPARE(read_status, status);
    }

    void lacks_extension_block_data()
    {
        QTest::addColumn<preset>("value");
        QTest::addColumn<bool>("lacks");
        // A preset with no blocks does not count as lacking the extension block. A text-only
        // preset does, and the fixture, which holds a kind-7 block, does not.
        QTest::newRow("no blocks") << preset{} << false;
        QTest::newRow("text only") << preset{QString(), {block(0, QStringLiteral("a"))}, {}} << true;
        QTest::newRow("with extension") << fixture() << false;
    }

    void lacks_extension_block()
    {
        QFETCH(preset, value);
        QFETCH(bool, lacks);
        QCOMPARE(presets_model::lacks_extension_block(value), lacks);
    }

    void store_adds_replaces_and_ignores()
    {
        presets_model model;
        // The tester checks the model's signals and indexes after every change made below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.add_preset(preset{QStringLiteral("x/y:z"), {block(2, 1)}, {}}));
        // "/" and ":" in the name become "_" in the file name, while the file keeps the true name.
        const QString path = folder() + QStringLiteral("/x_y_z.kzr");
        QCOMPARE(file_name_held(path), QStringLiteral("x/y:z"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // A preset with no blocks, and one without a name, are both refused without inserting a
        // row.
        QVERIFY(!model.add_preset(preset{QStringLiteral("empty"), {}, {}}));
        QVERIFY(!model.add_preset(preset{QString(), {block(2, 1)}, {}}));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.rowCount(), 1);

        // Adding under an existing name replaces that row and its file in place rather than adding
        // a row.
        QVERIFY(model.add_preset(preset{QStringLiteral("x/y:z"), {block(2, 2), block(7, 1)}, {}}));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(presets_model::load_preset_file(path).blocks.size(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("x/y:z"));
        QCOMPARE(model.data(model.index(0, 1), Qt::UserRole).value<preset>().blocks.size(), 2);
        // Column 1 carries data only under Qt::UserRole.
        QVERIFY(!model.data(model.index(0, 1)).isValid());

        presets_model reloaded;
        QCOMPARE(reloaded.rowCount(), 1);
        QCOMPARE(reloaded.data(reloaded.index(0, 0)).toString(), QStringLiteral("x/y:z"));
    }

    void names_with_a_leading_dot_stay_visible_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("leading dot") << QStringLiteral(".hidden") << QStringLiteral("_hidden.kzr");
        // Only the first dot is replaced: "..x" becomes "_.x". In "/.x" the slash becomes "_", so
        // the dot that follows stays.
        QTest::newRow("two leading dots") << QStringLiteral("..x") << QStringLiteral("_.x.kzr");
        QTest::newRow("dot alone") << QStringLiteral(".") << QStringLiteral("_.kzr");
        QTest::newRow("dot inside") << QStringLiteral("a.b") << QStringLiteral("a.b.kzr");
        QTest::newRow("slash then dot") << QStringLiteral("/.x") << QStringLiteral("_.x.kzr");
    }

    void names_with_a_leading_dot_stay_visible()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        {
            presets_model model;
            QVERIFY(model.add_preset(preset{name, {block(2, 1)}, {}}));
            QCOMPARE(file_name_held(folder() + QLatin1Char('/') + file), name);
        }
        {
            presets_model reloaded;
            QVERIFY(reloaded.has_preset(name));
            // Renamed to a dotted name and back: never lost on the way.
            QVERIFY(reloaded.rename_preset(name, QStringLiteral(".renamed")));
            // The rename removes the old file, so a reload cannot show both names.
            QVERIFY(!QFile::exists(folder() + QLatin1Char('/') + file));
        }
        {
            presets_model reloaded;
            QVERIFY(reloaded.has_preset(QStringLiteral(".renamed")));
            QCOMPARE(file_name_held(folder() + QStringLiteral("/_renamed.kzr")), QStringLiteral(".renamed"));
        }
    }

    void nameless_file_shows_its_file_name_and_can_go()
    {
        QDir().mkpath(folder());
        // A zero-byte file loads as a row with an empty preset name, shown under its file's base
        // name.
        write_raw(folder() + QStringLiteral("/X.kzr"), QByteArray());
        presets_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("X"));
        QVERIFY(model.has_preset(QString()));

        // Its file blocks "X", with a reason...
        QVERIFY(!model.add_preset(preset{QStringLiteral("X"), {block(2, 1)}, {}}));
        QVERIFY(model.last_error().contains(QStringLiteral("X.kzr")));
        QVERIFY2(model.last_error().contains(QStringLiteral("is taken by a file without a preset name")),
                 qPrintable(model.last_error()));
        QVERIFY(!model.last_error().contains(QStringLiteral("already holds")));
        // ...until the row is deleted, which takes its file along.
        model.delete_preset(model.data(model.index(0, 1), Qt::UserRole).value<preset>().name);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/X.kzr")));
        QVERIFY(model.add_preset(preset{QStringLiteral("X"), {block(2, 1)}, {}}));
        // A later success clears the earlier error text.
        QVERIFY(model.last_error().isEmpty());
    }

    void rows_remember_their_files()
    {
        QDir().mkpath(folder());
        // The file names differ from the preset names, so delete and rename have to find each
        // row's file by where it was loaded from, not by name.
        write_raw(folder() + QStringLiteral("/other.kzr"), written(preset{QStringLiteral("Q"), {block(2, 1)}, {}}));
        write_raw(folder() + QStringLiteral("/third.kzr"), written(preset{QStringLiteral("R"), {block(2, 1)}, {}}));
        presets_model model;
        model.delete_preset(QStringLiteral("Q"));
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/other.kzr")));

        // Renamed: the file it came from goes, the new one holds it.
        QVERIFY(model.rename_preset(QStringLiteral("R"), QStringLiteral("S")));
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/third.kzr")));
        QCOMPARE(file_name_held(folder() + QStringLiteral("/S.kzr")), QStringLiteral("S"));
        // Only S.kzr is left.
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 1);
    }

    void name_too_long_for_a_file_name_refuses_with_a_reason()
    {
        presets_model model;
        // 252 bytes and the extension: one byte over what a file name holds.
        QVERIFY(!model.add_preset(preset{QString(126, QChar(0x00e9)), {block(2, 1)}, {}}));
        QVERIFY(model.last_error().contains(QStringLiteral("too long")));
        QCOMPARE(model.rowCount(), 0);
        // 251 ASCII bytes plus ".kzr" make 255 bytes, which fits, while 126 two-byte characters
        // make 252 + 4 = 256.
        QVERIFY(model.add_preset(preset{QString(251, QLatin1Char('a')), {block(2, 1)}, {}}));
    }

    void unwritable_file_refuses_with_a_reason()
    {
        // A folder in the place of W.kzr makes both the add and the rename onto "W" fail on write.
        QDir().mkpath(folder() + QStringLiteral("/W.kzr")); // a folder where the file would go
        presets_model model;
        QVERIFY(model.add_preset(preset{QStringLiteral("A"), {block(2, 1)}, {}}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QVERIFY(!model.add_preset(preset{QStringLiteral("W"), {block(2, 1)}, {}}));
        QVERIFY(model.last_error().contains(QStringLiteral("not writable")));
        QVERIFY(!model.rename_preset(QStringLiteral("A"), QStringLiteral("W")));
        QVERIFY(model.last_error().contains(QStringLiteral("not writable")));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.has_preset(QStringLiteral("A")));
        // The failed rename leaves A's row and file untouched.
        QCOMPARE(file_name_held(folder() + QStringLiteral("/A.kzr")), QStringLiteral("A"));
    }

    void default_name_counts_from_the_row_count()
    {
        presets_model model;
        // The default name is "Preset N", where N is the row count plus one: two rows give "Preset
        // 3".
        model.add_preset(preset{QStringLiteral("A"), {block(2, 1)}, {}});
        model.add_preset(preset{QStringLiteral("B"), {block(2, 1)}, {}});
        QCOMPARE(model.default_preset_name(), QStringLiteral("Preset 3"));
        model.add_preset(preset{QStringLiteral("Preset 3"), {block(2, 1)}, {}});
        // Three rows give "Preset 4", so the number follows the count, not the names already used.
        QCOMPARE(model.default_preset_name(), QStringLiteral("Preset 4"));
    }

    void rename_moves_row_and_file()
    {
        presets_model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each preset's search text records the name it was created with, so the test can later
        // see whose recipe a file holds.
        for (const char* name : {"A", "B", "C"})
            model.add_preset(preset{QString::fromLatin1(name), {block(2, 1)}, {replacement(name, "x")}});
        QVERIFY(model.rename_preset(QStringLiteral("A"), QStringLiteral("D")));
        QVERIFY(!QFile::exists(folder() + "/A.kzr"));
        QCOMPARE(file_name_held(folder() + "/D.kzr"), QStringLiteral("D"));
        // Row 2 shows the rows kept in name order: B, C, D.
        QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("D"));

        // Onto an existing name (the window asked first): B takes D's recipe.
        QVERIFY(model.rename_preset(QStringLiteral("D"), QStringLiteral("B")));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("B"));
        // "A" is the search text of the recipe first made as A and then renamed to D.
        QCOMPARE(presets_model::load_preset_file(folder() + "/B.kzr").replacements.first().first, QStringLiteral("A"));
        QVERIFY(!QFile::exists(folder() + "/D.kzr"));
    }

    void names_sharing_a_file_never_overwrite_each_other()
    {
        presets_model model;
        // "a/b" and "a_b" both map to a_b.kzr. The first keeps the file, and the refusal names its
        // holder.
        QVERIFY(model.add_preset(preset{QStringLiteral("a/b"), {block(2, 1)}, {}}));
        QVERIFY(!model.add_preset(preset{QStringLiteral("a_b"), {block(2, 2)}, {}}));
        QVERIFY(model.last_error().contains(QStringLiteral("a/b")));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(file_name_held(folder() + "/a_b.kzr"), QStringLiteral("a/b"));

        model.add_preset(preset{QStringLiteral("c"), {block(2, 3)}, {}});
        // A rename onto the shared file is refused too, and it leaves both c.kzr and the holder's
        // file as they were.
        QVERIFY(!model.rename_preset(QStringLiteral("c"), QStringLiteral("a_b")));
        QCOMPARE(file_name_held(folder() + "/a_b.kzr"), QStringLiteral("a/b"));
        QVERIFY(QFile::exists(folder() + "/c.kzr"));

        // Renaming onto the name that shares its own file keeps the one file.
        QVERIFY(model.rename_preset(QStringLiteral("a/b"), QStringLiteral("a_b")));
        QCOMPARE(file_name_held(folder() + "/a_b.kzr"), QStringLiteral("a_b"));
        // The two files left are a_b.kzr and c.kzr.
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 2);
    }

    void delete_never_removes_another_presets_file()
    {
        presets_model model;
        model.add_preset(preset{QStringLiteral("a/b"), {block(2, 1)}, {}});
        // A file named otherwise that holds "a_b" loads as a row of that name.
        QFile::copy(folder() + "/a_b.kzr", folder() + "/other.kzr");
        {
            // QSaveFile replaces the copied file's content with a preset named "a_b".
            QSaveFile file(folder() + "/other.kzr");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream stream(&file);
            stream.setVersion(17);
            stream << preset{QStringLiteral("a_b"), {block(2, 2)}, {}};
            QVERIFY(file.commit());
        }
        presets_model reloaded;
        QVERIFY(reloaded.has_preset(QStringLiteral("a_b")));
        // Deleting "a_b" removes other.kzr, the file that row came from, and leaves a_b.kzr, which
        // holds "a/b".
        reloaded.delete_preset(QStringLiteral("a_b"));
        QVERIFY(!reloaded.has_preset(QStringLiteral("a_b")));
        QCOMPARE(file_name_held(folder() + "/a_b.kzr"), QStringLiteral("a/b"));

        // Deleting an unknown name only logs this warning and leaves the rows as they are.
        QTest::ignoreMessage(QtWarningMsg, "Trying to remove preset with unknown key \"Z\"");
        reloaded.delete_preset(QStringLiteral("Z"));
        QCOMPARE(reloaded.rowCount(), 1);
    }

    void folder_listing()
    {
        // Numeric collation needs a real locale; the C locale compares code units.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QDir().mkpath(folder() + "/sub");
        for (const char* name : {"Preset 10.kzr", "Preset 2.kzr", ".hidden.kzr"}) {
            QFile file(folder() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The subfolder and the hidden file are left out, and "Preset 2" sorts before "Preset 10".
        const QFileInfoList files = presets_model::list_preset_files(folder(), true);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].fileName(), QStringLiteral("Preset 2.kzr"));
        QCOMPARE(files[1].fileName(), QStringLiteral("Preset 10.kzr"));
    }

    void unreadable_files_load_as_what_they_hold()
    {
        QDir().mkpath(folder());
        QFile zero(folder() + "/zero.kzr");
        QVERIFY(zero.open(QIODevice::WriteOnly));
        zero.close();
        QFile hostile(folder() + "/hostile.kzr");
        QVERIFY(hostile.open(QIODevice::WriteOnly));
        // As many blocks as a preset may hold are announced, and none follow.
        hostile.write(bytes_of().text(QStringLiteral("H")).u32(quint32(presets_model::max_blocks)).data);
        hostile.close();
        presets_model model;
        // Both files become rows: the empty one under an empty name, and the other as "H".
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.has_preset(QString()));
        QVERIFY(model.has_preset(QStringLiteral("H")));
    }

    void migration_moves_the_old_store_once()
    {
        const preset holiday{QStringLiteral("Holiday"),
                             {block(0, QStringLiteral("IMG")),
                              block(1, QVariant::fromValue(counter(QStringLiteral("001"), 1))), block(7, 3)},
                             {replacement(QStringLiteral(" "), QStringLiteral("_"))}};
        {
            QSettings settings;
            settings.beginGroup(QStringLiteral("presets"));
            // Old entries are stored under the "presets" group, keyed by name, each holding a
            // preset variant.
            settings.setValue(QStringLiteral("Holiday"), QVariant::fromValue(holiday));
            settings.setValue(QStringLiteral("a/b"),
                              QVariant::fromValue(preset{QStringLiteral("a/b"), {block(2, 1)}, {}}));
            settings.setValue(QStringLiteral("a_b"),
                              QVariant::fromValue(preset{QStringLiteral("a_b"), {block(2, 2)}, {}}));
            // An empty entry is neither migrated nor kept, as the remaining keys below show.
            settings.setValue(QStringLiteral("broken"), QVariant());
            settings.setValue(QStringLiteral("dotted"),
                              QVariant::fromValue(preset{QStringLiteral(".dotted"), {block(2, 1)}, {}}));
            settings.setValue(
                QStringLiteral("huge"),
                QVariant::fromValue(preset{QStringLiteral("huge"), many_blocks(presets_model::max_blocks + 1), {}}));
            settings.endGroup();
        }
        // The store keeps the preset in the older stream encoding QSettings uses.
        QVERIFY(presets_model::migration_needed());

        presets_model model;
        // The migrated file must hold the same preset as the old entry.
        QVERIFY(same_preset(presets_model::load_preset_file(folder() + "/Holiday.kzr"), holiday));
        QVERIFY(model.has_preset(QStringLiteral("Holiday")));
        QVERIFY(model.has_preset(QStringLiteral("a/b")));
        // "a_b" collides with "a/b" on a_b.kzr and is not migrated. "huge" is over the block limit
        // and is not migrated either.
        QVERIFY(!model.has_preset(QStringLiteral("a_b")));
        // The file name follows the preset's own name, ".dotted", not the settings key "dotted".
        QCOMPARE(file_name_held(folder() + "/_dotted.kzr"), QStringLiteral(".dotted"));
        QVERIFY(model.has_preset(QStringLiteral(".dotted")));
        QVERIFY(!model.has_preset(QStringLiteral("huge")));

        QSettings settings;
        // The flag records that migration ran, so later starts skip it even though some entries
        // stay behind.
        QVERIFY(settings.value(QStringLiteral("presets_migrated")).toBool());
        settings.beginGroup(QStringLiteral("presets"));
        // The colliding one and the one no file may hold stay.
        QCOMPARE(settings.allKeys(), (QStringList{QStringLiteral("a_b"), QStringLiteral("huge")}));
        settings.endGroup();
        QVERIFY(!presets_model::migration_needed());
    }

    void migrated_store_is_never_migrated_again()
    {
        {
            QSettings settings;
            // With the flag already set, the old entries are ignored and no file is written.
            settings.setValue(QStringLiteral("presets_migrated"), true);
            settings.setValue(QStringLiteral("presets/X"),
                              QVariant::fromValue(preset{QStringLiteral("X"), {block(2, 1)}, {}}));
        }
        presets_model model;
        QVERIFY(!model.has_preset(QStringLiteral("X")));
        QVERIFY(!QFile::exists(folder() + "/X.kzr"));
    }

    // Runs last: the flag stays set for the rest of the process.
    void unusable_storage_is_fatal()
    {
        QStringList boxes;
        // The reporter is replaced so the fatal message is captured instead of shown.
        presets_model::fatal_error_reporter = [&boxes](const QString& title, const QString& text) {
            boxes << title << text;
        };
        // An empty storage location makes the store unusable.
        presets_model::storage_location = [] { return QString(); };
        QVERIFY(!presets_model::preset_storage_unusable());
        {
            QSettings settings;
            settings.setValue(QStringLiteral("presets/X"),
                              QVariant::fromValue(preset{QStringLiteral("X"), {block(2, 1)}, {}}));
        }
        presets_model model;
        // One report made of a title and a text, the two entries captured per call.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0], QStringLiteral("Fatal Error!"));
        QVERIFY(boxes[1].startsWith(QStringLiteral("Could not find preset storage location.\n")));
        QVERIFY(presets_model::preset_storage_unusable());
        QCOMPARE(model.rowCount(), 0);
        // Nothing is written anywhere and the old store is left for a later start.
        QVERIFY(model.add_preset(preset{QStringLiteral("Y"), {block(2, 1)}, {}}));
        QVERIFY(presets_model::preset_file_path(QStringLiteral("Y")).isEmpty());
        QVERIFY(QSettings().contains(QStringLiteral("presets/X")));
        // The later add raises no second report.
        QCOMPARE(boxes.size(), 2);
        // storage_location is reset by cleanup, but the reporter must be reset here.
        presets_model::fatal_error_reporter = nullptr;
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_presets)
#include "tst_presets.moc"
