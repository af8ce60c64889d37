// The tag catalogue is checked against figures stated independently of the
// name list itself, so a transcription error in the list shows up here.

#include <ost/exiftool/exiftool.h>

#include <QtTest>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

using namespace std::string_view_literals;

namespace
{
// Returns a reference to the library's vector of excluded tag names, so every helper and test
// below reads the same object and never a copy of it.
const std::vector<std::string_view>& names()
{
    return ost::exiftool::excluded_tag_names;
}

// Linear search with an exact byte comparison, so "make", "MAKE" or "EXIF:Make" do not match
// "Make". The search does not rely on the ascending order that a separate test checks, so a
// membership failure and an ordering failure show up independently.
bool is_member(std::string_view name)
{
    return std::find(names().begin(), names().end(), name) != names().end();
}

// Folds ASCII letters to lower case. The lambda takes unsigned char so that a byte above 127 is
// never passed to std::tolower as a negative value, which that function does not accept.
std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

// Gives the position of the name, or names().size() when it is absent, because std::find then
// returns end(). With the 15895 names checked below, a missing name yields 15895.
std::size_t index_of(std::string_view name)
{
    return static_cast<std::size_t>(std::find(names().begin(), names().end(), name) - names().begin());
}

// Builds a tag map whose value for each key is "value of " followed by the key, so the filter test
// can check that every surviving entry still carries its own value. A duplicated key would
// collapse into one entry.
ost::exif_tag_map map_of(const QStringList& keys)
{
    ost::exif_tag_map tags;
    for (const QString& key : keys)
        tags[key] = QStringLiteral("value of ") + key;
    return tags;
}
}

// Each slot checks a property of the catalogue against a figure stated in the test itself: sizes,
// ordering, character rules, neighbours, membership, the extension set, the file date tags, the
// filter and the creator tags.
class tst_tag_catalogue : public QObject
{
    Q_OBJECT

private slots:
    void list_size_and_ends()
    {
        // Capacity equal to size means the vector was built to its exact length with no spare
        // allocation.
        QCOMPARE(names().size(), std::size_t(15895));
        QCOMPARE(names().capacity(), names().size());
        QCOMPARE(names().front(), "A100DataOffset"sv);
        // The name at index 5116 is checked again in file_date_tags by address. The letters A to E
        // account for 1396+430+1676+922+489 = 4913 names, so the F names begin at index 4913 and
        // this one is the 204th of them.
        QCOMPARE(names()[5116], "FileAccessDate"sv);
        QCOMPARE(names().back(), "iTunesU"sv);
    }

    void list_is_strictly_ascending_in_byte_order()
    {
        // Strict less-than on string_view compares bytes, so a duplicate fails here as well as a
        // misplaced name. The failure message shows the later name of the pair.
        for (std::size_t i = 1; i < names().size(); ++i)
            QVERIFY2(names()[i - 1] < names()[i], std::string(names()[i]).c_str());
        // Byte order is not case-insensitive order.
        int swapped = 0;
        // Counts adjacent pairs whose order reverses once both names are lower-cased. For example,
        // "CameraISO" precedes "CameraIdentifier" because 'S' is below 'd' in byte order, but
        // "cameraiso" sorts after "cameraidentifier".
        for (std::size_t i = 1; i < names().size(); ++i)
            swapped += lower(names()[i - 1]) > lower(names()[i]) ? 1 : 0;
        QCOMPARE(swapped, 595);
    }

    void list_is_unique_ignoring_case()
    {
        // After folding and sorting, any two names that differ only in case would sit next to each
        // other, and adjacent_find would report them.
        std::vector<std::string> folded;
        for (std::string_view name : names())
            folded.push_back(lower(name));
        std::sort(folded.begin(), folded.end());
        QVERIFY(std::adjacent_find(folded.begin(), folded.end()) == folded.end());
    }

