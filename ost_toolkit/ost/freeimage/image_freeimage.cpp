#include "ost/freeimage/image_freeimage.h"

// Local
#include "ost/core/assertion.h"
#include "ost/freeimage/icc_profiles.h"
#include "ost/freeimage/png_codec.h"
#include "ost/core/qstring_stream.h"
#include "ost/core/write_file_synced.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QFile>

// STL
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>
#include <new>

namespace ost
{
namespace
{
// The file name reported by the assertions in convert_to_8_bits, get and to_image_access_argb32.
const char* const image_simple_file = "../ost_toolkit/ost/image_simple.h";

void freeimage_error_printer(FREE_IMAGE_FORMAT fif, const char* message)
{
    // Installed as FreeImage's message callback by freeimage_init. Prints the format name when
    // FreeImage knows it, and empty text for a null message.
    std::cerr << "\nFreeImage Error (fif=" << int(fif) << ", format=";
    if (fif == FIF_UNKNOWN)
        std::cerr << "Unknown";
    else if (const char* name = FreeImage_GetFormatFromFIF(fif))
        std::cerr << name;
    std::cerr << " Format): '" << (message ? message : "") << "'\n";
    std::cerr.flush();
}

void lcms_error_printer(cmsContext, cmsUInt32Number code, const char* text)
{
    // Little CMS's process-wide error handler, also installed by freeimage_init.
    std::cerr << "LCMS2 Error (" << code << "): " << (text ? text : "") << "\n";
    std::cerr.flush();
}

void deinitialise_freeimage()
{
    // Registered with atexit once FreeImage has been initialised.
    FreeImage_DeInitialise();
}

// The Little CMS pixel type matching a bitmap's real memory layout, or 0 when
// no transform may run over it.
cmsUInt32Number transform_type_of(FIBITMAP* bitmap)
{
    if (!bitmap)
        return 0;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    // A 32-bit FIT_BITMAP lies in memory as B, G, R, A on little-endian hosts, hence BGRA. 24-bit,
    // 8-bit and other single-channel bitmaps get 0.
    if (type == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32)
        return TYPE_BGRA_8;
    if (type == FIT_RGBA16)
        return TYPE_RGBA_16;
    return 0;
}

uint16_t float_to_16(float v)
{
    // HDR values above 1 clamp instead of wrapping; NaN becomes 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 65535;
    // Truncates: 0.5 gives 32767, not 32768.
    return static_cast<uint16_t>(v * 65535.0f);
}

// A new RGBA16 bitmap from a float RGB or RGBA one; null when it cannot be made.
FIBITMAP* float_to_rgba16(FIBITMAP* source)
{
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    // Same size, with four 16-bit channels per pixel.
    FIBITMAP* result = FreeImage_AllocateT(FIT_RGBA16, int(width), int(height));
    if (!result)
        return nullptr;
    const bool has_alpha = FreeImage_GetImageType(source) == FIT_RGBAF;
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* in = FreeImage_GetScanLine(source, int(y));
        FIRGBA16* out = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(result, int(y)));
        for (unsigned x = 0; x < width; ++x) {
            float channel[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // Source pixels are 12 bytes (RGB) or 16 bytes (RGBA) of packed floats. memcpy reads
            // them without relying on their alignment.
            std::memcpy(channel, in + std::size_t(x) * (has_alpha ? 16 : 12), has_alpha ? 16 : 12);
            out[x].red = float_to_16(channel[0]);
            out[x].green = float_to_16(channel[1]);
            out[x].blue = float_to_16(channel[2]);
            // RGB input gets full opacity.
            out[x].alpha = has_alpha ? float_to_16(channel[3]) : 65535;
        }
    }
    return result;
}

QByteArray record_bytes(const FIICCPROFILE* record)
{
    if (!record || !record->data || record->size == 0)
        return QByteArray();
    // An owned copy of the record's bytes, so the bitmap may be unloaded or its record replaced
    // afterwards.
    return QByteArray(static_cast<const char*>(record->data), static_cast<int>(record->size));
}

const char* const create_transform_name = "create_transform";

// FreeImage computes some row offsets in 32 bits (FreeImage_FlipVertical
// among them, which wraps and overlaps its copies beyond 4 GiB); its
// conversions mix int and unsigned. A bitmap, decoded or in its working
// layout, must therefore stay within INT_MAX bytes. Works on header-only
// bitmaps too.
bool fits_32_bit_offsets(FIBITMAP* bitmap)
{
    const uint64_t width = FreeImage_GetWidth(bitmap);
    const uint64_t height = FreeImage_GetHeight(bitmap);
    uint64_t working_bytes = 4;
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBF:
    case FIT_RGBAF:
        working_bytes = 8;
        break;
    default:
        break;
    }
    // Sized by the layout the bitmap will have after conversion: 8 bytes per pixel for 16-bit and
    // float colour types, 4 for the rest, or the pitch if that is larger. 20000 × 30000 RGBA16 is
    // 160000 × 30000 = 4.8 × 10^9 bytes and fails; 10000 × 10000 at 4 bytes is 4 × 10^8 and
    // passes.
    const uint64_t row_bytes = std::max<uint64_t>(FreeImage_GetPitch(bitmap), width * working_bytes);
    return row_bytes * height <= uint64_t(std::numeric_limits<int>::max());
}

