/*
 * Helpers used beside the FreeImage image class: a natural string order that compares digit runs
 * by numeric value, Cohen–Sutherland line clipping against a rectangle, a FreeImage format guess
 * from file contents or else the file suffix, and a per-channel colour tint for a QImage.
 * natural_less depends on is_digit and compare_digit_runs agreeing on what a digit is, and
 * clip_line depends on the bit layout outcode returns.
 */
#include "ost/freeimage/image_helpers.h"

// Local
#include "ost/freeimage/image_freeimage.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QFile>

// STL
#include <cmath>
#include <iostream>
#include <map>

namespace ost
{
namespace
{
// ASCII 0 to 9 are accepted directly; above 127, any Unicode decimal digit counts, so non-Latin
// digits also form numeric runs.
bool is_digit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return true;
    return u > 127 && c.category() == QChar::Number_DecimalDigit;
}

// Compares two digit runs by value without building the number, so runs of
// any length order correctly.
int compare_digit_runs(const QString& a, int a_begin, int a_end, const QString& b, int b_begin, int b_end)
{
    // Leading zeros are skipped but the last digit is kept, so "0070" is treated as "70" and "0"
    // stays one digit.
    while (a_begin < a_end - 1 && a[a_begin].digitValue() == 0)
        ++a_begin;
    while (b_begin < b_end - 1 && b[b_begin].digitValue() == 0)
        ++b_begin;
    const int a_length = a_end - a_begin;
    const int b_length = b_end - b_begin;
    // After trimming, a longer run is the larger number, e.g. "100" against "99" gives 1 without
    // reading any digit.
    if (a_length != b_length)
        return a_length < b_length ? -1 : 1;
    for (; a_begin < a_end; ++a_begin, ++b_begin) {
        const int da = a[a_begin].digitValue();
        const int db = b[b_begin].digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}
} // namespace

bool natural_less(const QString& a, const QString& b)
{
    // An empty string sorts before any non-empty one, and two empty strings are not less than each
    // other.
    if (a.isEmpty())
        return !b.isEmpty();
    if (b.isEmpty())
        return false;
    int i = 0;
    int j = 0;
    for (;;) {
        if (i >= a.size())
            return j < b.size();
        if (j >= b.size())
            return false;
        const QChar ca = a[i];
        const QChar cb = b[j];
        const bool da = is_digit(ca);
        const bool db = is_digit(cb);
        // At the same position a digit sorts before a non-digit, so "a1" < "ab".
        if (da && !db)
            return true;
        if (db && !da)
            return false;
        if (da && db) {
            int i_end = i;
            while (i_end < a.size() && is_digit(a[i_end]))
                ++i_end;
            int j_end = j;
            while (j_end < b.size() && is_digit(b[j_end]))
                ++j_end;
            // Whole runs are compared by value, so "file9" < "file10". Runs that differ only in
            // zero padding ("07" and "7") count as equal, and the scan continues after both.
            const int order = compare_digit_runs(a, i, i_end, b, j, j_end);
            if (order != 0)
                return order < 0;
            i = i_end;
            j = j_end;
            continue;
        }
        // Other characters compare by UTF-16 code unit, so the order is case-sensitive.
        if (ca != cb)
            return ca.unicode() < cb.unicode();
        ++i;
        ++j;
    }
}

// Bits are 1 left of x 0, 2 right of x_max, 4 above y 0 and 8 below y_max; the inside range is
// inclusive at both ends.
int outcode(int x, int y, int x_max, int y_max)
{
    int code = 0;
    if (x < 0)
        code |= 1;
    else if (x > x_max)
        code |= 2;
    if (y < 0)
        code |= 4;
    else if (y > y_max)
        code |= 8;
    return code;
}

// The endpoints are changed in place. It returns false when a segment remains inside, and true
// when the line is wholly outside and nothing should be drawn.
bool clip_line(int& x0, int& y0, int& x1, int& y1, int x_max, int y_max)
{
    int code0 = outcode(x0, y0, x_max, y_max);
    int code1 = outcode(x1, y1, x_max, y_max);
    for (;;) {
        if ((code0 | code1) == 0)
            return false;
        if ((code0 & code1) != 0)
            return true;
        // The divisions cannot be by zero: for example, when this endpoint has bit 8 the other
        // lacks it, so the two y values differ.
        const bool first = code0 != 0;
        const int code = first ? code0 : code1;
        const float fx0 = float(x0), fy0 = float(y0), fx1 = float(x1), fy1 = float(y1);
        float x = 0.0f;
        float y = 0.0f;
        if (code & 8) {
            x = fx0 + (float(y_max) - fy0) * (fx1 - fx0) / (fy1 - fy0);
            y = float(y_max);
        } else if (code & 4) {
            x = fx0 + (0.0f - fy0) * (fx1 - fx0) / (fy1 - fy0);
            y = 0.0f;
        } else if (code & 2) {
            y = fy0 + (fy1 - fy0) * (float(x_max) - fx0) / (fx1 - fx0);
            x = float(x_max);
        } else {
            y = fy0 + (fy1 - fy0) * (0.0f - fx0) / (fx1 - fx0);
            x = 0.0f;
        }
        if (first) {
            // The intersection is truncated to int and re-coded before the loop repeats. Example:
            // (-10,0) to (10,10) with limits 20: the left edge gives y = 10*10/20 = 5, so the
            // endpoint becomes (0,5), code 0, and the function returns false.
            x0 = int(x);
            y0 = int(y);
            code0 = outcode(x0, y0, x_max, y_max);
        } else {
            x1 = int(x);
            y1 = int(y);
            code1 = outcode(x1, y1, x_max, y_max);
        }
    }
}

// FreeImage first inspects the file itself. The suffix is consulted only when that returns
// FIF_UNKNOWN, and an unlisted suffix returns that same value.
int freeimage_format_from_extension(const QString& path)
{
    freeimage_init();
    // FreeImage's wide-character functions do not work on this platform.
    const int found = FreeImage_GetFileType(QFile::encodeName(path).constData(), 0);
    if (found != FIF_UNKNOWN)
        return found;

    const QString lower = path.toLower();
    const int dot = lower.lastIndexOf('.');
    // A path with no dot uses the whole lowercased path as its suffix.
    const QString suffix = dot < 0 ? lower : lower.mid(dot + 1);
    std::cout << "ending"
              << ": " << suffix.toStdString() << " "
              << "(int)ret"
              << ": " << found << " " << std::endl;

    static const std::map<QString, int> table = {
        {"bmp", 0},     {"ico", 1},   {"jpg", 2},   {"jpeg", 2}, {"jpe", 2},     {"jfif", 2}, {"jng", 3},
        {"koala", 4},   {"koa", 4},   {"lbm", 5},   {"iff", 5},  {"mng", 6},     {"pbm", 7},  {"pnm", 7},
        {"pbmraw", 8},  {"pcd", 9},   {"pcx", 10},  {"pgm", 11}, {"pgmraw", 12}, {"png", 13}, {"ppm", 14},
        {"ppmraw", 15}, {"ras", 16},  {"tga", 17},  {"icb", 17}, {"vda", 17},    {"vst", 17}, {"tiff", 18},
        {"tif", 18},    {"wbmp", 19}, {"psd", 20},  {"cut", 21}, {"xbm", 22},    {"bm", 22},  {"xpm", 23},
        {"pm", 23},     {"dds", 24},  {"gif", 25},  {"hdr", 26}, {"faxg3", 27},  {"g3", 27},  {"sgi", 28},
        {"bw", 28},     {"rgb", 28},  {"rgba", 28}, {"exr", 29}, {"j2k", 30},    {"j2c", 30}, {"jp2", 31},
        {"jpf", 31},    {"jpm", 31},  {"jpg2", 31}, {"jpx", 31}, {"jpc", 31},    {"mj2", 31}, {"pfm", 32},
        {"pict", 33},   {"pic", 33},  {"pct", 33},  {"raw", 34}, {"webp", 35},   {"jxr", 36}, {"hdp", 36},
        {"wdp", 36}};
    const auto hit = table.find(suffix);
    return hit == table.end() ? found : hit->second;
}

// The image is taken by value, so the caller's copy is not changed. The factors are ordered blue,
// green, red, alpha to match x % 4, which is Format_ARGB32's byte order in memory on little-endian
// machines. Example: byte 200 with red 128 gives round(200*128/255) = 100.
QImage tinted(QImage image, const QColor& colour)
{
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const float factor[4] = {float(colour.blue()) / 255.0f, float(colour.green()) / 255.0f,
                             float(colour.red()) / 255.0f, float(colour.alpha()) / 255.0f};
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width() * 4; ++x) {
            const long v = std::lround(float(row[x]) * factor[x % 4]);
            row[x] = static_cast<uchar>(v > 255 ? 255 : v);
        }
    }
    return image;
}
} // namespace ost
