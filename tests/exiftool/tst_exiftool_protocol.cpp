// The ExifTool wire format without a process: answer framing, parsing of the
// argument-format answer, and the lines that paths and tags become.

#include <ost/exiftool/exiftool.h>
#include <ost/exiftool/exiftool_answer_buffer.h>
#include <ost/exiftool/exiftool_worker.h>

#include <QtTest>

namespace
{
// Joins each key and value with '|' in the order the map yields them; in the "CRLF and blanks
// trimmed" row that puts ISO before Model, which is not the input order, so expected lists follow
// the map's order.
QStringList flatten(const ost::exif_tag_map& tags)
{
    QStringList pairs;
    for (const auto& [key, value] : tags)
        pairs << key + QLatin1Char('|') + value;
    return pairs;
}
}

class tst_exiftool_protocol : public QObject
{
    Q_OBJECT

private slots:
    // A large answer must not keep its room in the buffer for the rest of the
    // run; the bytes after it stay.
    void large_answer_leaves_no_room_behind()
    {
        // The answer is the 5 bytes of "-XMP=", the 8 MiB of 'x' and the line's newline, which
        // gives size + 6; the "{ready1}" line itself is not part of it.
        const int size = 8 * 1024 * 1024;
        ost::exiftool_answer_buffer buffer;
        buffer.append("-XMP=" + QByteArray(size, 'x') + "\n{ready1}\n-A=");
        QByteArray answer;
        QVERIFY(buffer.take_answer(1, answer));
        QCOMPARE(answer.size(), size + 6);
        QCOMPARE(buffer.pending(), QByteArray("-A="));
        // Only the 3 bytes of "-A=" remain pending, so a capacity under 1 MiB shows the 8 MiB
        // block is not kept behind them.
        QVERIFY(buffer.pending().capacity() < 1024 * 1024);
        // "-A=" has no marker line yet, so the take fails and the pending bytes stay as they were.
        QVERIFY(!buffer.take_answer(1, answer));
        buffer.append("1\n{ready2}\n");
        QVERIFY(buffer.take_answer(2, answer));
        QCOMPARE(answer, QByteArray("-A=1\n"));
        // Once the buffer is drained, a capacity of 0 shows the pending storage is released
        // entirely, not just emptied.
        QCOMPARE(buffer.pending().capacity(), 0);
    }

