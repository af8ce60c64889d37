// Assertion, exception, timer, splitting, option registry, build
// revisions, the misc utilities and the data packet.

// Local
#include "ost/core/array.h"
#include "ost/core/assertion.h"
#include "ost/core/build_revision.h"
#include "ost/core/exception.h"
#include "ost/core/misc.h"
#include "ost/core/option_registry.h"
#include "ost/core/packet.h"
#include "ost/core/qstring_stream.h"
#include "ost/core/split.h"
#include "ost/core/timer.h"

// Qt
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <cstdlib>
#include <iostream>
#include <sstream>

// POSIX
#include <unistd.h>

namespace
{
// Captures what a block writes to std::cout or std::cerr.
class stream_capture
{
public:
    // Swaps the stream's buffer for its own and keeps the old one. buffer is declared before
    // previous, so it is fully built before its rdbuf is installed.
    explicit stream_capture(std::ostream& stream) : stream(stream), previous(stream.rdbuf(buffer.rdbuf())) {}
    // Puts the old buffer back. This runs in the destructor body, before buffer itself is
    // destroyed, so the stream never points at a dead buffer.
    ~stream_capture() { stream.rdbuf(previous); }
    std::string text() const { return buffer.str(); }

private:
    std::ostream& stream;
    std::ostringstream buffer;
    std::streambuf* previous;
};

// Upper-case hex with one space between bytes, the form used in the packet tables below.
QByteArray hex(const std::string& bytes)
{
    return QByteArray(bytes.data(), int(bytes.size())).toHex(' ').toUpper();
}

// Drops the spaces, then reads hex pairs; it is the inverse of hex() for the packet rows.
std::string from_hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
}

class tst_core_utilities : public QObject
{
    Q_OBJECT

private slots:
    void assertion_passes_and_throws_its_text();
    void exception_reports_on_stderr();

    void timer_named_without_laps();
    void timer_named_with_bytes_reports_throughput();
    void timer_unnamed_with_laps_and_bytes();
    void timer_silent_when_print_cleared();

    void split_to_vector_cuts_data();
    void split_to_vector_cuts();
    void split_calls_per_piece();
    void split_never_frees_the_callers_text();
    void array_owns_and_moves();

    void option_registry_values();
    void build_revisions();
    void qstring_stream_writes_utf8();

    void utf_conversions();
    void decode_utf8_rejects_data();
    void decode_utf8_rejects();
    void utf16_surrogates();
    void murmur_hash_data();
    void murmur_hash();
    void string_printf_never_overruns();
    void time_string_formats_64_bit_times();
    void parse_date_layouts_data();
    void parse_date_layouts();
    void parse_date_after_2038();
    void parse_date_bad_fields();
    void list_directory_entries();
    void current_directory_matches_qt();
    void unique_ids_are_consecutive();
    void pointer_vector_builders();
    void sleep_below_one_second_returns();

    void packet_to_bytes_data();
    void packet_to_bytes();
    void packet_from_bytes_data();
    void packet_from_bytes();
    void packet_truncated_input_stays_inside();
    void packet_texts();
};

void tst_core_utilities::assertion_passes_and_throws_its_text()
{
    // A true condition returns quietly.
    ost::assertion(true, "src/f", 12, "void g()", "x>0");
    try {
        // A false condition throws a std::string, not an exception class. The text holds the
        // quoted expression, then file:line, then the function, and ends in a newline.
        ost::assertion(false, "src/f", 12, "void g()", "x>0");
        QFAIL("no throw");
    } catch (const std::string& text) {
        QCOMPARE(QString::fromStdString(text), QStringLiteral("assert \"x>0\" failed at src/f:12 in void g()\n"));
    }
}

void tst_core_utilities::exception_reports_on_stderr()
{
    // Constructing ost::exception also writes its text plus a newline to std::cerr, while what()
    // returns the text without the newline.
    stream_capture error_output(std::cerr);
    try {
        throw ost::exception("ERROR: unsupported image conversion.");
    } catch (const std::exception& caught) {
        QCOMPARE(QString(caught.what()), QStringLiteral("ERROR: unsupported image conversion."));
    }
    QCOMPARE(error_output.text(), std::string("ERROR: unsupported image conversion.\n"));
}