void report_too_large(FIBITMAP* bitmap, const QString* path)
{
    // Uses the declared size, so it also serves the header-only check in decode.
    std::cerr << "ERROR: Can't load " << (path ? *path : QStringLiteral("image")) << ". " << FreeImage_GetWidth(bitmap)
              << " x " << FreeImage_GetHeight(bitmap) << " pixels of " << FreeImage_GetBPP(bitmap)
              << " bits per pixel are more than an image can hold." << std::endl;
}
} // namespace

// When set, decode keeps a profile whose illuminant is not D50.
std::atomic<bool> image_freeimage::skip_d50_check{false};
// Fallback for such a profile: 0 is sRGB, 1 is Adobe RGB, and any other value is sRGB with an
// error message.
std::atomic<int> image_freeimage::non_d50_fallback{0};

void freeimage_init()
{
    static std::once_flag once;
    // call_once runs the setup once, however many constructors call it, on whichever thread
    // arrives first, and makes the others wait until it is done.
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(freeimage_error_printer);
        cmsSetLogErrorHandler(lcms_error_printer);
        ost_init_icc_resources();
        std::atexit(deinitialise_freeimage);
    });
}

int freeimage_save_flags(int format, int quality)
{
    // Maps the quality scale onto each format's save flags. PNG: -1 gives compression level 1,
    // 10..99 gives quality / 10 (85 gives 8, 150 gives 9), and below 10 gives no compression.
    // JPEG: always 4:2:2 subsampling plus a quality in the low bits; -1 or above 100 gives 100,
    // 0..100 passes through, and below -1 adds nothing. TIFF always uses LZW.
    switch (format) {
    case FIF_PNG:
        if (quality == -1)
            return 1;
        if (quality >= 10)
            return std::min(quality, 99) / 10;
        return PNG_Z_NO_COMPRESSION;
    case FIF_JPEG:
        if (quality == -1 || quality > 100)
            return JPEG_SUBSAMPLING_422 + 100;
        if (quality >= 0)
            return JPEG_SUBSAMPLING_422 + quality;
        return JPEG_SUBSAMPLING_422;
    case FIF_TIFF:
        return TIFF_LZW;
    default:
        return 0;
    }
}

image_freeimage::image_freeimage()
{
    freeimage_init();
}

image_freeimage::image_freeimage(int width, int height)
{
    freeimage_init();
    bitmap = FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
}

image_freeimage::image_freeimage(int width, int height, const pixel<1, unsigned char>& value)
    : image_freeimage(width, height, int(value.channel[0]))
{}

image_freeimage::image_freeimage(int width, int height, int value)
{
    freeimage_init();
    // Each row gets width bytes of value's low byte; any padding up to the pitch is left as
    // allocated.
    bitmap = FreeImage_Allocate(width, height, 8);
    if (!bitmap)
        return;
    const auto byte = static_cast<unsigned char>(value & 0xff);
    for (int y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(bitmap, y), byte, std::size_t(width));
}

image_freeimage::image_freeimage(int width, int height, const pixel_argb& value)
{
    freeimage_init();
    bitmap = FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap)
        return;
    for (int y = 0; y < height; ++y) {
        unsigned char* line = FreeImage_GetScanLine(bitmap, y);
        // Each 4-byte pixel gets value.argb through store_u32.
        for (int x = 0; x < width; ++x)
            store_u32(line + std::size_t(x) * 4, value.argb);
    }
}

image_freeimage::image_freeimage(const QString& path, bool, const exif_tag_map& exif)
{
    freeimage_init();
    // exif feeds choose_profile when the file embeds no ICC profile.
    load(path, exif);
}

image_freeimage::image_freeimage(const std::string& utf8_path)
{
    // The path is read as UTF-8.
    freeimage_init();
    load(QString::fromStdString(utf8_path), exif_tag_map());
}

image_freeimage::image_freeimage(const char* latin1_path)
{
    freeimage_init();
    // The path is read as Latin-1.
    load(QString::fromLatin1(latin1_path), exif_tag_map());
}

image_freeimage::image_freeimage(const image_freeimage& other)
{
    // If the clone carries an ICC record, the profile is reopened from it and only transforms to
    // sRGB are built. A target set on other with set_target_profile is not carried over.
    bitmap = other.bitmap ? FreeImage_Clone(other.bitmap) : nullptr;
    const QByteArray bytes = record_bytes(icc_profile_data());
    if (!bytes.isEmpty()) {
        icc_profile = cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
        build_transforms_to_srgb();
    }
}

image_freeimage::image_freeimage(image_freeimage&& other) noexcept
    : bitmap(other.bitmap), icc_profile_transform(other.icc_profile_transform),
      icc_profile_transform_reverse(other.icc_profile_transform_reverse), icc_profile(other.icc_profile),
      transform_type(other.transform_type)
{
    // other is left in the state clear produces.
    other.bitmap = nullptr;
    other.icc_profile_transform = nullptr;
    other.icc_profile_transform_reverse = nullptr;
    other.icc_profile = nullptr;
    other.transform_type = 0;
}

