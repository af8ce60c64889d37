// Loading a 24-megapixel JPEG and TIFF through the FreeImage storage, with and
// without a colour transform, against QImageReader on the same files; and the
// libpng codec's PNG encoding against Qt's PNG writer. Prints MPix/s.

// Local
#include "ost/freeimage/image_freeimage.h"
#include "ost/freeimage/png_codec.h"

// Qt
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

// STL
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

namespace
{
// 6000 × 4000 = 24 MPix, the size of both saved files.
constexpr int width = 6000;
constexpr int height = 4000;

// Best of a few runs, in seconds.
double best_seconds(const std::function<void()>& work, int runs = 3)
{
    // Every run does the whole work, decoding and allocation included, and the minimum is kept.
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
    }
    return best;
}

double mpix_per_second(double pixels, double seconds)
{
    return pixels / 1e6 / seconds;
}

QImage test_picture(int w, int h)
{
    // Opaque alpha, red rising with x, green rising with y, blue (x ^ y) & 0xff; e.g. x = 3000, w
    // = 6000 gives red 3000 × 255 / 6000 = 127.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] =
                0xff000000u | uint32_t((x * 255 / w) << 16) | uint32_t((y * 255 / h) << 8) | uint32_t((x ^ y) & 0xff);
    }
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QImage picture = test_picture(width, height);
    const QString jpeg = dir.filePath("bench.jpg");
    const QString tiff = dir.filePath("bench.tif");
    // Saved as RGB32, so the files carry no alpha; JPEG quality 90.
    picture.convertToFormat(QImage::Format_RGB32).save(jpeg, "JPEG", 90);
    picture.convertToFormat(QImage::Format_RGB32).save(tiff, "TIFF");
    const double pixels = double(width) * height;
    // Tags passed to the storage only for the managed run, the row labelled Adobe RGB -> sRGB.
    const ost::exif_tag_map adobe{{"ColorSpace", "Uncalibrated"}, {"InteropIndex", "R03"}};

    // The storage reports every load on standard output; keep the table readable.
    std::stringstream discard;
    // Kept so standard output can be restored after the FreeImage runs.
    std::streambuf* console = std::cout.rdbuf();

    std::printf("Loading %d x %d (%.0f MPix)\n", width, height, pixels / 1e6);
    std::printf("%-6s %-32s %10s %8s\n", "file", "path", "MPix/s", "vs Qt");
    for (const QString& path : {jpeg, tiff}) {
        const char* name = path.endsWith("jpg") ? "JPEG" : "TIFF";
        const double qt = best_seconds([&] {
            QImageReader reader(path);
            QImage image = reader.read();
            // Aborting on a failed decode keeps a failed load from being timed as a fast one.
            if (image.isNull())
                std::abort();
        });
        // Only the FreeImage runs are redirected; the Qt timing above is already done.
        std::cout.rdbuf(discard.rdbuf());
        const double plain = best_seconds([&] {
            ost::image_freeimage image(path, false, ost::exif_tag_map());
            if (!image.is_valid())
                std::abort();
        });
        // Timed as load plus transform_in_place, so it is never faster than the plain load by more
        // than noise.
        const double managed = best_seconds([&] {
            ost::image_freeimage image(path, false, adobe);
            if (!image.transform_in_place())
                std::abort();
        });
        std::cout.rdbuf(console);
        std::printf("%-6s %-32s %10.1f %8s\n", name, "QImageReader", mpix_per_second(pixels, qt), "1.00");
        // Ratio is Qt's time over this time; e.g. Qt 0.4 s and FreeImage 0.2 s print 2.00, above 1
        // meaning faster than Qt.
        std::printf("%-6s %-32s %10.1f %8.2f\n", name, "FreeImage storage", mpix_per_second(pixels, plain), qt / plain);
        std::printf("%-6s %-32s %10.1f %8.2f\n", name, "FreeImage + Adobe RGB -> sRGB",
                    mpix_per_second(pixels, managed), qt / managed);
    }

    // 3000 × 2000 = 6 MPix for the PNG comparison.
    const int png_width = 3000;
    const int png_height = 2000;
    const QImage small_picture = test_picture(png_width, png_height);
    const double png_pixels = double(png_width) * png_height;
    std::vector<uint8_t> encoded;
    const double fast = best_seconds([&] {
        // Four bytes per pixel with Qt's own row stride; an ARGB32 pixel is a 32-bit value, laid
        // out in memory as B, G, R, A on little-endian machines, hence bgr.
        ost::png_codec::encode_to_memory(encoded, small_picture.constBits(), png_width, png_height, 4,
                                         small_picture.bytesPerLine(), ost::png_codec::channel_order::bgr,
                                         ost::png_codec::compression::fast);
    });
    // encoded is reused by the next encoding, so its size is taken here.
    const size_t fast_size = encoded.size();
    const double small = best_seconds([&] {
        ost::png_codec::encode_to_memory(encoded, small_picture.constBits(), png_width, png_height, 4,
                                         small_picture.bytesPerLine(), ost::png_codec::channel_order::bgr,
                                         ost::png_codec::compression::small);
    });
    const size_t small_size = encoded.size();
    QByteArray qt_bytes;
    const double qt_png = best_seconds([&] {
        // Cleared each run so the size printed is that of one encoding.
        qt_bytes.clear();
        QBuffer buffer(&qt_bytes);
        buffer.open(QIODevice::WriteOnly);
        small_picture.save(&buffer, "PNG");
    });
    std::printf("\nPNG encoding %d x %d (%.0f MPix)\n", png_width, png_height, png_pixels / 1e6);
    std::printf("%-32s %10s %8s %12s\n", "encoder", "MPix/s", "vs Qt", "bytes");
    // The byte count is cast to int to match %d.
    std::printf("%-32s %10.1f %8s %12d\n", "Qt PNG writer", mpix_per_second(png_pixels, qt_png), "1.00",
                int(qt_bytes.size()));
    std::printf("%-32s %10.1f %8.2f %12zu\n", "libpng codec, fast", mpix_per_second(png_pixels, fast), qt_png / fast,
                fast_size);
    std::printf("%-32s %10.1f %8.2f %12zu\n", "libpng codec, small", mpix_per_second(png_pixels, small), qt_png / small,
                small_size);
    return 0;
}