void tst_core_utilities::timer_named_without_laps()
{
    stream_capture output(std::cout);
    {
        // A named timer with printing on and zero bytes writes one line when destroyed: the
        // seconds, a tab, the arrow and the name, with no rate.
        ost::timer timer("load", true, 0);
    }
    const QString text = QString::fromStdString(output.text());
    QVERIFY2(QRegularExpression("^[0-9.e-]+ \\t<- load\\n$").match(text).hasMatch(), qPrintable(text));
}

void tst_core_utilities::timer_named_with_bytes_reports_throughput()
{
    stream_capture output(std::cout);
    {
        ost::timer timer("pack", true, std::uint64_t(1) << 30);
        // Moving start back by 2e9 makes the elapsed time two seconds, so start counts
        // nanoseconds. 1 GiB over 2 s is about 0.54e9 bytes per second, hence the 0.x GB/s the
        // pattern expects.
        timer.start -= 2000000000; // two seconds ago
    }
    const QString text = QString::fromStdString(output.text());
    QVERIFY2(QRegularExpression("^2(\\.\\d*)? \\t<- pack \\t0\\.\\d+ GB/s\\n$").match(text).hasMatch(),
             qPrintable(text));
}

void tst_core_utilities::timer_unnamed_with_laps_and_bytes()
{
    stream_capture output(std::cout);
    {
        // With an empty name the timer prints a "timer time:" header, one indented line per lap,
        // and a closing "to end" line.
        ost::timer timer("", true, 1 << 30);
        timer.lap("init", 0);
        // Lap labels start with their index; an empty name leaves just the index, as in "1".
        timer.lap("", 1000);
        // A lap that took no whole microsecond prints no throughput.
        timer.laps.back().time = timer.laps.front().time;
        QCOMPARE(timer.laps.size(), std::size_t(2));
        QCOMPARE(timer.laps[0].label, std::string("0 init"));
        QCOMPARE(timer.laps[1].label, std::string("1"));
    }
    const QStringList lines = QString::fromStdString(output.text()).split('\n');
    QCOMPARE(lines.size(), 5); // three lines, " to end", and the empty rest
    QVERIFY2(QRegularExpression("^timer time: [0-9.e-]+$").match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY2(QRegularExpression("^  [0-9.e-]+ \\t<- 0 init$").match(lines[1]).hasMatch(), qPrintable(lines[1]));
    // The zero-duration lap prints 0 and no rate, although 1000 bytes were given.
    QCOMPARE(lines[2], QStringLiteral("  0 \t<- 1"));
    QVERIFY2(QRegularExpression("^  [0-9.e-]+ to end$").match(lines[3]).hasMatch(), qPrintable(lines[3]));
    QCOMPARE(lines[4], QString());
}

void tst_core_utilities::timer_silent_when_print_cleared()
{
    stream_capture output(std::cout);
    {
        ost::timer timer("quiet");
        // Clearing print after construction silences both the laps and the final line.
        timer.print = false;
        timer.lap("step", 10);
        QVERIFY(timer.elapsed_seconds() >= 0.0);
    }
    QCOMPARE(output.text(), std::string());
}

void tst_core_utilities::split_to_vector_cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max_cuts");
    QTest::addColumn<QStringList>("pieces");
    // Empty text still yields one empty piece.
    QTest::newRow("empty") << "" << 0 << QStringList{""};
    QTest::newRow("no delimiter") << "abc" << 0 << QStringList{"abc"};
    QTest::newRow("plain") << "a,b,c" << 0 << QStringList{"a", "b", "c"};
    QTest::newRow("doubled") << "a,,b" << 0 << QStringList{"a", "", "b"};
    // A leading or trailing delimiter yields an empty piece at that end.
    QTest::newRow("leading and trailing") << ",a," << 0 << QStringList{"", "a", ""};
    QTest::newRow("only delimiter") << "," << 0 << QStringList{"", ""};
    // max_cuts bounds the number of cuts. After one cut the rest, delimiters included, stays whole
    // in the last piece.
    QTest::newRow("one cut") << "a,b,c" << 1 << QStringList{"a", "b,c"};
    QTest::newRow("two cuts") << "a,b,c,d" << 2 << QStringList{"a", "b", "c,d"};
    // Any negative max_cuts behaves like 0, with no limit on cuts.
    QTest::newRow("negative is unlimited") << "a,b,c" << -3 << QStringList{"a", "b", "c"};
}

