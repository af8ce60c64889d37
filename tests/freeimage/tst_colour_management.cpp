// ICC profiles: the built-in Adobe RGB resource, the profile chosen on load,
// profiles without a D50 illuminant, and transforms against Little CMS run
// directly.

// Local
#include "freeimage_test_helpers.h"
#include "ost/freeimage/icc_profiles.h"
#include "ost/freeimage/image_freeimage.h"
#include "ost/freeimage/monitor_profile_helper.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

using ost::image_freeimage;

namespace
{
// Checks how the FreeImage storage picks, rewrites and applies ICC profiles, using Little CMS
// called directly as the reference. encode and colour_png build small PNG and TIFF files in
// memory, optionally with a profile in a hand-made iCCP chunk. The files go to
// image_freeimage::loadFromData with an EXIF tag map, and the resulting pixels, stored profile
// record and printed messages are inspected. The static switches skip_d50_check and
// non_d50_fallback are shared by all instances, so cleanup resets them after each test. Expected
// pixels come from running cmsDoTransform on a copy of the buffer and are compared byte for byte.
QByteArray encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const QByteArray& icc = QByteArray())
{
    // An empty icc leaves the bitmap without a profile; otherwise the bytes are attached to the
    // bitmap before it is saved, which is how the TIFF case of transforms_match_little_cms gets
    // its profile.
    if (!icc.isEmpty())
        FreeImage_CreateICCProfile(bitmap, const_cast<char*>(icc.constData()), long(icc.size()));
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(format, bitmap, memory);
    // The bitmap is freed here, so callers hand over ownership and must not touch it after the
    // call.
    FreeImage_Unload(bitmap);
    return take_memory_bytes(memory);
}

