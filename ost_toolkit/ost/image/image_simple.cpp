// Local
#include "ost/image/image_simple.h"

// Qt
#include <QImage>

namespace ost
{
template <int N, typename T>
image_simple<N, T>::image_simple(const QString& path, bool, const exif_tag_map&)
{
    // Every input format is converted to ARGB32 first, so the loop below reads 4 bytes per source
    // pixel and takes bytes 0, 1 and 2 as blue, green and red.
    const QImage image = QImage(path.trimmed()).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return;
    allocate(image.width(), image.height());
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* source = image.constScanLine(y);
        // Rows are packed: row y starts y × w × N bytes into data.
        unsigned char* target = reinterpret_cast<unsigned char*>(data) + std::size_t(y) * std::size_t(w) * N;
        if constexpr (N == 4) {
            std::memcpy(target, source, std::size_t(w) * 4);
        } else {
            for (int x = 0; x < w; ++x, source += 4, target += N) {
                if constexpr (N == 1) {
                    // Grey is the plain mean of the three colour bytes, for example (30 + 100 +
                    // 200) / 3 = 110; alpha is dropped.
                    target[0] = static_cast<unsigned char>((int(source[2]) + int(source[1]) + int(source[0])) / 3);
                } else {
                    // The bytes are reordered so that red comes first, as image_simple<3> stores
                    // them.
                    target[0] = source[2];
                    target[1] = source[1];
                    target[2] = source[0];
                }
            }
        }
    }
}

// These explicit instantiations provide the code that the extern template declarations in the
// header promise.
template class image_simple<1, unsigned char>;
template class image_simple<3, unsigned char>;
template class image_simple<4, unsigned char>;
}