image_freeimage& image_freeimage::operator=(image_freeimage&& other) noexcept
{
    if (this != &other) {
        // This object's handles are released first and then swapped in, so other ends up empty.
        clear();
        std::swap(bitmap, other.bitmap);
        std::swap(icc_profile_transform, other.icc_profile_transform);
        std::swap(icc_profile_transform_reverse, other.icc_profile_transform_reverse);
        std::swap(icc_profile, other.icc_profile);
        std::swap(transform_type, other.transform_type);
    }
    return *this;
}

image_freeimage& image_freeimage::operator=(const image_freeimage& other)
{
    if (this == &other)
        return *this;
    // Rows are copied into the own bitmap only when the layouts really match.
    if (bitmap && other.bitmap && FreeImage_GetImageType(bitmap) == FreeImage_GetImageType(other.bitmap) &&
        bytes_per_pixel() == other.bytes_per_pixel() && width() == other.width() && height() == other.height() &&
        pitch() == other.pitch()) {
        // height × pitch covers every row with its padding; 100 rows at pitch 400 are 40000 bytes.
        std::memcpy(FreeImage_GetBits(bitmap), FreeImage_GetBits(other.bitmap), std::size_t(height()) * pitch());
    } else {
        // Cloned before the old bitmap is unloaded; a failed clone leaves bitmap null.
        FIBITMAP* clone = other.bitmap ? FreeImage_Clone(other.bitmap) : nullptr;
        if (bitmap)
            FreeImage_Unload(bitmap);
        bitmap = clone;
    }
    // Also rebuilds the transforms to sRGB from the copied profile.
    set_icc_profile_from(other);
    return *this;
}

image_freeimage::~image_freeimage()
{
    clear();
}

void image_freeimage::swap(image_freeimage& other) noexcept
{
    // Exchanges all five handles without releasing any, so nothing is freed or duplicated.
    std::swap(bitmap, other.bitmap);
    std::swap(icc_profile_transform, other.icc_profile_transform);
    std::swap(icc_profile_transform_reverse, other.icc_profile_transform_reverse);
    std::swap(icc_profile, other.icc_profile);
    std::swap(transform_type, other.transform_type);
}

void image_freeimage::clear()
{
    // Bitmap, then profile, then transforms; afterwards every handle is null and transform_type is
    // 0.
    if (bitmap)
        FreeImage_Unload(bitmap);
    bitmap = nullptr;
    if (icc_profile)
        cmsCloseProfile(icc_profile);
    icc_profile = nullptr;
    delete_transforms();
}

void image_freeimage::load(const QString& path, const exif_tag_map& exif)
{
    QByteArray bytes;
    QFile file(path);
    // A file that cannot be opened leaves bytes empty, which decode treats as a failed load and
    // clears.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    decode(bytes, &path, exif);
}

void image_freeimage::loadFromData(const QByteArray& data, const exif_tag_map& exif)
{
    decode(data, nullptr, exif);
}

