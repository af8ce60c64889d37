#pragma once

// The fake exiftool of the tests (tests/fake_exiftool.pl), and scopes that
// switch the bridge to it. Needs OST_TEST_SOURCE_DIR defined for the test
// target.

// Local
#include "ost/exiftool/exiftool.h"
#include "ost/exiftool/exiftool_program.h"

// Qt
#include <QByteArray>
#include <QString>
#include <QtGlobal>

inline QString fake_exiftool()
{
    return qEnvironmentVariable("OST_SOURCE_DIR", QStringLiteral(OST_TEST_SOURCE_DIR)) +
        QStringLiteral("/tests/fake_exiftool.pl");
}

// Runs the bridge against the fake in `mode` (see the fake's head comment)
// with `answers` prompt answers per process, and requests waiting at most
// `timeout_ms`, while it lives. An empty mode runs `program` instead.
struct fake_exiftool_scope
{
    explicit fake_exiftool_scope(const QByteArray& mode, int answers = 0, int timeout_ms = 60000,
                                 const QString& program = fake_exiftool())
    {
        ost::exiftool::shutdown();
        qputenv("FAKE_EXIFTOOL_MODE", mode);
        qputenv("FAKE_EXIFTOOL_ANSWERS", QByteArray::number(answers));
        ost::exiftool::request_timeout_ms = timeout_ms;
        ost::exiftool::retry_after_failure();
        ost::set_exiftool_program_override(program);
    }
    ~fake_exiftool_scope()
    {
        ost::exiftool::shutdown();
        ost::set_exiftool_program_override(QString());
        ost::exiftool::request_timeout_ms = 60000;
        ost::exiftool::retry_after_failure();
        qunsetenv("FAKE_EXIFTOOL_MODE");
        qunsetenv("FAKE_EXIFTOOL_ANSWERS");
    }
    fake_exiftool_scope(const fake_exiftool_scope&) = delete;
    fake_exiftool_scope& operator=(const fake_exiftool_scope&) = delete;
};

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