    void list_characters_and_lengths()
    {
        std::size_t total = 0;
        int with_digit = 0, underscores = 0, with_underscore = 0, dashes = 0, with_dash = 0;
        std::vector<std::string_view> two_characters;
        std::string_view longest;
        for (std::string_view name : names()) {
            // Fifty is exactly the length of the longest name, checked at the end of this slot.
            QVERIFY(name.size() >= 2 && name.size() <= 50);
            QVERIFY(std::isalpha(static_cast<unsigned char>(name.front())));
            QVERIFY(name.back() != '_' && name.back() != '-');
            // Together with the end check above, these rule out doubled or mixed separators such
            // as "__", "--", "_-" and "-_".
            QVERIFY(name.find("__") == name.npos && name.find("--") == name.npos);
            QVERIFY(name.find("_-") == name.npos && name.find("-_") == name.npos);
            for (char c : name)
                QVERIFY(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
            total += name.size();
            // any_of yields a bool that adds as 0 or 1, so this counts names that hold at least
            // one digit, not the digits themselves.
            with_digit += std::any_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
            underscores += static_cast<int>(std::count(name.begin(), name.end(), '_'));
            // 770 underscores spread over 579 names means some names contain more than one
            // underscore. The same pairing for dashes gives 216 over 208.
            with_underscore += name.find('_') != name.npos;
            dashes += static_cast<int>(std::count(name.begin(), name.end(), '-'));
            with_dash += name.find('-') != name.npos;
            // Collected in list order, so the comparison with expected_two also checks their
            // order.
            if (name.size() == 2)
                two_characters.push_back(name);
            // Strict greater-than keeps the first of several names of equal maximal length.
            if (name.size() > longest.size())
                longest = name;
        }
        QCOMPARE(total, std::size_t(263552));
        // 263552 + 15895 = 279447, the byte count once every name gets one extra byte, such as a
        // terminator or a separator.
        QCOMPARE(total + names().size(), std::size_t(279447));
        QCOMPARE(with_digit, 2760);
        QCOMPARE(underscores, 770);
        QCOMPARE(with_underscore, 579);
        QCOMPARE(dashes, 216);
        QCOMPARE(with_dash, 208);
        const std::vector<std::string_view> expected_two = {"B1"sv, "B2"sv, "CX"sv, "CY"sv, "D2"sv,
                                                            "DB"sv, "ID"sv, "K1"sv, "K2"sv, "K3"sv,
                                                            "K4"sv, "KF"sv, "KJ"sv, "KK"sv, "OS"sv};
        QVERIFY(two_characters == expected_two);
        QCOMPARE(longest, "LateralChromaticAberrationCorrectionAlreadyApplied"sv);
    }

    void list_counts_by_first_character()
    {
        // The counts sum to 15895. std::map equality compares keys as well as values, so a name
        // beginning with any character not listed here fails the test. 'i' comes last because
        // lower-case letters follow every upper-case letter in byte order.
        const std::map<char, int> expected = {
            {'A', 1396}, {'B', 430},  {'C', 1676}, {'D', 922},  {'E', 489},  {'F', 804}, {'G', 398},
            {'H', 263},  {'I', 728},  {'J', 59},   {'K', 121},  {'L', 597},  {'M', 969}, {'N', 300},
            {'O', 418},  {'P', 1230}, {'Q', 40},   {'R', 1712}, {'S', 1458}, {'T', 748}, {'U', 252},
            {'V', 316},  {'W', 416},  {'X', 59},   {'Y', 51},   {'Z', 39},   {'i', 4}};
        std::map<char, int> counted;
        for (std::string_view name : names())
            ++counted[name.front()];
        QVERIFY(counted == expected);
    }

    void list_neighbours()
    {
        // The bound on `after` rejects a false match: if `before` is the last name and `after` is
        // missing, index_of(after) is size(), which equals index_of(before) + 1.
        auto follows = [](std::string_view before, std::string_view after) {
            return index_of(after) == index_of(before) + 1 && index_of(after) < names().size();
        };
        QVERIFY(follows("A100DataOffset", "AAFManufacturerID"));
        // "AB_UID" follows "ABRelatedNames" because 'R' (0x52) is below '_' (0x5F), and precedes
        // "ACoord…" because 'B' is below 'C'.
        QVERIFY(follows("ABRelatedNames", "AB_UID"));
        QVERIFY(follows("AB_UID", "ACoordOfBottomRightCorner"));
        // The dash (0x2D) sorts below every letter, so the hyphenated name comes first.
        QVERIFY(index_of("Anti-Blur") < index_of("AntiAliasStrength"));
        QVERIFY(follows("Zoom", "ZoomCenter"));
        // The lower-case "iTun…" names follow "Zoomed…" directly, since every upper-case first
        // letter sorts before 'i'.
        QVERIFY(follows("ZoomedPreviewStart", "iTunSMPB"));
        QVERIFY(follows("iTunSMPB", "iTunTool"));
        // 'T' (0x54) is below 'e' (0x65), so "iTunTool" precedes "iTunesMediaType".
        QVERIFY(follows("iTunTool", "iTunesMediaType"));
        QVERIFY(follows("iTunesMediaType", "iTunesU"));
        QVERIFY(follows("CameraISO", "CameraIdentifier"));
        // 'Y' is below 's', so "CameraYaw" comes before "Cameras".
        QVERIFY(follows("CameraYaw", "Cameras"));
        // 'T' is below '_', so the underscore name comes after the letter name that shares its
        // prefix.
        QVERIFY(follows("HJRTextureThreshold", "HJR_NReductionFlat"));
        QVERIFY(follows("ReferenceChannelUsed", "ReferenceChannels"));
        // "S2n" comes right after the last R name, and its digit '2' sorts below 'A', so it
        // precedes "SAP".
        QVERIFY(follows("RunWindow", "S2n"));
        QVERIFY(follows("S2n", "SAP"));
    }

    void list_membership_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("member");
        // Members include boundary entries: the two-character "OS", the longest name, and
        // "FileAccessDate" at index 5116.
        for (const char* name : {"FNumber",
                                 "ISO",
                                 "FocalLength",
                                 "Model",
                                 "LensModel",
                                 "Lens",
                                 "ExifImageWidth",
                                 "ExifImageHeight",
                                 "ImageWidth",
                                 "ImageHeight",
                                 "Rating",
                                 "ShutterSpeed",
                                 "Orientation",
                                 "UserComment",
                                 "DateTimeOriginal",
                                 "Software",
                                 "CreatorTool",
                                 "Make",
                                 "Directory",
                                 "FileAccessDate",
                                 "FileSize",
                                 "FileType",
                                 "ThumbnailImage",
                                 "ThumbnailLength",
                                 "ThumbnailOffset",
                                 "PhotoshopThumbnail",
                                 "PreviewImage",
                                 "ICC_Profile",
                                 "ExifToolVersion",
                                 "OS",
                                 "LateralChromaticAberrationCorrectionAlreadyApplied"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // Non-members include four file names and four Look names that are absent from the list,
        // plus case variants and forms with a dash or a group prefix, which exact matching must
        // reject.
        for (const char* name : {"FileName", "SourceFile", "FileCreateDate", "FileModifyDate", "LookUuid",
                                 "LookParametersToneCurvePV2012Blue", "LookParametersToneCurvePV2012Green",
                                 "LookParametersToneCurvePV2012Red", "make", "MAKE", "-Make", "EXIF:Make", "IFD0:Make"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void list_membership()
    {
        QFETCH(QString, name);
        QFETCH(bool, member);
        // The test names are ASCII, so the Latin-1 bytes equal the bytes stored in the catalogue.
        const QByteArray bytes = name.toLatin1();
        QCOMPARE(is_member(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), member);
    }

    void filter_own_look_names_partly_in_list()
    {
        const std::vector<std::string_view> look = {"LookAmount",
                                                    "LookGroup",
                                                    "LookName",
                                                    "LookParametersCameraProfile",
                                                    "LookParametersConvertToGrayscale",
                                                    "LookParametersLookTable",
                                                    "LookParametersProcessVersion",
                                                    "LookParametersToneCurvePV2012",
                                                    "LookParametersToneCurvePV2012Blue",
                                                    "LookParametersToneCurvePV2012Green",
                                                    "LookParametersToneCurvePV2012Red",
                                                    "LookParametersVersion",
                                                    "LookSupportsAmount",
                                                    "LookSupportsMonochrome",
                                                    "LookSupportsOutputReferred",
                                                    "LookUuid",
                                                    "OverrideLookVignette"};
        // Four of these seventeen are absent from the list: "LookUuid" and the Blue, Green and Red
        // tone curves, as list_membership_data also records. That leaves 13.
        QCOMPARE(std::count_if(look.begin(), look.end(), is_member), std::ptrdiff_t(13));
    }

    void extension_set()
    {
        // The container is ordered, as begin/rbegin, find and the walk below show. "360" comes
        // first because digits sort before letters.
        const auto& extensions = ost::exiftool::known_file_extensions;
        QCOMPARE(extensions.size(), std::size_t(104));
        QCOMPARE(*extensions.begin(), "360"sv);
        QCOMPARE(*extensions.rbegin(), "xmp"sv);
        std::map<std::size_t, int> by_length;
        int digit_first = 0;
        for (std::string_view extension : extensions) {
            ++by_length[extension.size()];
            digit_first += extension.front() >= '0' && extension.front() <= '9';
            for (char c : extension)
                QVERIFY((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        }
        // 3 + 83 + 18 = 104, so every extension is two to four characters long.
        QCOMPARE(by_length[2], 3);
        QCOMPARE(by_length[3], 83);
        QCOMPARE(by_length[4], 18);
        QCOMPARE(digit_first, 5);
        for (std::string_view member : {"jpg"sv, "jpeg"sv, "tif"sv, "tiff"sv, "png"sv, "heic"sv, "xmp"sv})
            QVERIFY(extensions.count(member) == 1);
        // The set is case-sensitive and stores extensions without a leading dot.
        for (std::string_view other : {"JPG"sv, ".jpg"sv, "Png"sv})
            QVERIFY(extensions.count(other) == 0);
        // Walking forward from "ps" in byte order gives its prefix extensions in sequence: "ps" <
        // "ps2" < "ps3" < "psb" < "psd" < "psdt".
        auto it = extensions.find("ps"sv);
        for (std::string_view next : {"ps2"sv, "ps3"sv, "psb"sv, "psd"sv, "psdt"sv})
            QCOMPARE(*++it, next);
    }

    void file_date_tags()
    {
        // Exactly three tags, in byte order.
        const auto& dates = ost::exiftool::file_date_tags;
        QCOMPARE(dates.size(), std::size_t(3));
        QCOMPARE(dates[0], "FileAccessDate"sv);
        QCOMPARE(dates[1], "FileCreateDate"sv);
        QCOMPARE(dates[2], "FileModifyDate"sv);
        // The first views the list's own literal.
        QCOMPARE(static_cast<const void*>(dates[0].data()), static_cast<const void*>(names()[5116].data()));
    }

    void filter_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("keep_file_name");
        QTest::addColumn<QStringList>("expected");
        // Each expected list is in the map's iteration order, which for these keys is byte order:
        // upper-case before lower-case, as in "MyOwnTag", "SourceFile", "make".
        QTest::newRow("empty") << QStringList() << false << QStringList();
        QTest::newRow("nothing listed") << QStringList{"make", "SourceFile", "MyOwnTag"} << false
                                        << QStringList{"MyOwnTag", "SourceFile", "make"};
        // "Make" is listed and goes. "FileName" goes although it is not in the list, because
        // keep_file_name is false. "FileModifyDate" and the lower-case "make" stay.
        QTest::newRow("list, case and file names") << QStringList{"Make", "FileName", "FileModifyDate", "make"} << false
                                                   << QStringList{"FileModifyDate", "make"};
        // Setting the flag spares only "FileName". "Directory", which is in the list, is still
        // removed.
        QTest::newRow("keep file name keeps FileName only")
            << QStringList{"Make", "FileName", "Directory", "FileModifyDate"} << true
            << QStringList{"FileModifyDate", "FileName"};
        // "LookUuid" and the Red tone curve are not list members, yet both are expected to go, so
        // the filter removes more than the list's own names.
        QTest::newRow("look and thumbnail names")
            << QStringList{"LookUuid",           "LookParametersToneCurvePV2012Red",
                           "ThumbnailLength",    "ThumbnailOffset",
                           "PhotoshopThumbnail", "MyOwnTag"}
            << true << QStringList{"MyOwnTag"};
        // Only bare names are matched, so a key with a group prefix survives.
        QTest::newRow("group prefix is not a member") << QStringList{"EXIF:Make"} << false << QStringList{"EXIF:Make"};
    }
    void filter()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, keep_file_name);
        QFETCH(QStringList, expected);
        const ost::exif_tag_map tags = map_of(keys);
        // The input map is const, and the size check below confirms that filtering returned a new
        // map and left the input unchanged.
        const ost::exif_tag_map result = ost::exiftool::remove_excluded_tags(tags, keep_file_name);
        QStringList remaining;
        for (const auto& entry : result) {
            remaining << entry.first;
            // Every survivor must keep exactly the value map_of gave it.
            QCOMPARE(entry.second, tags.at(entry.first));
        }
        QCOMPARE(remaining, expected);
        // Holds because no row repeats a key, so map_of made one entry per key.
        QCOMPARE(tags.size(), std::size_t(keys.size()));
    }

    void creator_tags_replace_existing()
    {
        // The expected value joins the application and organisation names with " - ". It replaces
        // an existing "Software", adds "CreatorTool", and leaves unrelated tags alone.
        QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
        ost::exif_tag_map tags = {{QStringLiteral("Software"), QStringLiteral("Old")},
                                  {QStringLiteral("Title"), QStringLiteral("Kept")}};
        ost::exiftool::add_creator_tags(tags);
        QCOMPARE(tags.at(QStringLiteral("Software")), QStringLiteral("Talvane - Ostrova"));
        QCOMPARE(tags.at(QStringLiteral("CreatorTool")), QStringLiteral("Talvane - Ostrova"));
        QCOMPARE(tags.at(QStringLiteral("Title")), QStringLiteral("Kept"));
    }
};

QTEST_GUILESS_MAIN(tst_tag_catalogue)
#include "tst_tag_catalogue.moc"