void image_freeimage::decode(const QByteArray& bytes, const QString* path, const exif_tag_map& exif)
{
    // Empty input clears the object rather than keeping the previous image.
    if (bytes.isEmpty()) {
        clear();
        return;
    }

    // FreeImage only reads from the stream, so the const bytes are safe.
    FIMEMORY* stream =
        FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData())), DWORD(bytes.size()));
    if (!stream) {
        clear();
        return;
    }
    // The leading bytes decide first; only when they fail and a path is known does the file name's
    // suffix decide.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream, 0);
    if (format == FIF_UNKNOWN) {
        if (!path) {
            FreeImage_CloseMemory(stream);
            clear();
            return;
        }
        format = FreeImage_GetFIFFromFilename(QFile::encodeName(*path).constData());
    }

    if (format == FIF_XPM) {
        // FreeImage's XPM reader reads past its buffer on damaged files.
        std::cerr << "ERROR: Can't load " << (path ? *path : QStringLiteral("image")) << ". XPM images are not decoded."
                  << std::endl;
        FreeImage_CloseMemory(stream);
        clear();
        return;
    }

    // The old bitmap is released before loading. A failed load or a failed size check below ends
    // in clear.
    if (bitmap)
        FreeImage_Unload(bitmap);
    bitmap = nullptr;
    int flags = 0;
    // JPEG_ACCURATE trades decoding speed for accuracy.
    if (format == FIF_JPEG)
        flags = JPEG_ACCURATE;
    else if (format == FIF_RAW)
        flags = 0x40 | 0x100; // FBDD noise reduction and denoise threshold 150; Debian's decoder ignores both
    // An unknown format, or one FreeImage cannot read, leaves bitmap null; the check after loading
    // then clears.
    const bool readable = format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format);
    if (readable && FreeImage_FIFSupportsNoPixels(format)) {
        // The size a header declares is checked before FreeImage allocates (and
        // clears) the pixels: a forged header of a few bytes could ask for GiBs.
        FIBITMAP* header = FreeImage_LoadFromMemory(format, stream, flags | FIF_LOAD_NOPIXELS);
        // A null header is not refused here; the full load and the second size check decide.
        const bool too_large = header && !fits_32_bit_offsets(header);
        if (too_large)
            report_too_large(header, path);
        if (header)
            FreeImage_Unload(header);
        if (too_large) {
            FreeImage_CloseMemory(stream);
            clear();
            return;
        }
        // Rewinds the stream that the header load consumed.
        FreeImage_SeekMemory(stream, 0, SEEK_SET);
    }
    if (readable)
        bitmap = FreeImage_LoadFromMemory(format, stream, flags);
    FreeImage_CloseMemory(stream);

    if (!bitmap) {
        clear();
        return;
    }
    // Checked again for formats that cannot be read header-only, and against the real decoded
    // layout.
    if (!fits_32_bit_offsets(bitmap)) {
        report_too_large(bitmap, path);
        clear();
        return;
    }

    FreeImage_FlipVertical(bitmap);

    // When FreeImage left no profile data in its record for this PNG, png_codec reads the iCCP
    // chunk from the same bytes.
    if (format == FIF_PNG && !FreeImage_GetICCProfile(bitmap)->data) {
        const QByteArray embedded = png_codec::read_icc_profile(bytes.constData(), std::size_t(bytes.size()));
        if (!embedded.isEmpty())
            FreeImage_CreateICCProfile(bitmap, const_cast<char*>(embedded.constData()), long(embedded.size()));
    }

    // Bits per pixel are rounded down to whole bytes, so 1-bit and 4-bit palette images give 0 and
    // are refused; their profile and transforms are dropped.
    const unsigned depth = FreeImage_GetBPP(bitmap) & ~7u;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32 && depth != 48 && depth != 64 && depth != 96 &&
        depth != 128) {
        if (path)
            std::cerr << "Can't load " << *path << ". Unsupported bits per pixel " << depth << std::endl;
        else
            std::cerr << "Can't load image. Unsupported bits per pixel " << depth << std::endl;
        if (icc_profile)
            cmsCloseProfile(icc_profile);
        icc_profile = nullptr;
        delete_transforms();
        return;
    }

    // Read from the decoded bitmap's own record before the conversion below replaces the bitmap.
    // attach_icc_bytes then puts the chosen bytes on whichever bitmap remains.
    const QByteArray profile_bytes = choose_profile(path ? *path : QString(), exif);

    FIBITMAP* converted = nullptr;
    // Working layouts: float colour becomes RGBA16 with clamping, and RGB16 gains alpha. Standard
    // bitmaps that are not 32-bit become 32-bit. Single-channel integer or float data is scaled
    // linearly to 8 bits and then widened to 32. RGBA16 and 32-bit bitmaps stay, and any other
    // type keeps its layout and later gets no transform.
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_RGBF:
    case FIT_RGBAF:
        converted = float_to_rgba16(bitmap);
        break;
    case FIT_RGB16:
        converted = FreeImage_ConvertToRGBA16(bitmap);
        break;
    case FIT_BITMAP:
        if (FreeImage_GetBPP(bitmap) != 32)
            converted = FreeImage_ConvertTo32Bits(bitmap);
        break;
    case FIT_UINT16:
    case FIT_UINT32:
    case FIT_FLOAT:
    case FIT_DOUBLE:
        if (FIBITMAP* standard = FreeImage_ConvertToStandardType(bitmap, TRUE)) {
            converted = FreeImage_ConvertTo32Bits(standard);
            FreeImage_Unload(standard);
        }
        break;
    default:
        break;
    }
    // If conversion fails, the decoded bitmap is kept as it is.
    if (converted)
        replace_bitmap(converted);

    attach_icc_bytes(profile_bytes);
    // Must follow attach_icc_bytes, because has_d50_illuminant reads the illuminant from the
    // bitmap's record bytes.
    if (!skip_d50_check)
        handle_non_d50_profile();
    // Built last, from whichever profile survived the D50 step.
    build_transforms_to_srgb();
}

