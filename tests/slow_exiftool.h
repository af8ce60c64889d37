#pragma once

// The fake exiftool of the tests, and a switch to its slow mode for one test.
// Needs OST_TEST_SOURCE_DIR defined for the test target.

// Local
#include "ost/exiftool.h"
#include "ost/exiftool_program.h"

// Qt
#include <QString>
#include <QtGlobal>

inline QString fake_exiftool()
{
    return qEnvironmentVariable("OST_SOURCE_DIR", QStringLiteral(OST_TEST_SOURCE_DIR)) +
           QStringLiteral("/tests/fake_exiftool.pl");
}

// Switches the bridge to the slow fake exiftool while it lives.
struct slow_exiftool
{
    slow_exiftool()
    {
        ost::exiftool::shutdown();
        qputenv("FAKE_EXIFTOOL_MODE", "slow");
        qputenv("FAKE_EXIFTOOL_DELAY_MS", "150");
        ost::set_exiftool_program_override(fake_exiftool());
    }
    ~slow_exiftool()
    {
        ost::exiftool::shutdown();
        ost::set_exiftool_program_override(QString());
        qunsetenv("FAKE_EXIFTOOL_MODE");
        qunsetenv("FAKE_EXIFTOOL_DELAY_MS");
    }
};