    void framing_data()
    {
        // Each row's chunks are appended one at a time, as separate reads would deliver them.
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<int>("id");
        // Index of the chunk after which the answer is complete; -1 never.
        QTest::addColumn<int>("complete_after");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("rest");

        QTest::newRow("LF") << QByteArrayList{"-A=1\n{ready1}\n"} << 1 << 0 << QByteArray("-A=1\n") << QByteArray();
        QTest::newRow("CRLF") << QByteArrayList{"-A=1\r\n{ready1}\r\n"} << 1 << 0 << QByteArray("-A=1\r\n")
                              << QByteArray();
        QTest::newRow("empty answer") << QByteArrayList{"{ready3}\n"} << 3 << 0 << QByteArray() << QByteArray();
        // The answer can only complete at index 3, the chunk that carries "{ready12}\n"; the three
        // earlier chunks hold only answer lines.
        QTest::newRow("split across reads") << QByteArrayList{"-A=", "1\n-B=2", "\n"} + QByteArrayList{"{ready12}\n"}
                                            << 12 << 3 << QByteArray("-A=1\n-B=2\n") << QByteArray();
        // Neither the closing brace at index 2 nor any earlier chunk completes the answer; only
        // the newline at index 3 does, so the marker must be a whole, ended line.
        QTest::newRow("marker split") << QByteArrayList{"-A=1\n{rea", "dy4", "}", "\n"} << 4 << 3
                                      << QByteArray("-A=1\n") << QByteArray();
        // A marker line ending in a bare CR at index 0 is not yet complete; the LF at index 1 ends
        // it. The answer keeps its own CRLF, while the CRLF after the marker is dropped.
        QTest::newRow("split between CR and LF")
            << QByteArrayList{"-A=1\r\n{ready5}\r", "\n"} << 5 << 1 << QByteArray("-A=1\r\n") << QByteArray();
        QTest::newRow("bytes after the marker kept")
            << QByteArrayList{"-A=1\n{ready6}\n-B=2\n"} << 6 << 0 << QByteArray("-A=1\n") << QByteArray("-B=2\n");
        // "{ready10}" must not count as the marker for id 1 through a prefix match, so nothing is
        // taken and the whole input stays pending.
        QTest::newRow("ready10 does not end 1")
            << QByteArrayList{"-A=1\n{ready10}\n"} << 1 << -1 << QByteArray() << QByteArray("-A=1\n{ready10}\n");
        // Marker text inside a value, whether after a blank or directly after other text, does not
        // end the answer; only a line that is exactly the marker does.
        QTest::newRow("value containing the marker")
            << QByteArrayList{"-UserComment=a {ready7}\n-FileName=x{ready7}\n{ready7}\n"} << 7 << 0
            << QByteArray("-UserComment=a {ready7}\n-FileName=x{ready7}\n") << QByteArray();
        // A line that starts with the marker but carries more text after it is answer content, not
        // the end.
        QTest::newRow("marker text in a line of its own text")
            << QByteArrayList{"{ready8}x\n{ready8}\n"} << 8 << 0 << QByteArray("{ready8}x\n") << QByteArray();
        // A marker line for id 2 is kept as content of the answer for id 9, which completes at
        // index 1.
        QTest::newRow("marker of another id then ours") << QByteArrayList{"{ready2}\n-A=1\n", "{ready9}\n"} << 9 << 1
                                                        << QByteArray("{ready2}\n-A=1\n") << QByteArray();
    }
    void framing()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(int, id);
        QFETCH(int, complete_after);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, rest);

        ost::exiftool_answer_buffer buffer;
        QByteArray taken;
        int completed_at = -1;
        // The loop stops at the first successful take, so no later chunk is appended and "rest" is
        // exactly what that take left pending.
        for (int i = 0; i < chunks.size(); ++i) {
            buffer.append(chunks[i]);
            if (buffer.take_answer(id, taken)) {
                completed_at = i;
                break;
            }
        }
        QCOMPARE(completed_at, complete_after);
        if (completed_at >= 0)
            QCOMPARE(taken, answer);
        QCOMPARE(buffer.pending(), rest);
    }

    // Each take consumes only through its own marker line. Id 3 fails until its marker arrives;
    // that marker may end in CRLF, yet the answer "-C=3\n" keeps its own LF.
    void framing_two_answers_in_one_read()
    {
        ost::exiftool_answer_buffer buffer;
        buffer.append("-A=1\n{ready1}\n-B=2\n{ready2}\n-C=");
        QByteArray answer;
        QVERIFY(buffer.take_answer(1, answer));
        QCOMPARE(answer, QByteArray("-A=1\n"));
        QVERIFY(buffer.take_answer(2, answer));
        QCOMPARE(answer, QByteArray("-B=2\n"));
        QVERIFY(!buffer.take_answer(3, answer));
        buffer.append("3\n{ready3}\r\n");
        QVERIFY(buffer.take_answer(3, answer));
        QCOMPARE(answer, QByteArray("-C=3\n"));
    }

    void command_texts()
    {
        // For id 17 the command is a newline, "-execute17" and a newline, and the marker is
        // "{ready17}", the same form the framing rows end their answers with.
        QCOMPARE(ost::exiftool_worker::make_execute_command(17), QByteArray("\n-execute17\n"));
        QCOMPARE(ost::exiftool_worker::make_ready_marker(17), QByteArray("{ready17}"));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("expected");
        // A line is read as a leading '-', a key up to the first '=', and everything after that
        // '=' as the value, so "a=b=c" stays whole.
        QTest::newRow("plain") << QByteArray("-FNumber=2.8\n-ISO=400\n") << QStringList{"FNumber|2.8", "ISO|400"};
        QTest::newRow("value with =") << QByteArray("-Comment=a=b=c\n") << QStringList{"Comment|a=b=c"};
        QTest::newRow("empty value") << QByteArray("-Lens=\n") << QStringList{"Lens|"};
        // "-Lens" has no '=' and "some text" has no leading '-', so neither line yields a tag.
        QTest::newRow("no =") << QByteArray("-Lens\nsome text\n-ISO=100\n") << QStringList{"ISO|100"};
        QTest::newRow("duplicate key, later wins") << QByteArray("-Rating=1\n-Rating=5\n") << QStringList{"Rating|5"};
        // Keys and values are trimmed of blanks and CR, so "- ISO =200" gives the key ISO and "
        // Cam X  " gives "Cam X".
        QTest::newRow("CRLF and blanks trimmed")
            << QByteArray("-Model=  Cam X  \r\n- ISO =200\r\n") << QStringList{"ISO|200", "Model|Cam X"};
        QTest::newRow("empty lines") << QByteArray("\n\n-A=1\n\n") << QStringList{"A|1"};
        // The length of 17 keeps the embedded NUL in the data; parsing stops at it, so B's value
        // before the NUL is kept and C is dropped.
        QTest::newRow("stops at NUL") << QByteArray("-A=1\n-B=2\0\n-C=3\n", 17) << QStringList{"A|1", "B|2"};
        QTest::newRow("UTF-8") << QByteArray("-Artist=J\xc3\xb6rg\n")
                               << QStringList{QString::fromUtf8("Artist|J\xc3\xb6rg")};
        // Byte-order-mark bytes at the start of a value are kept as U+FEFF, not stripped, whether
        // there is one or two of them.
        QTest::newRow("value starting with a byte-order mark")
            << QByteArray("-Model=\357\273\277Cam\n") << QStringList{QStringLiteral("Model|\uFEFFCam")};
        QTest::newRow("value starting with two byte-order marks")
            << QByteArray("-Model=\357\273\277\357\273\277Cam\n")
            << QStringList{QStringLiteral("Model|\uFEFF\uFEFFCam")};
        QTest::newRow("empty") << QByteArray() << QStringList();
    }
    void parse()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, expected);
        QCOMPARE(flatten(ost::exiftool::parse_tags(output)), expected);
    }

    void path_argument_data()
    {
        QTest::addColumn<QString>("path");
        // When "sendable" is false, path_argument returns no value, and the "line" column is left
        // empty.
        QTest::addColumn<bool>("sendable");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("absolute") << "/photos/a b.jpg" << true << QByteArray("/photos/a b.jpg");
        // A relative path gets "./" in front, so a name like "-execute.jpg" cannot start the line
        // with '-'.
        QTest::newRow("relative") << "a.jpg" << true << QByteArray("./a.jpg");
        QTest::newRow("leading dash") << "-execute.jpg" << true << QByteArray("./-execute.jpg");
        // '$' and '@' pass unchanged when no control character forces the #[CSTR] form.
        QTest::newRow("dollar without control") << "/p/$x@y.jpg" << true << QByteArray("/p/$x@y.jpg");
        // A path with control characters is prefixed with #[CSTR] and written with C escapes:
        // newline, CR and tab become backslash sequences, and quote and backslash are escaped.
        QTest::newRow("newline") << "/p/a\n-b.jpg" << true << QByteArray("#[CSTR]/p/a\\n-b.jpg");
        QTest::newRow("newline, quote, backslash, tab")
            << "/p/\"a\\\t\r\n.jpg" << true << QByteArray("#[CSTR]/p/\\\"a\\\\\\t\\r\\n.jpg");
        // A path that needs the #[CSTR] form and also contains '$' or '@' is refused, as is an
        // empty path.
        QTest::newRow("newline and dollar") << "/p/a\n$b.jpg" << false << QByteArray();
        QTest::newRow("newline and at") << "/p/a\n@b.jpg" << false << QByteArray();
        QTest::newRow("empty") << "" << false << QByteArray();
    }
    void path_argument()
    {
        QFETCH(QString, path);
        QFETCH(bool, sendable);
        QFETCH(QByteArray, line);
        const std::optional<QByteArray> argument = ost::exiftool::path_argument(path);
        QCOMPARE(argument.has_value(), sendable);
        if (sendable) {
            QCOMPARE(*argument, line);
            // Every sendable line must stay on one line, since a newline would split it into a
            // second argument line.
            QVERIFY(!argument->contains('\n'));
        }
    }

    void writable_tags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Artist"
                               << "Someone" << true;
        // A group prefix such as "EXIF:" and a trailing '#' are both accepted in a tag name, and
        // an empty value is allowed.
        QTest::newRow("group and number") << "EXIF:Orientation#"
                                          << "6" << true;
        QTest::newRow("dash in name") << "XMP-dc:Title"
                                      << "t" << true;
        QTest::newRow("empty value") << "Artist"
                                     << "" << true;
        QTest::newRow("empty name") << ""
                                    << "x" << false;
        // Names with a blank, an operator character such as '<', or a bare "@" are rejected.
        QTest::newRow("blank in name") << "Art ist"
                                       << "x" << false;
        QTest::newRow("operator in name") << "Artist<"
                                          << "x" << false;
        QTest::newRow("option as name") << "@"
                                        << "x" << false;
        // Values with LF, CR or NUL are rejected; an LF would let the value begin a new line such
        // as "-execute".
        QTest::newRow("line feed in value") << "Artist"
                                            << "a\n-execute" << false;
        QTest::newRow("carriage return in value") << "Artist"
                                                  << "a\rb" << false;
        QTest::newRow("NUL in value") << "Artist" << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                                      << false;
        // FileName, Directory, SymLink, HardLink and TestName are refused whatever their case,
        // with or without a group prefix or a trailing '#'.
        QTest::newRow("FileName") << "FileName"
                                  << "x.jpg" << false;
        QTest::newRow("filename lower case") << "filename"
                                             << "x.jpg" << false;
        QTest::newRow("Directory with group") << "System:Directory"
                                              << "/tmp" << false;
        QTest::newRow("SymLink") << "SymLink"
                                 << "/tmp/l" << false;
        QTest::newRow("HardLink with #") << "File:HardLink#"
                                         << "/tmp/l" << false;
        QTest::newRow("TestName") << "TESTNAME"
                                  << "y.jpg" << false;
    }
    void writable_tags()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QCOMPARE(ost::exiftool::is_writable_tag(name, value), accepted);
    }
};

QTEST_GUILESS_MAIN(tst_exiftool_protocol)
#include "tst_exiftool_protocol.moc"