void tst_core_utilities::split_to_vector_cuts()
{
    QFETCH(QString, text);
    QFETCH(int, max_cuts);
    QFETCH(QStringList, pieces);
    QStringList result;
    for (const std::string& piece : ost::split_to_vector(text.toStdString(), ',', max_cuts))
        result << QString::fromStdString(piece);
    QCOMPARE(result, pieces);
}

void tst_core_utilities::split_calls_per_piece()
{
    QStringList pieces;
    const std::string text = "x;;y;";
    ost::split(
        text, ';',
        [&](ost::array<char>& piece) {
            // Pieces point into the caller's text and are marked as not owned.
            QVERIFY(!piece.owned);
            // data may equal the end of text: the empty piece after the trailing ';' starts there.
            QVERIFY(piece.data >= text.data() && piece.data <= text.data() + text.size());
            pieces << QString::fromLatin1(piece.data, int(piece.size));
        },
        0);
    QCOMPARE(pieces, (QStringList{"x", "", "y", ""}));

    int calls = 0;
    // Unlike split_to_vector, which gives one empty piece, split makes no call at all for an empty
    // text.
    ost::split(
        std::string(), ';', [&](ost::array<char>&) { ++calls; }, 0);
    QCOMPARE(calls, 0);

    // An empty std::function is still invoked for the piece of "a" and throws bad_function_call.
    QVERIFY_EXCEPTION_THROWN(ost::split("a", ';', std::function<void(ost::array<char>&)>(), 0), std::bad_function_call);
}

void tst_core_utilities::split_never_frees_the_callers_text()
{
    const std::string text = "first,second";
    // Marking a piece of the caller's text as owned must not free it.
    ost::split(
        text, ',', [](ost::array<char>& piece) { piece.owned = true; }, 0);
    QCOMPARE(text, std::string("first,second"));

    // A piece function may hand over a buffer of its own.
    int handed_over = 0;
    ost::split(
        text, ',',
        [&](ost::array<char>& piece) {
            // A fresh buffer replaces the piece's pointer with owned set. The caller's text is
            // left unchanged either way.
            char* copy = new char[piece.size + 1];
            piece.data = copy;
            piece.owned = true;
            ++handed_over;
        },
        0);
    // One call per piece: one comma gives two pieces.
    QCOMPARE(handed_over, 2);
}

void tst_core_utilities::array_owns_and_moves()
{
    ost::array<char> empty;
    QVERIFY(empty.data == nullptr);
    QCOMPARE(empty.size, std::uint64_t(0));
    QVERIFY(empty.empty());

    // An owning array of 16 bytes. Moving it leaves the source null and not owned, so exactly one
    // array holds the buffer.
    ost::array<char> owned(new char[16], 16, true);
    ost::array<char> moved(std::move(owned));
    QVERIFY(owned.data == nullptr && !owned.owned);
    QVERIFY(moved.owned);
    QCOMPARE(moved.size, std::uint64_t(16));
    ost::array<char> assigned;
    assigned = std::move(moved);
    QCOMPARE(assigned.size, std::uint64_t(16));
    // The byte count is 64 bits wide, whatever the platform's int size.
    static_assert(sizeof(ost::array<char>().size) == 8, "64-bit byte count");
}

void tst_core_utilities::option_registry_values()
{
    // value returns the given default for an option that was never set.
    QCOMPARE(ost::option_registry::value("unset_option", 7), 7);
    ost::option_registry::set_value("custom_core_count", 3);
    QCOMPARE(ost::option_registry::value("custom_core_count", 8), 3);
    ost::option_registry::remove_value("custom_core_count");
    // After remove_value the default comes back, which is what core_count_option in the band tests
    // relies on.
    QCOMPARE(ost::option_registry::value("custom_core_count", 8), 8);
}

