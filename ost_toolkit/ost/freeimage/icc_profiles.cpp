/*
 * Helpers for ICC data. They convert byte order and s15Fixed16 numbers for reading profile
 * headers, supply the built-in Adobe RGB and sRGB profiles, and turn Little CMS queries into Qt
 * byte arrays and strings.
 */
#include "ost/freeimage/icc_profiles.h"

// Qt
#include <QFile>

// STL
#include <cmath>
#include <cwchar>
#include <iostream>
#include <vector>

void ost_init_icc_resources()
{
    Q_INIT_RESOURCE(icc);
}

namespace ost
{
std::uint32_t swap_bytes_32(std::uint32_t value)
{
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return ((value & 0xffu) << 24) | ((value & 0xff00u) << 8) | ((value >> 8) & 0xff00u) | (value >> 24);
}

double s15fixed16_to_double(std::int32_t value)
{
    // The magnitude is taken in unsigned arithmetic so INT32_MIN negates without overflow. For
    // example, 0x00018000 gives 1.5, and its negation gives -1.5.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const double result = double(magnitude >> 16) + double(magnitude & 0xffff) / 65536.0;
    return value < 0 ? -result : result;
}

std::int32_t double_to_s15fixed16(double value)
{
    // Rounds to the nearest step of 1/65536: 1.5 gives 98304.
    return static_cast<std::int32_t>(std::floor(value * 65536.0 + 0.5));
}

cmsHPROFILE load_adobe_rgb_profile()
{
    // The resource has to be registered before QFile can find it.
    ost_init_icc_resources();
    QFile file(":/data/icc/AdobeRGB1998.icc");
    if (!file.open(QIODevice::ReadOnly)) {
        std::cout << "Couldn't load embedded AdobeRGB profile!" << std::endl;
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
}

cmsHPROFILE srgb_profile()
{
    return cmsCreate_sRGBProfile();
}

QByteArray icc_profile_bytes(cmsHPROFILE profile)
{
    if (!profile)
        return QByteArray();
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size; the second fills a buffer of that
    // size.
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return QByteArray();
    QByteArray bytes(static_cast<int>(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return QByteArray();
    bytes.resize(static_cast<int>(size));
    return bytes;
}

QString icc_profile_info(cmsHPROFILE profile, cmsInfoType type)
{
    if (!profile)
        return QString();
    // The same two-step query: a null buffer returns the number of bytes needed.
    const cmsUInt32Number size = cmsGetProfileInfo(profile, type, "en", "US", nullptr, 0);
    if (size == 0)
        return QString();
    // wchar_t is 4 bytes here; size counts bytes.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (cmsGetProfileInfo(profile, type, "en", "US", buffer.data(), size) == 0)
        return QString();
    const std::size_t length = wcsnlen(buffer.data(), buffer.size());
    return QString::fromWCharArray(buffer.data(), static_cast<int>(length));
}
} // namespace ost
