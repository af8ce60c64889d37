#pragma once

// Little CMS
#include <lcms2.h>

// Qt
#include <QByteArray>
#include <QString>

// STL
#include <cstdint>

namespace ost
{
// Big-endian ICC words to host order.
std::uint32_t swap_bytes_32(std::uint32_t value);
double s15fixed16_to_double(std::int32_t value);
// floor(v × 65536 + 0.5), the form the D50 comparison uses.
std::int32_t double_to_s15fixed16(double value);

// The built-in Adobe RGB (1998) profile ":/data/icc/AdobeRGB1998.icc"; the
// caller closes it. Null (with a message) when the resource cannot be opened.
cmsHPROFILE load_adobe_rgb_profile();
// A new sRGB profile; the caller closes it.
cmsHPROFILE srgb_profile();

// The profile's bytes as Little CMS serialises them; empty for a null profile.
QByteArray icc_profile_bytes(cmsHPROFILE profile);

// English text of a profile info field (cmsInfoDescription, ...); empty for
// a null profile or a failed query.
QString icc_profile_info(cmsHPROFILE profile, cmsInfoType type);
} // namespace ost

// Registers the toolkit's ICC resources, which live in a static library.
void ost_init_icc_resources();
