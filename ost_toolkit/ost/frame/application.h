#pragma once

// Qt
#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace ost
{
// The event the application object is handing to its main window right now,
// or null. Lets the window tell events meant for the application (queued
// calls, timers, deferred deletes of the application object) from its own.
inline const QEvent* forwarded_application_event = nullptr;

inline bool is_forwarded_application_event(const QEvent* e)
{
    return e && e == forwarded_application_event;
}

// The application object: a QApplication that passes every event it receives
// on to its main window while that window is visible. W must make `event`
// public. GUI thread only.
template <class W>
class application : public QApplication
{
public:
    application(int& argc, char** argv) : QApplication(argc, argv) {}

    ~application() override = default;

    QPointer<W> main_window;

    bool event(QEvent* e) override
    {
        const bool result = QApplication::event(e);
        if (main_window && main_window->isVisible()) {
            const QEvent* outer = forwarded_application_event;
            forwarded_application_event = e;
            const bool window_result = main_window->event(e);
            forwarded_application_event = outer;
            return window_result;
        }
        return result;
    }
};
}