// Bitwise CRC-32 in the form PNG chunks use: reflected polynomial 0xedb88320, an all-ones start
// value and a final inversion.
uint32_t crc32_of(const QByteArray& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray big_endian(uint32_t value)
{
    // Most significant byte first, as PNG stores lengths and CRCs; 0x01020304 becomes the bytes 01
    // 02 03 04.
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// 4 x 2 PNG of saturated and mid colours, with an iCCP chunk when icc is given
// (Debian's FreeImage writes none itself).
QByteArray colour_png(const QByteArray& icc = QByteArray())
{
    FIBITMAP* bitmap = FreeImage_Allocate(4, 2, 24);
    const unsigned char pixels[2][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 40, 90, 200},
                                         {128, 128, 128, 10, 200, 30, 250, 250, 250, 0, 0, 0}};
    std::memcpy(FreeImage_GetScanLine(bitmap, 0), pixels[0], 12);
    std::memcpy(FreeImage_GetScanLine(bitmap, 1), pixels[1], 12);
    QByteArray png = encode(bitmap, FIF_PNG);
    if (icc.isEmpty())
        return png;
    // Chunk data is the name "test" with its terminating NUL (length 5 takes the literal's NUL), a
    // zero compression-method byte, then the zlib stream; qCompress puts a 4-byte big-endian
    // length in front that PNG does not expect, so mid(4) drops it.
    const QByteArray body = QByteArray("iCCP") + QByteArray("test", 5) + '\0' + qCompress(icc).mid(4);
    // The length field counts only the data and not the 4-byte type, hence size minus 4; the CRC
    // covers type and data, which is exactly body.
    const QByteArray chunk = big_endian(uint32_t(body.size() - 4)) + body + big_endian(crc32_of(body));
    // 8 signature bytes plus the IHDR chunk (4 length + 4 type + 13 data + 4 CRC = 25) give offset
    // 33, which keeps the iCCP chunk ahead of the image data as PNG requires.
    return png.insert(33, chunk); // after the signature and IHDR
}

QByteArray adobe_resource()
{
    ost::freeimage_init();
    QFile file(":/data/icc/AdobeRGB1998.icc");
    // An empty array signals a resource that could not be opened;
    // built_in_adobe_profile_is_a_resource reports that case with its own message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString description_of_record(const image_freeimage& image)
{
    // Reads the profile bytes kept in the storage's FreeImage record rather than the live Little
    // CMS handle, so tests can check that the two agree.
    const FIICCPROFILE* record = image.icc_profile_data();
    // A missing record or missing data gives an empty string, which never matches an expected
    // description.
    if (!record || !record->data)
        return QString();
    cmsHPROFILE profile = cmsOpenProfileFromMem(record->data, record->size);
    const QString text = ost::icc_profile_info(profile, cmsInfoDescription);
    // The handle is closed only when cmsOpenProfileFromMem managed to open one.
    if (profile)
        cmsCloseProfile(profile);
    return text;
}

// An Adobe RGB profile whose header claims a D65 illuminant.
QByteArray non_d50_profile()
{
    // Offset 68 starts the ICC header's 12-byte PCS illuminant field; only those bytes are
    // replaced, and the rest of the Adobe RGB profile is kept.
    QByteArray bytes = adobe_resource();
    const unsigned char d65[12] = {0x00, 0x00, 0xf3, 0x51, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x16, 0xcc};
    std::memcpy(bytes.data() + 68, d65, 12);
    return bytes;
}

std::vector<unsigned char> pixel_bytes(const image_freeimage& image)
{
    // Copies exactly width × bytes per pixel from each row, so any row padding is left out and
    // buffers are compared only on visible pixels.
    std::vector<unsigned char> bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.insert(bytes.end(), image.scan_line(y), image.scan_line(y) + image.width() * image.bytes_per_pixel());
    return bytes;
}
} // namespace

class tst_colour_management : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Both switches are static, so a value set by one test would otherwise carry into the
        // next.
        image_freeimage::skip_d50_check = false;
        image_freeimage::non_d50_fallback = 0;
    }

    void built_in_adobe_profile_is_a_resource()
    {
        const QByteArray bytes = adobe_resource();
        QVERIFY2(!bytes.isEmpty(), "\":/data/icc/AdobeRGB1998.icc\" does not open");
        // The caller owns the returned handle and closes it at the end of the test.
        cmsHPROFILE profile = ost::load_adobe_rgb_profile();
        QVERIFY(profile);
        QCOMPARE(ost::monitor_profile_helper::profile_description(profile),
                 QString("Compatible with Adobe RGB (1998)"));
        // Published primaries (adapted to D50) and the 563/256 power curve.
        const struct
        {
            cmsTagSignature tag;
            double x, y, z;
        } colorants[] = {{cmsSigRedColorantTag, 0.6097, 0.3111, 0.0195},
                         {cmsSigGreenColorantTag, 0.2053, 0.6257, 0.0609},
                         {cmsSigBlueColorantTag, 0.1492, 0.0632, 0.7446}};
        for (const auto& colorant : colorants) {
            // Each colorant tag holds one XYZ triple, and every component must lie within 0.002 of
            // the listed value.
            const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorant.tag));
            QVERIFY(xyz);
            QVERIFY(qAbs(xyz->X - colorant.x) < 0.002 && qAbs(xyz->Y - colorant.y) < 0.002 &&
                    qAbs(xyz->Z - colorant.z) < 0.002);
        }
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigRedTRCTag));
        // 563/256 is 2.19921875; the estimated gamma of the red curve must lie within 0.001 of it.
        QVERIFY(qAbs(cmsEstimateGamma(curve, 0.001) - 563.0 / 256.0) < 0.001);
        cmsCloseProfile(profile);
    }

    void committed_profile_matches_its_generator()
    {
        QTemporaryDir dir;
        // Build and source directories come from environment variables; without the built
        // generator the test is skipped, not failed.
        const QString generator = qEnvironmentVariable("OST_BINARY_DIR") + "/ost_generate_adobe_rgb";
        if (!QFile::exists(generator))
            QSKIP("generator not built");
        // QProcess::execute waits for the generator to finish and returns its exit code, which
        // must be 0.
        QCOMPARE(QProcess::execute(generator, {dir.filePath("out.icc")}), 0);
        QFile generated(dir.filePath("out.icc"));
        QVERIFY(generated.open(QIODevice::ReadOnly));
        QFile committed(qEnvironmentVariable("OST_SOURCE_DIR") + "/ost_toolkit/resources/icc/AdobeRGB1998.icc");
        QVERIFY(committed.open(QIODevice::ReadOnly));
        // A byte-for-byte match keeps the resource file in step with the generator's output.
        QCOMPARE(generated.readAll(), committed.readAll());
    }

    void fixed_point_helpers()
    {
        QCOMPARE(ost::swap_bytes_32(0x11223344u), 0x44332211u);
        QCOMPARE(ost::s15fixed16_to_double(0x00010000), 1.0);
        // s15Fixed16 divides by 65536: 0x10000 is 1.0, and -0x8000 is -32768 / 65536 = -0.5.
        QCOMPARE(ost::s15fixed16_to_double(-0x8000), -0.5);
        // 0.9642 × 65536 = 63189.81 and 0.8249 × 65536 = 54060.65, so both expected values show
        // rounding to the nearest integer rather than truncation.
        QCOMPARE(ost::double_to_s15fixed16(0.9642), 63190);
        QCOMPARE(ost::double_to_s15fixed16(0.8249), 54061);
    }

    void profile_is_chosen_on_load_data()
    {
        QTest::addColumn<QString>("colour_space");
        QTest::addColumn<QString>("interop");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("description");
        // A null QString marks a tag that is left out of the map, not one set to an empty value.
        QTest::newRow("no metadata") << QString() << QString()
                                     << "EXIF profile detection failed or not available. Assuming sRGB"
                                     << "sRGB built-in";
        QTest::newRow("sRGB") << "sRGB" << QString() << "sRGB profile detected"
                              << "sRGB built-in";
        // This is the only row that reaches Adobe RGB: ColorSpace Uncalibrated together with the
        // R03 interop index; Uncalibrated alone or with R98 falls back to sRGB.
        QTest::newRow("Adobe by interop index") << "Uncalibrated"
                                                << "R03 - DCF option file (Adobe RGB)"
                                                << "AdobeRGB profile detected"
                                                << "Compatible with Adobe RGB (1998)";
        QTest::newRow("uncalibrated alone")
            << "Uncalibrated" << QString() << "Can't figure out color profile via EXIF! Assuming sRGB"
            << "sRGB built-in";
        QTest::newRow("uncalibrated R98") << "Uncalibrated"
                                          << "R98 - DCF basic file (sRGB)"
                                          << "Can't figure out color profile via EXIF! Assuming sRGB"
                                          << "sRGB built-in";
    }
    void profile_is_chosen_on_load()
    {
        QFETCH(QString, colour_space);
        QFETCH(QString, interop);
        QFETCH(QString, message);
        QFETCH(QString, description);
        ost::exif_tag_map exif;
        // isNull, not isEmpty, decides whether the tag is added, matching the null strings in the
        // data rows.
        if (!colour_space.isNull())
            exif["ColorSpace"] = colour_space;
        if (!interop.isNull())
            exif["InteropIndex"] = interop;
        image_freeimage image;
        cout_capture output;
        // The PNG carries no iCCP chunk, so the choice falls to the EXIF map and the message names
        // the branch taken.
        image.loadFromData(colour_png(), exif);
        QVERIFY(output.str().contains("Image has no embedded ICC profile. Trying EXIF... " + message));
        // The live handle and the stored record must both describe the chosen profile, which must
        // also pass the D50 check and yield transforms in both directions.
        QCOMPARE(ost::icc_profile_info(image.icc_profile, cmsInfoDescription), description);
        QCOMPARE(description_of_record(image), description);
        QVERIFY(image.has_d50_illuminant());
        QVERIFY(image.transform() && image.transform_reverse());
    }

    void embedded_profile_wins_over_metadata()
    {
        const QByteArray adobe = adobe_resource();
        image_freeimage image;
        cout_capture output;
        // The embedded Adobe profile contradicts ColorSpace sRGB; the embedded one must win and be
        // stored byte for byte.
        image.loadFromData(colour_png(adobe), ost::exif_tag_map{{"ColorSpace", "sRGB"}});
        QVERIFY(output.str().contains("Image has embedded ICC profile. Description: Compatible with Adobe RGB (1998)"));
        const FIICCPROFILE* record = image.icc_profile_data();
        QCOMPARE(QByteArray(static_cast<const char*>(record->data), int(record->size)), adobe);
    }

    void path_names_the_file_in_messages()
    {
        QTemporaryDir dir;
        QFile out(dir.filePath("plain.png"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(colour_png());
        out.close();
        cout_capture output;
        // Loading through the path constructor puts the path where loadFromData's messages say
        // "Image".
        image_freeimage image(dir.filePath("plain.png"), false, ost::exif_tag_map());
        QVERIFY(output.str().contains(dir.filePath("plain.png") + " has no embedded ICC profile. Trying EXIF... "));
    }

    void non_d50_profile_is_converted_data()
    {
        QTest::addColumn<int>("fallback");
        QTest::addColumn<QString>("description");
        QTest::newRow("to sRGB") << 0 << "sRGB built-in";
        QTest::newRow("to Adobe RGB") << 1 << "Compatible with Adobe RGB (1998)";
        // Any fallback other than 1 converts to sRGB, as 7 shows.
        QTest::newRow("unknown choice") << 7 << "sRGB built-in";
    }
    void non_d50_profile_is_converted()
    {
        QFETCH(int, fallback);
        QFETCH(QString, description);
        image_freeimage::non_d50_fallback = fallback;
        const QByteArray odd = non_d50_profile();
        image_freeimage plain;
        // The plain load has no profile to convert from, so its decoded pixels serve as the input
        // of the reference conversion.
        plain.loadFromData(colour_png(), ost::exif_tag_map());
        std::vector<unsigned char> expected = pixel_bytes(plain);
        cmsHPROFILE from = cmsOpenProfileFromMem(odd.constData(), cmsUInt32Number(odd.size()));
        // The reference target follows the same rule the rows expect: Adobe RGB for 1, sRGB for
        // anything else.
        cmsHPROFILE to = fallback == 1 ? ost::load_adobe_rgb_profile() : ost::srgb_profile();
        cmsHTRANSFORM direct = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        // Converts the buffer in place; its length divided by 4 is the pixel count of the 4-byte
        // BGRA layout.
        cmsDoTransform(direct, expected.data(), expected.data(), cmsUInt32Number(expected.size() / 4));
        cmsDeleteTransform(direct);
        cmsCloseProfile(from);
        cmsCloseProfile(to);

        image_freeimage image;
        cout_capture output;
        image.loadFromData(colour_png(odd), ost::exif_tag_map());
        // The stored record is replaced by the fallback profile, which passes the D50 check, and
        // the pixels must equal the direct Little CMS conversion exactly.
        QVERIFY(output.str().contains("Profile does NOT have a D50 illuminant. "));
        QCOMPARE(description_of_record(image), description);
        QVERIFY(image.has_d50_illuminant());
        QVERIFY(pixel_bytes(image) == expected);
    }

    void skipping_the_d50_check_keeps_the_profile()
    {
        // With the check skipped, the non-D50 profile is kept: the storage reports no D50
        // illuminant, and its record equals the altered bytes.
        image_freeimage::skip_d50_check = true;
        const QByteArray odd = non_d50_profile();
        image_freeimage image;
        image.loadFromData(colour_png(odd), ost::exif_tag_map());
        QVERIFY(!image.has_d50_illuminant());
        const FIICCPROFILE* record = image.icc_profile_data();
        QCOMPARE(QByteArray(static_cast<const char*>(record->data), int(record->size)), odd);
    }

    void transforms_match_little_cms_data()
    {
        QTest::addColumn<bool>("deep");
        QTest::newRow("32-bit BGRA") << false;
        QTest::newRow("64-bit RGBA16") << true;
    }
    void transforms_match_little_cms()
    {
        QFETCH(bool, deep);
        const QByteArray adobe = adobe_resource();
        image_freeimage image;
        if (deep) {
            FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, 3, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, y))[x] =
                        FIRGB16{WORD(60000 - x * 9000), WORD(y * 30000 + 500), WORD(x * 20000)};
            // The TIFF carries the Adobe profile through encode, and the storage loads it as
            // RGBA16 at 8 bytes per pixel.
            image.loadFromData(encode(bitmap, FIF_TIFF, adobe), ost::exif_tag_map());
        } else {
            image.loadFromData(colour_png(adobe), ost::exif_tag_map());
        }
        QCOMPARE(image.bytes_per_pixel(), deep ? 8 : 4);
        // The reference starts from the loaded pixels and is converted from Adobe RGB to sRGB with
        // the pixel format that matches the storage layout.
        std::vector<unsigned char> expected = pixel_bytes(image);
        const cmsUInt32Number type = deep ? TYPE_RGBA_16 : TYPE_BGRA_8;
        cmsHPROFILE from = ost::load_adobe_rgb_profile();
        cmsHPROFILE to = ost::srgb_profile();
        cmsHTRANSFORM direct = cmsCreateTransform(from, type, to, type, INTENT_PERCEPTUAL, 0);
        cmsDoTransform(direct, expected.data(), expected.data(), cmsUInt32Number(image.width() * image.height()));
        cmsDeleteTransform(direct);
        cmsCloseProfile(from);
        cmsCloseProfile(to);

        const std::vector<unsigned char> before = pixel_bytes(image);
        // transform_in_place must match Little CMS exactly and also change something, so a
        // transform that does nothing cannot pass.
        QVERIFY(image.transform_in_place());
        QVERIFY(pixel_bytes(image) == expected);
        QVERIFY(pixel_bytes(image) != before);

        // After a change of layout the old transforms are not run.
        image.convert_to(deep ? 4 : 8);
        const std::vector<unsigned char> converted = pixel_bytes(image);
        // convert_to has switched between 4 and 8 bytes per pixel, so transform_in_place reports
        // false and the converted pixels stay as they were.
        QVERIFY(!image.transform_in_place());
        QVERIFY(pixel_bytes(image) == converted);
    }

    void null_transforms_copy_pixels()
    {
        image_freeimage image;
        image.loadFromData(colour_png(adobe_resource()), ost::exif_tag_map());
        const std::vector<unsigned char> before = pixel_bytes(image);
        // Null transforms let transform_in_place succeed while every byte stays as it was.
        image.make_null_transforms();
        QVERIFY(image.transform_in_place());
        QVERIFY(pixel_bytes(image) == before);
    }

    void grey_profile_on_colour_buffer_is_never_run()
    {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        // A grey profile set on the 4-byte colour buffer of the PNG: the layouts disagree, so no
        // transform is built, and the profile handle is closed right after being set because the
        // storage keeps its own copy.
        cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        cmsFreeToneCurve(curve);
        image_freeimage image;
        image.loadFromData(colour_png(), ost::exif_tag_map());
        const std::vector<unsigned char> before = pixel_bytes(image);
        image.set_icc_profile(grey);
        cmsCloseProfile(grey);
        QCOMPARE(image.transform(), nullptr);
        QVERIFY(!image.transform_in_place());
        QVERIFY(pixel_bytes(image) == before);

        // A storage of another layout gets no transform at all.
        image_freeimage words;
        // FIT_INT16 is a layout for which no transform is built, even with an sRGB profile.
        words.bitmap = FreeImage_AllocateT(FIT_INT16, 2, 2);
        cmsHPROFILE srgb = ost::srgb_profile();
        words.set_icc_profile(srgb);
        cmsCloseProfile(srgb);
        QCOMPARE(words.transform(), nullptr);
        QVERIFY(!words.transform_in_place());
    }

    void setting_profiles()
    {
        image_freeimage image;
        image.loadFromData(colour_png(), ost::exif_tag_map());
        cmsHPROFILE adobe = ost::load_adobe_rgb_profile();
        image.set_icc_profile(adobe);
        QVERIFY(image.icc_profile != adobe); // the storage's own copy
        QCOMPARE(description_of_record(image), QString("Compatible with Adobe RGB (1998)"));
        // A target profile builds the transform from the stored profile to that target; here both
        // are Adobe RGB.
        image.set_target_profile(adobe);
        QVERIFY(image.transform() != nullptr);
        // The caller's handle is closed after use while the storage's copy stays valid.
        cmsCloseProfile(adobe);

        image_freeimage other;
        other.loadFromData(colour_png(), ost::exif_tag_map());
        // Copies another storage's profile record; copying from itself must not free the record
        // before reading it.
        other.set_icc_profile_from(image);
        QCOMPARE(description_of_record(other), QString("Compatible with Adobe RGB (1998)"));
        other.set_icc_profile_from(other); // its own record: still intact
        QCOMPARE(description_of_record(other), QString("Compatible with Adobe RGB (1998)"));

        // A null profile clears the handle and leaves a record of size 0, which then fails the D50
        // check.
        other.set_icc_profile(static_cast<cmsHPROFILE>(nullptr));
        QCOMPARE(other.icc_profile, nullptr);
        QCOMPARE(other.icc_profile_data()->size, DWORD(0));
        QVERIFY(!other.has_d50_illuminant());
    }

    void profile_texts()
    {
        cmsHPROFILE srgb = ost::srgb_profile();
        QCOMPARE(ost::monitor_profile_helper::profile_description(srgb), QString("sRGB built-in"));
        // The model text may be empty, but when present it must hold no embedded NUL.
        QVERIFY(ost::monitor_profile_helper::profile_model(srgb).isEmpty() ||
                !ost::monitor_profile_helper::profile_model(srgb).contains(QChar(0)));
        cmsCloseProfile(srgb);
        // A null profile gives an empty description.
        QVERIFY(ost::monitor_profile_helper::profile_description(nullptr).isEmpty());
    }
};

// Runs the tests under a core application without a GUI; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_colour_management)
#include "tst_colour_management.moc"
