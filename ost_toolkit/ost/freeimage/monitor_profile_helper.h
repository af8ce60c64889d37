#pragma once

// Little CMS
#include <lcms2.h>

// Qt
#include <QObject>
#include <QString>

class QWidget;

namespace ost
{
// Finds the ICC profile of the screen a window is on and says when the window
// has moved to a screen with another profile. The helper keeps no profile:
// every handle it returns or emits belongs to the receiver, who closes it.
// GUI thread only.
class monitor_profile_helper : public QObject
{
    Q_OBJECT

public:
    explicit monitor_profile_helper(QObject* parent = nullptr);

    // The profile of the window's screen, or null; the caller closes it.
    cmsHPROFILE current_profile(QWidget* window);
    cmsHPROFILE current_profile(QWidget* window, bool* changed);
    // Run when the window may have moved to another screen.
    void check_screen(QWidget* window);

    static QString screen_profile_path(QWidget* window);

    static QString profile_info(cmsHPROFILE profile, cmsInfoType type);
    static QString profile_description(cmsHPROFILE profile);
    static QString profile_manufacturer(cmsHPROFILE profile);
    static QString profile_model(cmsHPROFILE profile);

    int last_screen = -1;
    bool had_profile = false;
    QString last_profile_path;

signals:
    void profile_changed(cmsHPROFILE new_profile, QString profile_description);
};
} // namespace ost