QByteArray image_freeimage::choose_profile(const QString& path, const exif_tag_map& exif)
{
    // Messages name the file, or just "Image" for in-memory data.
    const QString prefix = path.isEmpty() ? QStringLiteral("Image") : path;
    if (icc_profile)
        cmsCloseProfile(icc_profile);
    icc_profile = nullptr;

    // An embedded record wins and is returned unchanged; EXIF is consulted only when there is
    // none.
    const QByteArray embedded = record_bytes(FreeImage_GetICCProfile(bitmap));
    if (!embedded.isEmpty()) {
        icc_profile = cmsOpenProfileFromMem(embedded.constData(), static_cast<cmsUInt32Number>(embedded.size()));
        std::cout << prefix
                  << " has embedded ICC profile. Description: " << icc_profile_info(icc_profile, cmsInfoDescription)
                  << std::endl;
        return embedded;
    }

    std::cout << prefix << " has no embedded ICC profile. Trying EXIF... ";
    // An "Uncalibrated" ColorSpace with an InteropIndex starting "R03" is read as Adobe RGB, and
    // "sRGB" as sRGB. A missing ColorSpace, or any other value, falls back to sRGB.
    const auto colour_space = exif.find("ColorSpace");
    const auto interop = exif.find("InteropIndex");
    if (colour_space == exif.end()) {
        std::cout << "EXIF profile detection failed or not available. Assuming sRGB" << std::endl;
        icc_profile = srgb_profile();
    } else if (colour_space->second == "Uncalibrated" && interop != exif.end() && interop->second.left(3) == "R03") {
        std::cout << "AdobeRGB profile detected" << std::endl;
        icc_profile = load_adobe_rgb_profile();
        // A missing built-in profile has been reported; sRGB rather than ending the program.
        if (!icc_profile)
            icc_profile = srgb_profile();
    } else if (colour_space->second == "sRGB") {
        std::cout << "sRGB profile detected" << std::endl;
        icc_profile = srgb_profile();
    } else {
        std::cout << "Can't figure out color profile via EXIF! Assuming sRGB" << std::endl;
        icc_profile = srgb_profile();
    }
    // Reached only by the EXIF branches, each of which ends with srgb_profile as its last resort.
    assertion(icc_profile != nullptr, __FILE__, __LINE__, "QByteArray ost::image_freeimage::choose_profile()",
              "icc_profile");
    // The bytes as Little CMS serialises the chosen profile; decode attaches them to the bitmap.
    return icc_profile_bytes(icc_profile);
}

void image_freeimage::handle_non_d50_profile()
{
    // Nothing to convert without a profile, and a D50 profile is kept as it is.
    if (has_d50_illuminant() || !icc_profile)
        return;
    std::cout << "Profile does NOT have a D50 illuminant. ";
    cmsHPROFILE fallback = nullptr;
    switch (non_d50_fallback.load()) {
    case 0:
        std::cout << "Converting to sRGB." << std::endl;
        fallback = srgb_profile();
        break;
    case 1:
        std::cout << "Converting to AdobeRGB." << std::endl;
        fallback = load_adobe_rgb_profile();
        break;
    default:
        std::cout << std::endl;
        std::cerr << "Unknown fallback profile selected. Fallback to sRGB!!!" << std::endl;
        fallback = srgb_profile();
        break;
    }
    // An Adobe RGB fallback that cannot be loaded becomes sRGB.
    if (!fallback)
        fallback = srgb_profile();

    // The pixels are converted from the old profile to the fallback while the old one is still
    // open. Only then is it closed and the record replaced. decode's build_transforms_to_srgb
    // later replaces the transforms built here.
    create_transform(icc_profile, fallback, 0);
    transform_in_place(false);
    cmsCloseProfile(icc_profile);
    icc_profile = fallback;
    attach_icc_bytes(icc_profile_bytes(icc_profile));
}

void image_freeimage::build_transforms_to_srgb()
{
    // The temporary sRGB profile is closed straight after; Little CMS transforms do not need their
    // profiles once built.
    cmsHPROFILE srgb = srgb_profile();
    create_transform(icc_profile, srgb, 0);
    cmsCloseProfile(srgb);
}

void image_freeimage::attach_icc_bytes(const QByteArray& bytes)
{
    if (!bitmap)
        return;
    // Any existing record is destroyed first, so an empty array leaves the bitmap without one.
    FreeImage_DestroyICCProfile(bitmap);
    if (!bytes.isEmpty())
        FreeImage_CreateICCProfile(bitmap, const_cast<char*>(bytes.constData()), long(bytes.size()));
}

void image_freeimage::replace_bitmap(FIBITMAP* converted)
{
    // Takes ownership of converted; a caller that needs the ICC record to survive copies it
    // beforehand.
    if (bitmap)
        FreeImage_Unload(bitmap);
    bitmap = converted;
}