void tst_core_utilities::build_revisions()
{
    QCOMPARE(ost::build_revision(), std::string("aafe023"));
    const std::map<std::string, std::string> table = ost::component_revisions();
    // Three components. The application's entry equals build_revision(), and the text lists them
    // in name order, one line each, tab-separated.
    QCOMPARE(table.size(), std::size_t(3));
    QCOMPARE(table.at("application"), ost::build_revision());
    QCOMPARE(ost::component_revisions_text(),
             std::string("Component: application\tVersion: aafe023\n"
                         "Component: ost_infrastructure\tVersion: f28dc36\n"
                         "Component: ost_toolkit\tVersion: 1de70b0\n"));
}

void tst_core_utilities::qstring_stream_writes_utf8()
{
    std::ostringstream out;
    // A QString written to a std::ostream comes out as UTF-8 bytes, and a following char is
    // appended as is.
    out << QString::fromUtf8("Grüße €") << '!';
    QCOMPARE(out.str(),
             std::string("Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC!"));
}

void tst_core_utilities::utf_conversions()
{
    // Code points above 0xFFFF become a surrogate pair followed by a zero terminator.
    ost::utf16_units units = ost::encode_utf16(0x10000);
    QCOMPARE(units.units[0], std::uint16_t(0xD800));
    QCOMPARE(units.units[1], std::uint16_t(0xDC00));
    QCOMPARE(units.terminator, std::uint16_t(0));
    units = ost::encode_utf16(0x10FFFF);
    QCOMPARE(units.units[0], std::uint16_t(0xDBFF));
    QCOMPARE(units.units[1], std::uint16_t(0xDFFF));
    // A surrogate code point itself, or a value past 0x10FFFF, gives zero units rather than an
    // invalid encoding.
    units = ost::encode_utf16(0xD800);
    QCOMPARE(units.units[0], std::uint16_t(0));
    QCOMPARE(units.units[1], std::uint16_t(0));
    // 0xE000 lies just past the surrogate range, so it goes out as a single unit.
    units = ost::encode_utf16(0xE000);
    QCOMPARE(units.units[0], std::uint16_t(0xE000));
    units = ost::encode_utf16(0x110000);
    QCOMPARE(units.units[0], std::uint16_t(0));

    QCOMPARE(ost::encode_utf8(0x41), std::uint32_t(0x41));
    // The UTF-8 bytes are packed first byte lowest into a uint32: C3 A9 reads as 0xA9C3.
    QCOMPARE(ost::encode_utf8(0xE9), std::uint32_t(0xA9C3));
    QCOMPARE(ost::encode_utf8(0x20AC), std::uint32_t(0xAC82E2));
    QCOMPARE(ost::encode_utf8(0x1F600), std::uint32_t(0x80989FF0));
    // Values past 0x10FFFF encode to zero.
    QCOMPARE(ost::encode_utf8(0x110000), std::uint32_t(0));
    QCOMPARE(ost::encode_utf8(0), std::uint32_t(0));

    const unsigned char bytes[] = {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
    const unsigned char* cursor = bytes;
    // The cursor advances past the bytes read. The second argument is the number of bytes left:
    // 10, then 9, 7 and 4 after sequences of 1, 2 and 3 bytes.
    QCOMPARE(ost::decode_utf8(cursor, 10), std::uint32_t(0x41));
    QCOMPARE(ost::decode_utf8(cursor, 9), std::uint32_t(0xE9));
    QCOMPARE(ost::decode_utf8(cursor, 7), std::uint32_t(0x20AC));
    QCOMPARE(ost::decode_utf8(cursor, 4), std::uint32_t(0x1F600));
    QCOMPARE(cursor, bytes + 10);
}

void tst_core_utilities::decode_utf8_rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("remaining");
    // A four-byte lead with only three bytes left is refused, not read past the end.
    QTest::newRow("4 bytes, 3 remaining") << QByteArray("\xF0\x9F\x98\x80") << 3;
    QTest::newRow("lone continuation") << QByteArray("\x80") << 1;
    QTest::newRow("lead F8") << QByteArray("\xF8\x80\x80\x80\x80") << 5;
    QTest::newRow("bad continuation") << QByteArray("\xC3\x41") << 2;
    QTest::newRow("nothing left") << QByteArray("A") << 0;
}

