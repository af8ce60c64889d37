#pragma once

// Local
#include "ost/exiftool/exif_tag_map.h"
#include "ost/image/pixel.h"

// Little CMS
#include <lcms2.h>

// Qt
#include <QByteArray>
#include <QString>

// STL
#include <atomic>
#include <cstddef>
#include <string>

struct FIBITMAP;
struct FIICCPROFILE;

namespace ost
{
// Once per process, safe from several threads: FreeImage, its message
// printer, the Little CMS error printer and the built-in ICC resources.
void freeimage_init();

// FreeImage save flags for a format number and a quality.
int freeimage_save_flags(int format, int quality);

// Pixel storage in a FreeImage bitmap, with the bitmap's colour profile and two
// transforms between it and a target profile (sRGB unless set otherwise).
// Scan line y is row y from the top (decoded bitmaps are flipped). After a
// load the bitmap is 32-bit BGRA or 64-bit RGBA16; signed and complex types
// stay as decoded. Not shared between threads except through the band runner.
class image_freeimage
{
public:
    FIBITMAP* bitmap = nullptr;
    cmsHTRANSFORM icc_profile_transform = nullptr;
    cmsHTRANSFORM icc_profile_transform_reverse = nullptr;
    cmsHPROFILE icc_profile = nullptr;

    // Read at every load; the toolkit never changes them.
    static std::atomic<bool> skip_d50_check;
    static std::atomic<int> non_d50_fallback; // 0 sRGB, 1 Adobe RGB (1998)

    image_freeimage();
    image_freeimage(int width, int height);
    image_freeimage(int width, int height, const pixel<1, unsigned char>& value);
    image_freeimage(int width, int height, int value);
    image_freeimage(int width, int height, const pixel_argb& value);
    image_freeimage(const QString& path, bool unused_flag, const exif_tag_map& exif);
    explicit image_freeimage(const std::string& utf8_path);
    explicit image_freeimage(const char* latin1_path);
    image_freeimage(const image_freeimage& other);
    image_freeimage(image_freeimage&& other) noexcept;
    image_freeimage& operator=(const image_freeimage& other);
    image_freeimage& operator=(image_freeimage&& other) noexcept;
    ~image_freeimage();

    void load(const QString& path, const exif_tag_map& exif);
    void loadFromData(const QByteArray& data, const exif_tag_map& exif);

    // format: "PNG", "JPEG"/"JPG", "TIFF", ... or empty for the file name's.
    // mode 2 on a 32-bit bitmap writes PNG through the PNG codec. When it
    // fails, why (if given) receives the cause.
    bool save(const QString& path, const QString& format, int quality, int mode, QString* why = nullptr) const;
    bool save(const QString& path, int quality, int mode, const QString& format) const
    {
        return save(path, format, quality, mode);
    }

    // 1, 2, 3, 4, 6 or 8 bytes per pixel; a failed conversion keeps the bitmap.
    void convert_to(int bytes_per_pixel);
    void convert_to_32_bits();
    void convert_to_64_bits();
    void convert_to_8_bits();

    bool is_valid() const;
    int width() const;
    int height() const;
    int bytes_per_pixel() const;
    int pitch() const;
    int planes() const;
    unsigned char* bits();
    const unsigned char* bits() const;
    unsigned char* scan_line(int y) const;
    std::size_t size_in_bytes() const;
    FIICCPROFILE* icc_profile_data() const;
    cmsHTRANSFORM transform() const { return icc_profile_transform; }
    cmsHTRANSFORM transform_reverse() const { return icc_profile_transform_reverse; }

    // Checks 4 bytes per pixel; no bounds test.
    pixel_argb& get(int x, int y) const;
    image_access_argb32 to_image_access_argb32();

    void create_transform(cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number flags);
    void delete_transforms();
    void set_target_profile(cmsHPROFILE to);
    void make_null_transforms();
    bool has_d50_illuminant() const;
    void set_icc_profile(const FIICCPROFILE* record);
    void set_icc_profile_from(const image_freeimage& other);
    void set_icc_profile(cmsHPROFILE profile);

    // Runs the forward (or reverse) transform over every pixel in place, only
    // when the bitmap still has the layout the transform was built for; false
    // (and nothing changed) otherwise.
    bool transform_in_place(bool reverse = false);

    // Unloads the bitmap, closes the profile, deletes the transforms.
    void clear();

    void swap(image_freeimage& other) noexcept;

private:
    void decode(const QByteArray& bytes, const QString* path, const exif_tag_map& exif);
    QByteArray choose_profile(const QString& prefix, const exif_tag_map& exif);
    void handle_non_d50_profile();
    void build_transforms_to_srgb();
    void attach_icc_bytes(const QByteArray& bytes);
    void replace_bitmap(FIBITMAP* converted);

    // The Little CMS pixel type the transforms were built for (0: none).
    cmsUInt32Number transform_type = 0;
};
} // namespace ost
