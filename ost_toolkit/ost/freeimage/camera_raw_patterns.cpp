/*
 * Holds one fixed list of camera-raw filename patterns, built on first use, and tests a suffix
 * against it.
 */
#include "ost/freeimage/camera_raw_patterns.h"

namespace ost
{
const QStringList& camera_raw_patterns()
{
    static const QStringList patterns = {
        "*.3fr", "*.arw", "*.bay", "*.bmq", "*.cap", "*.cine", "*.cr2", "*.crw", "*.cs1", "*.dc2", "*.dcr",
        "*.dng", "*.drf", "*.dsc", "*.erf", "*.fff", "*.hdr",  "*.ia",  "*.iiq", "*.k25", "*.kc2", "*.kdc",
        "*.mdc", "*.mef", "*.mos", "*.mrw", "*.nef", "*.nrw",  "*.orf", "*.pef", "*.ptx", "*.pxn", "*.qtk",
        "*.raf", "*.raw", "*.rdc", "*.rw2", "*.rwz", "*.sr2",  "*.srf", "*.sti", "*.x3f"};
    return patterns;
}

bool is_camera_raw_suffix(const QString& lower_case_suffix)
{
    // Each pattern without its "*." is compared exactly: "nef" matches "*.nef", but "NEF" or
    // ".nef" match nothing.
    for (const QString& pattern : camera_raw_patterns())
        if (lower_case_suffix == pattern.mid(2))
            return true;
    return false;
}
} // namespace ost