void tst_core_utilities::decode_utf8_rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, remaining);
    const unsigned char* start = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* cursor = start;
    // Every reject returns 0 and leaves the cursor where it was.
    QCOMPARE(ost::decode_utf8(cursor, std::size_t(remaining)), std::uint32_t(0));
    QCOMPARE(cursor, start);
}

void tst_core_utilities::utf16_surrogates()
{
    // In order: 'a', a lone low surrogate, a full pair, then a high surrogate followed by 'b'.
    wchar_t text[] = {L'a', wchar_t(0xDC00), wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD83D), L'b'};
    wchar_t* ptr = text;
    QCOMPARE(ost::utf16_to_unicode_character(ptr, 6), std::uint32_t('a'));
    QCOMPARE(ost::utf16_to_unicode_character(ptr, 5), std::uint32_t(0xDC00)); // lone low surrogate
    // The pair is combined into one code point and the pointer moves two units; after 1 + 1 + 2 it
    // sits at text + 4.
    QCOMPARE(ost::utf16_to_unicode_character(ptr, 4), std::uint32_t(0x1F600));
    QCOMPARE(ptr, text + 4);
    // A high surrogate with only one unit left returns 0 and does not move the pointer.
    QCOMPARE(ost::utf16_to_unicode_character(ptr, 1), std::uint32_t(0)); // high surrogate at the end
    QCOMPARE(ptr, text + 4);
    try {
        // With two units left but 'b' after the high surrogate, the check on the low half fails
        // and the assertion's text is thrown.
        ost::utf16_to_unicode_character(ptr, 2);
        QFAIL("no throw");
    } catch (const std::string& message) {
        QVERIFY(message.find("assert \"0xDC00<=ptr[1]&&ptr[1]<=0xDFFF\" failed at ") == 0);
        QVERIFY(message.find(" in uint32_t ost::utf16_to_unicode_character(wchar_t*&, size_t)\n") != std::string::npos);
    }
}

void tst_core_utilities::murmur_hash_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<uint>("seed");
    QTest::addColumn<uint>("hash");
    // Published MurmurHash3_x86_32 reference values.
    QTest::newRow("empty, seed 0") << QByteArray() << 0u << 0u;
    QTest::newRow("empty, seed 1") << QByteArray() << 1u << 0x514E28B7u;
    QTest::newRow("empty, seed ffffffff") << QByteArray() << 0xFFFFFFFFu << 0x81F16F39u;
    QTest::newRow("four zero bytes") << QByteArray(4, '\0') << 0u << 0x2362F9DEu;
    QTest::newRow("three bytes") << QByteArray("\x21\x43\x65") << 0u << 0x7E4A8634u;
    QTest::newRow("Hello, world!") << QByteArray("Hello, world!") << 1234u << 0xFAF6CDB3u;
    QTest::newRow("quick brown fox") << QByteArray("The quick brown fox jumps over the lazy dog") << 0x9747b28cu
                                     << 0x2FA826CDu;
}

void tst_core_utilities::murmur_hash()
{
    QFETCH(QByteArray, key);
    QFETCH(uint, seed);
    QFETCH(uint, hash);
    // Hashes the raw bytes with the row's seed and compares against the table value.
    QCOMPARE(ost::murmur_hash3_x86_32(key.constData(), std::size_t(key.size()), seed), std::uint32_t(hash));
}

void tst_core_utilities::string_printf_never_overruns()
{
    // The first argument is only a starting capacity. The result is the whole formatted text even
    // when it is longer, and 0 works too.
    QCOMPARE(ost::string_printf(32, "%d-%s", 42, "x"), std::string("42-x"));
    const std::string long_text(500, 'z');
    // Capacity far below the text: the whole text, no overrun.
    QCOMPARE(ost::string_printf(4, "<%s>", long_text.c_str()), "<" + long_text + ">");
    QCOMPARE(ost::string_printf(0, "%s", "abc"), std::string("abc"));
    QCOMPARE(ost::string_printf(10, "%s", ""), std::string());
}