bool image_freeimage::save(const QString& path, const QString& format, int quality, int mode, QString* why) const
{
    const auto fail = [why](const QString& cause) {
        if (why)
            *why = cause;
        return false;
    };
    // write_file_synced returns 0 on success or an errno value, which becomes the reason.
    const auto written = [&fail](int error) {
        return error == 0 || fail(QString::fromLocal8Bit(std::strerror(error)));
    };
    // mode 2 sends a 32-bit bitmap to png_codec whatever format and path say. Quality above 49
    // picks fast compression; 49 or less picks small.
    if (mode == 2 && bytes_per_pixel() == 4) {
        // Scan lines are BGRA and top-down; the codec writes true colours.
        std::vector<uint8_t> encoded;
        if (!png_codec::encode_to_memory(encoded, FreeImage_GetScanLine(bitmap, 0), width(), height(), 4, pitch(),
                                         png_codec::channel_order::bgr,
                                         quality > 49 ? png_codec::compression::fast : png_codec::compression::small))
            return fail(QStringLiteral("the PNG encoder cannot encode it"));
        return written(write_file_synced(path, encoded.data(), encoded.size()));
    }
    if (!bitmap)
        return fail(QStringLiteral("it holds no pixels"));

    const QByteArray native_path = QFile::encodeName(path);
    FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
    if (!format.isEmpty()) {
        const QByteArray format_text = format.toUtf8();
        // "JPG" in any letter case becomes FreeImage's "JPEG"; other names are looked up as given.
        fif = format.toUpper() == "JPG" ? FreeImage_GetFIFFromFormat("JPEG")
                                        : FreeImage_GetFIFFromFormat(format_text.constData());
        // A file suffix given as the format ("tif"); a bare name counts as its suffix.
        if (fif == FIF_UNKNOWN)
            fif = FreeImage_GetFIFFromFilename(format_text.constData());
    }
    // When no format is usable, the path's suffix decides: "out.png" gives PNG.
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(native_path.constData());
    if (fif == FIF_UNKNOWN)
        return fail(QStringLiteral("FreeImage knows no such format"));

    FIBITMAP* to_write = bitmap;
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    // A copy is needed when the format cannot export this depth, or for 32-bit JPEG that is not
    // CMYK. For example, RGBA16 saved as JPEG becomes a 24-bit copy that carries the ICC record.
    const bool needs_copy = !FreeImage_FIFSupportsExportBPP(fif, int(bpp)) ||
        (fif == FIF_JPEG && bpp == 32 && FreeImage_GetColorType(bitmap) != FIC_CMYK);
    if (needs_copy) {
        to_write = FreeImage_ConvertTo24Bits(bitmap);
        if (!to_write)
            return fail(QStringLiteral("FreeImage cannot convert it to 24 bits, which the format needs"));
        if (FIICCPROFILE* record = FreeImage_GetICCProfile(bitmap); record && record->data && record->size)
            FreeImage_CreateICCProfile(to_write, record->data, long(record->size));
    }

    // Encoded in memory and written with every write checked: FreeImage's own
    // file writers report success after a short write.
    FIMEMORY* encoded = FreeImage_OpenMemory();
    if (!encoded) {
        if (to_write != bitmap)
            FreeImage_Unload(to_write);
        return fail(QStringLiteral("there is no memory to encode it"));
    }
    // FreeImage expects bottom-up rows, so the top-down data is flipped for encoding. The object's
    // own bitmap is flipped back afterwards and a copy is unloaded. While this runs, this const
    // method leaves the object's pixels bottom-up.
    FreeImage_FlipVertical(to_write);
    bool ok = FreeImage_SaveToMemory(fif, to_write, encoded, freeimage_save_flags(fif, quality)) != FALSE;
    if (to_write == bitmap)
        FreeImage_FlipVertical(bitmap);
    else
        FreeImage_Unload(to_write);
    // The acquired pointer belongs to encoded and is written out before CloseMemory releases it.
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (ok)
        ok = FreeImage_AcquireMemory(encoded, &bytes, &size) != FALSE && bytes && size > 0;
    // Called only to record the reason; ok stays false.
    if (!ok)
        fail(QStringLiteral("FreeImage cannot encode it in that format"));
    if (ok)
        ok = written(write_file_synced(path, bytes, size));
    FreeImage_CloseMemory(encoded);
    return ok;
}

void image_freeimage::convert_to(int bytes_per_pixel)
{
    if (!bitmap)
        return;
    FIBITMAP* converted = nullptr;
    // 1 is 8-bit, 2 is 16-bit grey, 3 and 4 are 8-bit colour, 6 is RGB16 and 8 is RGBA16. Other
    // counts, and failed conversions, change nothing.
    switch (bytes_per_pixel) {
    case 1:
        converted = FreeImage_ConvertTo8Bits(bitmap);
        break;
    case 2:
        converted = FreeImage_ConvertToUINT16(bitmap);
        break;
    case 3:
        converted = FreeImage_ConvertTo24Bits(bitmap);
        break;
    case 4:
        converted = FreeImage_ConvertTo32Bits(bitmap);
        break;
    case 6:
        converted = FreeImage_ConvertToRGB16(bitmap);
        break;
    case 8:
        converted = FreeImage_ConvertToRGBA16(bitmap);
        break;
    default:
        return;
    }
    if (!converted)
        return;
    // The result carries no ICC record. icc_profile and the transforms stay, and
    // transform_in_place refuses them once the layout no longer matches.
    FreeImage_DestroyICCProfile(converted);
    replace_bitmap(converted);
}

void image_freeimage::convert_to_32_bits()
{
    if (!bitmap || bytes_per_pixel() == 4)
        return;
    // Copied before the old bitmap, and its record with it, is unloaded.
    const QByteArray bytes = record_bytes(FreeImage_GetICCProfile(bitmap));
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap);
    if (!converted)
        return;
    replace_bitmap(converted);
    attach_icc_bytes(bytes);
}

void image_freeimage::convert_to_64_bits()
{
    if (!bitmap || bytes_per_pixel() == 8)
        return;
    const QByteArray bytes = record_bytes(FreeImage_GetICCProfile(bitmap));
    FIBITMAP* converted = FreeImage_ConvertToRGBA16(bitmap);
    if (!converted)
        return;
    replace_bitmap(converted);
    attach_icc_bytes(bytes);
}

