/*
 * Looks up the ICC profile file of the screen a window is on and opens it with Little CMS. It
 * remembers the last screen and profile path, so check_screen emits profile_changed only when the
 * profile really changed and a receiver is connected. current_profile and check_screen share
 * last_screen, had_profile and last_profile_path. An opened profile that is not emitted is closed
 * here.
 */
#include "ost/freeimage/monitor_profile_helper.h"

// Local
#include "ost/freeimage/icc_profiles.h"
#include "ost/freeimage/screen_profile_lookup.h"

// Qt
#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QMetaMethod>
#include <QWidget>

namespace ost
{
monitor_profile_helper::monitor_profile_helper(QObject* parent) : QObject(parent)
{
    // Registered so the handle can pass through queued signal connections.
    qRegisterMetaType<cmsHPROFILE>("cmsHPROFILE");
}

QString monitor_profile_helper::screen_profile_path(QWidget* window)
{
    return lookup_screen_profile_path(window);
}

cmsHPROFILE monitor_profile_helper::current_profile(QWidget* window)
{
    return current_profile(window, nullptr);
}

// changed is never set to false here, so callers start it at false. Leaving a profiled screen
// reports true; the same path seen again with had_profile set leaves it untouched.
cmsHPROFILE monitor_profile_helper::current_profile(QWidget* window, bool* changed)
{
    const QString path = screen_profile_path(window);
    if (path.isEmpty()) {
        qDebug("Current screen has no ICC profile");
        if (changed)
            *changed = had_profile;
        had_profile = false;
        return nullptr;
    }
    // A screen without a profile in between counts: A(P) -> B(none) -> A(P) reports P again.
    if (path != last_profile_path || !had_profile) {
        last_profile_path = path;
        if (changed)
            *changed = true;
    }
    had_profile = true;
    qDebug() << "Screen profile is" << path;
    // Opened anew on every call, even when the path is unchanged.
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.toLocal8Bit().constData(), "r");
    if (!profile)
        qDebug("cmsOpenProfileFromFile failed");
    return profile;
}

void monitor_profile_helper::check_screen(QWidget* window)
{
    // The first call only records the screen, so no signal is sent for the starting screen.
    const int screen = QApplication::desktop()->screenNumber(window);
    if (last_screen == -1) {
        last_screen = screen;
        return;
    }
    if (screen == last_screen)
        return;
    last_screen = screen;

    bool changed = false;
    cmsHPROFILE profile = current_profile(window, &changed);
    const QMetaMethod signal_meta = QMetaMethod::fromSignal(&monitor_profile_helper::profile_changed);
    if (!signal_meta.isValid())
        qWarning("signal_meta is invalid");
    // Moving from a profiled screen to one without a profile emits a null handle.
    if (changed && signal_meta.isValid() && isSignalConnected(signal_meta)) {
        emit profile_changed(profile, profile_description(profile));
        return;
    }
    qDebug("Profile not changed or nobody cares about it...");
    if (profile)
        cmsCloseProfile(profile);
}

QString monitor_profile_helper::profile_info(cmsHPROFILE profile, cmsInfoType type)
{
    return icc_profile_info(profile, type);
}

QString monitor_profile_helper::profile_description(cmsHPROFILE profile)
{
    return profile_info(profile, cmsInfoDescription);
}

QString monitor_profile_helper::profile_manufacturer(cmsHPROFILE profile)
{
    return profile_info(profile, cmsInfoManufacturer);
}

QString monitor_profile_helper::profile_model(cmsHPROFILE profile)
{
    return profile_info(profile, cmsInfoModel);
}
} // namespace ost