void tst_core_utilities::time_string_formats_64_bit_times()
{
    // Setting TZ and calling tzset makes local time equal to UTC for the formatting below.
    qputenv("TZ", "UTC");
    tzset();
    // 86400 s is exactly one day after the epoch, at midnight.
    QCOMPARE(ost::time_string(86400, "%Y-%m-%d %H:%M:%S"), std::string("1970-01-02 00:00:00"));
    // Past 2038: no wrap-around.
    QCOMPARE(ost::time_string(std::int64_t(4102444800), "%Y-%m-%d"), std::string("2100-01-01"));
    // "%Y" always gives four digits, whatever the year.
    QCOMPARE(ost::time_string(0, "%Y").size(), std::size_t(4));
    // Longer than the 100-byte buffer: empty, never cut.
    QCOMPARE(ost::time_string(86400, std::string(120, 'x')), std::string());
}

void tst_core_utilities::parse_date_layouts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // local date, 01:00
    QTest::newRow("DD.MM.YYYY") << "24.12.2019"
                                << "2019-12-24";
    QTest::newRow("YYYY-MM-DD") << "2019-12-24"
                                << "2019-12-24";
    QTest::newRow("MM/DD/YYYY") << "12/24/2019"
                                << "2019-12-24";
    QTest::newRow("YY-MM-DD") << "19-12-24"
                              << "2019-12-24";
    // Two-digit years below 70 are read in the 2000s.
    QTest::newRow("DD.MM.YY 69") << "24.12.69"
                                 << "2069-12-24";
    // Two-digit years of 70 or more are read in the 1900s.
    QTest::newRow("DD.MM.YY 70") << "24.12.70"
                                 << "1970-12-24";
    QTest::newRow("MM/DD/YY") << "12/24/19"
                              << "2019-12-24";
    // When the second character of the month field is not a digit, only the leading digit is read.
    QTest::newRow("month 1x reads 1") << "2019-1x-24"
                                      << "2019-01-24";
    // Eight characters match no known layout, yet a time still comes back. This row pins down
    // which time that is.
    QTest::newRow("unknown length 8") << "20191224"
                                      << "1999-11-30";
}

void tst_core_utilities::parse_date_layouts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Under this zone, each row's result shows 01:00 local time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const std::int64_t seconds = ost::parse_date(text.toStdString());
    QCOMPARE(ost::time_string(seconds, "%Y-%m-%d %H:%M"), (expected + " 01:00").toStdString());
}

void tst_core_utilities::parse_date_after_2038()
{
    qputenv("TZ", "UTC");
    tzset();
    // In UTC the result is the day's midnight plus 3600 s, that is 01:00. The 64-bit value does
    // not wrap past 2038.
    QCOMPARE(ost::parse_date("2100-01-01"), std::int64_t(4102444800 + 3600));
    QCOMPARE(ost::parse_date("01.01.1970"), std::int64_t(3600));
}