void image_freeimage::convert_to_8_bits()
{
    // Below 16 bits the bitmap is already 8-bit or narrower and is left alone.
    if (!bitmap || FreeImage_GetBPP(bitmap) < 16)
        return;
    const int bpp = bytes_per_pixel();
    assertion(bpp == 4 || bpp == 8, image_simple_file, __LINE__, "void ost::image_freeimage::convert_to_8_bits()",
              "bpp==4||bpp==8");
    const int w = width();
    const int h = height();
    FIBITMAP* grey = FreeImage_Allocate(w, h, 8);
    if (!grey)
        return;
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = FreeImage_GetScanLine(bitmap, y);
        unsigned char* out = FreeImage_GetScanLine(grey, y);
        for (int x = 0; x < w; ++x) {
            if (bpp == 4) {
                const unsigned char* p = in + std::size_t(x) * 4;
                // A plain mean of the three colour bytes; alpha is ignored, and their order does
                // not matter.
                out[x] = static_cast<unsigned char>((p[0] + p[1] + p[2]) / 3);
            } else {
                const unsigned char* p = in + std::size_t(x) * 8;
                // Three 16-bit channels summed and divided by 3 × 256: 65535 in each gives 196605
                // / 768 = 255.
                out[x] = static_cast<unsigned char>((unsigned(load_u16(p)) + load_u16(p + 2) + load_u16(p + 4)) / 768);
            }
        }
    }
    // The grey bitmap gets no ICC record; icc_profile and the transforms are left as they were.
    replace_bitmap(grey);
}

bool image_freeimage::is_valid() const
{
    // True for any loaded bitmap of at least 8 bits per pixel.
    return bytes_per_pixel() != 0;
}

int image_freeimage::width() const
{
    return bitmap ? int(FreeImage_GetWidth(bitmap)) : 0;
}

int image_freeimage::height() const
{
    return bitmap ? int(FreeImage_GetHeight(bitmap)) : 0;
}

int image_freeimage::bytes_per_pixel() const
{
    return bitmap ? int(FreeImage_GetBPP(bitmap) / 8) : 0;
}

int image_freeimage::pitch() const
{
    return bitmap ? int(FreeImage_GetPitch(bitmap)) : 0;
}

int image_freeimage::planes() const
{
    return bitmap ? int(FreeImage_GetInfoHeader(bitmap)->biPlanes) : 0;
}

unsigned char* image_freeimage::bits()
{
    return bitmap ? FreeImage_GetScanLine(bitmap, 0) : nullptr;
}

const unsigned char* image_freeimage::bits() const
{
    return bitmap ? FreeImage_GetScanLine(bitmap, 0) : nullptr;
}

unsigned char* image_freeimage::scan_line(int y) const
{
    return bitmap ? FreeImage_GetScanLine(bitmap, y) : nullptr;
}

std::size_t image_freeimage::size_in_bytes() const
{
    // Leaves out row padding: 3 bytes per pixel at width 5 gives 15 bytes per row, while
    // FreeImage's pitch is 16.
    return std::size_t(bytes_per_pixel()) * std::size_t(width()) * std::size_t(height());
}

FIICCPROFILE* image_freeimage::icc_profile_data() const
{
    return bitmap ? FreeImage_GetICCProfile(bitmap) : nullptr;
}

pixel_argb& image_freeimage::get(int x, int y) const
{
    // Only for 32-bit bitmaps. x and y must lie inside the image, since they index the scan line
    // directly.
    const int bpp_ = bytes_per_pixel();
    assertion(bpp_ == 4, image_simple_file, __LINE__, "ost::pixel_argb& ost::image_freeimage::get(int, int) const",
              "bpp_==4");
    return reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap, y))[x];
}

image_access_argb32 image_freeimage::to_image_access_argb32()
{
    if (width() == 0 || height() == 0)
        return image_access_argb32{nullptr, 0, 0, 0};
    assertion(bytes_per_pixel() == 4, image_simple_file, __LINE__,
              "ost::image_access_argb32 ost::image_freeimage::to_image_access_argb32()", "bytes_per_pixel()==4");
    // At 4 bytes per pixel the width is simply width(). 32-bit rows have no padding, so the rows
    // form one contiguous run.
    return image_access_argb32{reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap, 0)),
                               width() * bytes_per_pixel() / 4, height(), 0};
}

void image_freeimage::delete_transforms()
{
    if (icc_profile_transform)
        cmsDeleteTransform(icc_profile_transform);
    if (icc_profile_transform_reverse)
        cmsDeleteTransform(icc_profile_transform_reverse);
    icc_profile_transform = nullptr;
    icc_profile_transform_reverse = nullptr;
    // transform_in_place refuses until new transforms exist.
    transform_type = 0;
}

