#pragma once
// Stands in for the Windows colour-management calls (GetDC, MonitorFromWindow,
// EnumDisplayMonitors, GetICMProfileW) that give the ICC profile file of the
// screen a window is on. Promises: on X11, the profile published for the
// window's screen (_ICC_PROFILE on the root window of its X screen,
// _ICC_PROFILE_<n> for monitor n > 0 within that root) written to a per-user
// cache file named after a hash of the profile bytes, so a different profile
// always gives a different path; an empty path on other platforms, when the
// property is absent or when the window has no native window yet. The lookup
// can be replaced (tests). GUI thread only.

// Qt
#include <QByteArray>
#include <QString>

// STL
#include <functional>

class QWidget;

namespace ost
{
using screen_profile_lookup_function = std::function<QString(QWidget* window)>;

// The profile file of the window's screen, or an empty string.
QString lookup_screen_profile_path(QWidget* window);

// Replaces the lookup; an empty function restores the platform's own.
void set_screen_profile_lookup(screen_profile_lookup_function lookup);

// The platform's lookup: the profile bytes of the window's screen (X11 only).
QByteArray x11_screen_profile_bytes(QWidget* window);

// Writes the bytes once to the cache file named after their hash; its path,
// or an empty string when the bytes are empty or cannot be written.
QString cache_screen_profile(const QByteArray& bytes);
} // namespace ost