void tst_core_utilities::parse_date_bad_fields()
{
    // A non-numeric day or month field throws invalid_argument.
    QVERIFY_EXCEPTION_THROWN(ost::parse_date("--.12.2019"), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(ost::parse_date("2019-12---"), std::invalid_argument);
    // Unknown layouts still give a time, never a failure.
    ost::parse_date("");
    ost::parse_date("xxxxxxxxxx");
}

void tst_core_utilities::list_directory_entries()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("sub"));
    QFile file(folder.filePath("photo.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A file name holding a backslash keeps it: "\\" is no separator here.
    QFile odd(folder.filePath("a\\b.jpg"));
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.close();
    // A link to a missing target is still listed, but not as a directory.
    QVERIFY(QFile::link(folder.filePath("missing"), folder.filePath("dangling")));

    const std::string path = folder.path().toStdString();
    std::vector<ost::directory_entry> entries;
    {
        stream_capture error_output(std::cerr); // perror writes to fd 2, not std::cerr
        // A trailing slash on the path still gives paths joined with a single slash, as the checks
        // below show.
        entries = ost::list_directory(path + "/");
    }
    std::map<std::string, ost::directory_entry> by_name;
    for (const ost::directory_entry& entry : entries)
        by_name[entry.name] = entry;
    // Exactly the four created names, with no "." or ".." entries.
    QCOMPARE(by_name.size(), std::size_t(4));
    QVERIFY(by_name.at("sub").is_directory);
    QCOMPARE(by_name.at("sub").path, path + "/sub");
    QVERIFY(!by_name.at("photo.jpg").is_directory);
    QCOMPARE(by_name.at("a\\b.jpg").path, path + "/a\\b.jpg");
    QVERIFY(!by_name.at("dangling").is_directory);

    // A missing folder and an empty path both give an empty list rather than throwing.
    QVERIFY(ost::list_directory(path + "/does-not-exist").empty());
    QVERIFY(ost::list_directory("").empty());
}

void tst_core_utilities::current_directory_matches_qt()
{
    // ost::current_directory and Qt agree on the working directory.
    QCOMPARE(QString::fromStdString(ost::current_directory()), QDir::currentPath());
}

void tst_core_utilities::unique_ids_are_consecutive()
{
    ost::unique_id first;
    ost::unique_id second;
    // Each new unique_id takes the next number.
    QCOMPARE(second.id, first.id + 1);
    // Comparing with an integer compares against the id.
    QVERIFY(first == first.id);
    QVERIFY(!(first == second.id));
}

void tst_core_utilities::pointer_vector_builders()
{
    int a = 1, b = 2, c = 3;
    ost::pointer_vector<int> list = ost::make_pointer_vector(&a);
    // Passing an existing list appends the new pointer to it, so the pointers keep insertion
    // order.
    list = ost::make_pointer_vector(&b, std::move(list));
    list = ost::make_pointer_vector(&c, std::move(list));
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(list[0], &a);
    QCOMPARE(list[2], &c);
}

void tst_core_utilities::sleep_below_one_second_returns()
{
    // Only the whole seconds count; a 1 s sleep would show as a slow test.
    QElapsedTimer clock;
    clock.start();
    // Only whole seconds count, so 0.9 s does not sleep at all; zero and negative values return at
    // once.
    ost::sleep(0.9);
    ost::sleep(0);
    ost::sleep(-5);
    QVERIFY(clock.elapsed() < 900);
}

void tst_core_utilities::packet_to_bytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("single_values");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two int32") << 0 << false << QByteArray("15 02 01 00 00 00 02 00 00 00");
    // The same two values give different bytes with single_values set. Both forms read back to the
    // same packet, as packet_to_bytes checks.
    QTest::newRow("two int32 single") << 0 << true << QByteArray("05 01 00 00 00 05 02 00 00 00");
    QTest::newRow("one int32") << 1 << false << QByteArray("05 07 00 00 00");
    QTest::newRow("string ab") << 2 << false << QByteArray("0C 02 00 00 00 61 62");
    QTest::newRow("mixed order") << 3 << false << QByteArray("01 FF 0A 00 00 00 00 00 00 F0 3F 0C 01 00 00 00 7A");
    QTest::newRow("empty") << 4 << false << QByteArray();
}

namespace
{
// Builds the packet for a row's kind number; any other number gives an empty packet.
ost::packet packet_of_kind(int kind)
{
    ost::packet data;
    switch (kind) {
    case 0:
        data.int32s = {1, 2};
        break;
    case 1:
        data.int32s = {7};
        break;
    case 2:
        data.strings = {"ab"};
        break;
    case 3:
        data.strings = {"z"};
        data.doubles = {1.0};
        data.int8s = {-1};
        break;
    default:
        break;
    }
    return data;
}
}

void tst_core_utilities::packet_to_bytes()
{
    QFETCH(int, kind);
    QFETCH(bool, single_values);
    QFETCH(QByteArray, bytes);
    const ost::packet data = packet_of_kind(kind);
    QCOMPARE(hex(data.to_bytes(single_values)), bytes);
    // Reading the bytes back gives the same packet.
    ost::packet read_back;
    // Reading the bytes into a fresh packet, then comparing both packets in list form, checks the
    // round trip whatever single_values was.
    read_back.from_bytes(data.to_bytes(single_values));
    QCOMPARE(read_back.to_bytes(false), data.to_bytes(false));
}