void image_freeimage::create_transform(cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number flags)
{
    // The old transforms go first, so any early return leaves none.
    delete_transforms();
    if (!from) {
        std::cerr << create_transform_name << " from_profile is nullptr. Can't create transform!" << std::endl;
        return;
    }
    if (!to) {
        std::cerr << create_transform_name << " to_profile is nullptr. Can't create transform!" << std::endl;
        return;
    }
    const cmsUInt32Number type = transform_type_of(bitmap);
    if (type == 0) {
        // No transform for a layout it was not built for (grey, signed, complex, ...).
        std::cout << create_transform_name << " skipped: the bitmap is neither 32-bit BGRA nor 16-bit RGBA"
                  << std::endl;
        return;
    }
    // Both directions use perceptual intent and the same layout in and out, which lets
    // transform_in_place work in the bitmap's own memory.
    icc_profile_transform = cmsCreateTransform(from, type, to, type, INTENT_PERCEPTUAL, flags);
    icc_profile_transform_reverse = cmsCreateTransform(to, type, from, type, INTENT_PERCEPTUAL, flags);
    if (!icc_profile_transform)
        std::cerr << create_transform_name << " failed to create icc_profile_transform!" << std::endl;
    if (!icc_profile_transform_reverse)
        std::cerr << create_transform_name << " failed to create icc_profile_transform_reverse!" << std::endl;
    // Set when at least one direction exists; a missing direction stays null, and
    // transform_in_place refuses it.
    if (icc_profile_transform || icc_profile_transform_reverse)
        transform_type = type;
}

void image_freeimage::set_target_profile(cmsHPROFILE to)
{
    // Replaces the transforms to sRGB with transforms to the given profile; the caller keeps
    // ownership of to.
    create_transform(icc_profile, to, 0);
}

void image_freeimage::make_null_transforms()
{
    // The same profile both ways with cmsFLAGS_NULLTRANSFORM: transform_in_place then leaves the
    // pixels unchanged but returns true.
    create_transform(icc_profile, icc_profile, cmsFLAGS_NULLTRANSFORM);
}

bool image_freeimage::has_d50_illuminant() const
{
    if (!icc_profile || !bitmap)
        return false;
    const FIICCPROFILE* record = FreeImage_GetICCProfile(bitmap);
    // The header's profile connection space illuminant is bytes 68 to 79: three big-endian
    // s15Fixed16 numbers. A record shorter than 80 bytes therefore counts as not D50.
    if (!record || !record->data || record->size < 80)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(record->data);
    std::int32_t xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = static_cast<std::int32_t>(swap_bytes_32(load_u32(bytes + 68 + 4 * i)));
    // Each component must equal Little CMS's D50 value rounded by double_to_s15fixed16; a
    // difference of one step of 1/65536 counts as not D50.
    return xyz[0] == double_to_s15fixed16(cmsD50_XYZ()->X) && xyz[1] == double_to_s15fixed16(cmsD50_XYZ()->Y) &&
        xyz[2] == double_to_s15fixed16(cmsD50_XYZ()->Z);
}

void image_freeimage::set_icc_profile(const FIICCPROFILE* record)
{
    // A copy first: the record may be this bitmap's own.
    const QByteArray bytes = record_bytes(record);
    if (icc_profile)
        cmsCloseProfile(icc_profile);
    icc_profile = nullptr;
    if (bytes.isEmpty()) {
        if (bitmap)
            FreeImage_DestroyICCProfile(bitmap);
        return;
    }
    attach_icc_bytes(bytes);
    icc_profile = cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
    // Rebuilds the transforms to sRGB from the new profile, replacing any target set before.
    build_transforms_to_srgb();
}

void image_freeimage::set_icc_profile_from(const image_freeimage& other)
{
    set_icc_profile(other.icc_profile_data());
}

void image_freeimage::set_icc_profile(cmsHPROFILE profile)
{
    // The caller's profile is serialised and reopened, so this object holds its own and never
    // closes profile.
    const QByteArray bytes = icc_profile_bytes(profile);
    if (icc_profile)
        cmsCloseProfile(icc_profile);
    icc_profile = nullptr;
    if (!profile) {
        if (bitmap)
            FreeImage_DestroyICCProfile(bitmap);
        return;
    }
    if (!bytes.isEmpty())
        icc_profile = cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
    attach_icc_bytes(bytes);
    build_transforms_to_srgb();
}

bool image_freeimage::transform_in_place(bool reverse)
{
    cmsHTRANSFORM transform = reverse ? icc_profile_transform_reverse : icc_profile_transform;
    // Refuses when no transform exists for that direction, or when the bitmap's layout has changed
    // since the transforms were built, as after convert_to.
    if (!transform || transform_type == 0 || transform_type != transform_type_of(bitmap)) {
        if (bitmap)
            std::cout << "colour transform skipped: none built for this bitmap's layout" << std::endl;
        return false;
    }
    // One call covers every row. The pitch is both the input and the output stride, so padding
    // bytes are skipped, and plane strides are 0 for interleaved pixels.
    const cmsUInt32Number line_bytes = cmsUInt32Number(pitch());
    cmsDoTransformLineStride(transform, FreeImage_GetScanLine(bitmap, 0), FreeImage_GetScanLine(bitmap, 0),
                             cmsUInt32Number(width()), cmsUInt32Number(height()), line_bytes, line_bytes, 0, 0);
    return true;
}
} // namespace ost
