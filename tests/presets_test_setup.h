#pragma once

// The application names the settings are kept under, and the preset types
// registered, as the renaming suites need them before their first test.

// Local
#include "renaming/presets_model.h"

// Qt
#include <QCoreApplication>

inline void set_up_presets_application()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    presets_model::register_metatypes();
}