void tst_core_utilities::packet_from_bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("int8s");
    // Single entries add to the vector, a list entry replaces what was there before, and unknown
    // tags are skipped.
    QTest::newRow("two singles") << QByteArray("01 FF 01 01") << "-1 1";
    QTest::newRow("list then single") << QByteArray("11 02 05 06 01 07") << "5 6 7";
    QTest::newRow("list replaces") << QByteArray("01 07 11 02 05 06") << "5 6";
    QTest::newRow("unknown tags skipped") << QByteArray("00 FE 01 03 1F") << "3";
}

void tst_core_utilities::packet_from_bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, int8s);
    const std::string raw = from_hex(bytes.constData());
    // The pointer-and-length constructor reads the bytes just as from_bytes does.
    ost::packet data(raw.data(), raw.size());
    QStringList values;
    for (std::int8_t value : data.int8s)
        values << QString::number(value);
    QCOMPARE(values.join(' '), int8s);
}

void tst_core_utilities::packet_truncated_input_stays_inside()
{
    // Payloads and counts reaching past the end: dropped, nothing read beyond.
    for (const char* bytes : {"05 01 00", "15 03 01 00 00 00", "0C 05 00 00 00 61", "0B FF FF FF FF FF FF FF FF 61",
                              "0C FF FF FF FF", "11", "0A 00"}) {
        const std::string raw = from_hex(bytes);
        ost::packet data;
        data.from_bytes(raw);
        // Nothing from the damaged input is kept.
        QCOMPARE(data.size(), 0u);
    }
    ost::packet partly;
    // The first complete value is kept and the cut-off second one is dropped.
    partly.from_bytes(from_hex("05 09 00 00 00 05 01"));
    QCOMPARE(partly.int32s, std::vector<std::int32_t>{9});

    ost::packet many;
    many.uint8s.assign(256, 1);
    // 256 values give 512 bytes, two per value.
    QCOMPARE(many.to_bytes(false).size(), std::size_t(512));
    QCOMPARE(hex(many.to_bytes(false).substr(0, 4)), QByteArray("02 01 02 01"));
}

void tst_core_utilities::packet_texts()
{
    ost::packet empty;
    // An empty packet gives empty hex.
    QCOMPARE(empty.to_hex(), std::string());
    // to_string still lists every section with its count, even when all are empty.
    QCOMPARE(empty.to_string(false, true),
             std::string("packet data:\n8-Bit ints (0): \n8-Bit unsigned ints (0): \n16-Bit ints (0): "
                         "\n16-Bit unsigned ints (0): \n32-Bit ints (0): \n32-Bit unsigned ints (0): "
                         "\n64-Bit ints (0): \n64-Bit unsigned ints (0): \nfloats (0): \ndoubles (0): "
                         "\nstrings (0): "));

    ost::packet data;
    data.int32s = {1, 2};
    // to_hex puts a space after every byte, the last one included.
    QCOMPARE(data.to_hex(), std::string("15 02 01 00 00 00 02 00 00 00 "));
    data.uint8s = {200};
    data.floats = {0.1f};
    data.strings = {"ab", std::string(101, 'q')};
    // size() counts values across all sections: 1 + 2 + 1 + 2 = 6.
    QCOMPARE(data.size(), 6u);
    // The first argument puts the hex bytes after "packet data:". With the second argument false,
    // a 101-byte string is replaced by a note of its length.
    const std::string text = data.to_string(true, false);
    QVERIFY(text.rfind("packet data: 02 C8 15 02 ", 0) == 0);
    QVERIFY(text.find("\n8-Bit unsigned ints (1):  200\n") != std::string::npos);
    QVERIFY(text.find("\n32-Bit ints (2):  1 2\n") != std::string::npos);
    QVERIFY(text.find("\nfloats (1):  0.1\n") != std::string::npos);
    QVERIFY(text.find("\nstrings (2):  \"ab\" [string with 101 bytes skipped]") != std::string::npos);
    QCOMPARE(text.back(), ']');
    // With the second argument true, the long string is printed in full.
    QVERIFY(data.to_string(false, true).find(std::string(101, 'q')) != std::string::npos);
}

// Runs all slots without a GUI application object.
QTEST_GUILESS_MAIN(tst_core_utilities)
#include "tst_core_utilities.moc"
