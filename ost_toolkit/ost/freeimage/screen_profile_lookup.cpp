/*
 * Finds the ICC profile that an X11 session publishes for the screen a widget is on, and turns it
 * into a file path. lookup_screen_profile_path calls the function installed with
 * set_screen_profile_lookup when there is one. Otherwise it runs x11_screen_profile_bytes and
 * passes the bytes to cache_screen_profile. The bytes are read over a separate xcb connection; the
 * connection and every reply are released by unique_ptr deleters on each return path. The
 * installed function is kept in one function-local static that both entry points share, with no
 * lock around it.
 */
#include "ost/freeimage/screen_profile_lookup.h"

// Qt
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

// xcb
#include <xcb/xcb.h>

// STL
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ost
{
namespace
{
screen_profile_lookup_function& installed_lookup()
{
    // Empty until set_screen_profile_lookup installs a function; while it is empty, the platform
    // path is taken.
    static screen_profile_lookup_function lookup;
    return lookup;
}

struct xcb_connection_closer
{
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// xcb hands back replies allocated with malloc, and the caller must release them with free.
struct free_deleter
{
    void operator()(void* reply) const { std::free(reply); }
};

QString platform_lookup(QWidget* window)
{
    return cache_screen_profile(x11_screen_profile_bytes(window));
}
} // namespace

QString lookup_screen_profile_path(QWidget* window)
{
    const screen_profile_lookup_function& lookup = installed_lookup();
    return lookup ? lookup(window) : platform_lookup(window);
}

void set_screen_profile_lookup(screen_profile_lookup_function lookup)
{
    installed_lookup() = std::move(lookup);
}

QByteArray x11_screen_profile_bytes(QWidget* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return QByteArray();
    // The native window and its screen belong to the top-level window, not to the child widget
    // passed in.
    QWidget* top = window->window();
    QWindow* handle = top->windowHandle();
    // A widget that has never been shown has no platform window yet, so there is no id to ask the
    // X server about.
    if (!handle || !handle->handle())
        return QByteArray();
    const auto native_window = static_cast<xcb_window_t>(handle->winId());

    // Monitor n within the X screen: the window's place among its screen's siblings.
    int monitor = 0;
    if (QScreen* screen = handle->screen())
        monitor = std::max(0, screen->virtualSiblings().indexOf(screen));

    // A new connection to the display named by DISPLAY, separate from Qt's own connection.
    std::unique_ptr<xcb_connection_t, xcb_connection_closer> connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return QByteArray();
    xcb_connection_t* c = connection.get();

    // Only the root field is used, because the profile is stored on the root window of the
    // window's X screen.
    std::unique_ptr<xcb_get_geometry_reply_t, free_deleter> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, native_window), nullptr));
    if (!geometry)
        return QByteArray();

    const QByteArray name = monitor == 0 ? QByteArray("_ICC_PROFILE") : "_ICC_PROFILE_" + QByteArray::number(monitor);
    // With only_if_exists set to 1, an atom nobody has created comes back as XCB_ATOM_NONE instead
    // of being created, which means no profile was published.
    std::unique_ptr<xcb_intern_atom_reply_t, free_deleter> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return QByteArray();

    // The length is counted in 32-bit units; 64 MB covers any real profile.
    std::unique_ptr<xcb_get_property_reply_t, free_deleter> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, geometry->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 16u * 1024u * 1024u),
        nullptr));
    // A profile is a byte string; a property with any other element size is treated as no profile.
    if (!property || property->format != 8)
        return QByteArray();
    const int length = xcb_get_property_value_length(property.get());
    if (length <= 0)
        return QByteArray();
    // The bytes are copied out here, before the reply holding them is freed.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())), length);
}

QString cache_screen_profile(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/ost/screen_profiles");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QString();
    // The SHA-256 hex digest is 64 characters, so the same bytes always give the same file name.
    const QString path = folder + '/' +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + ".icc";
    QFile existing(path);
    // An existing file of that name and the same length is taken as already written, so repeated
    // lookups do not rewrite it.
    if (existing.exists() && existing.size() == bytes.size())
        return path;
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never finds a
    // half-written profile under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QString();
    return path;
}
} // namespace ost
