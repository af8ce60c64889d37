// Local
#include "window/MainWindow.h"
#include "renaming/presets_model.h"
#include "window/startup_registrations.h"
#include "ost/frame/application.h"
#include "ost/frame/application_log.h"
#include "ost/core/async.h"
#include "ost/exiftool/exiftool.h"
#include "ost/widgets/message_box.h"
#include "ost/frame/message_handler.h"
#include "ost/frame/proxy_style.h"

// Qt
#include <QApplication>
#include <QIcon>

namespace
{
// Everything that needs the application object ends before it goes: no
// static destructor may touch a QObject afterwards.
void shut_down(ost::application<MainWindow>& app)
{
    // Background jobs are joined first, so none runs against the window or tool shut down next.
    ost::async_join();
    // If the window deleted itself on close, the QPointer is null and this delete does nothing.
    delete app.main_window.data();
    ost::exiftool::shutdown_if_running();
    ost::application_log::destroy();
}
}

int main(int argc, char** argv)
{
    // The message handler goes in before anything can log.
    ost::install_message_handler(true, false);

    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ostrova.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1.3"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvane"));

    // Qt reads this attribute only if it is set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    ost::application<MainWindow> app(argc, argv);

    // QApplication::setStyle takes ownership of the style.
    auto* style = new ost::proxy_style;
    style->set_tooltip_delay(2000);
    QApplication::setStyle(style);

    run_startup_registrations(app);

    // Fatal preset errors show as a critical box with only an OK button.
    presets_model::fatal_error_reporter = [](const QString& title, const QString& text) {
        ost::message_box::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    app.main_window = new MainWindow(nullptr);
    // If preset storage is unusable, everything is shut down and the process exits with 1 before
    // the window is shown.
    if (presets_model::preset_storage_unusable()) {
        shut_down(app);
        return 1;
    }
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // Closing the window deletes it, so shut_down later finds a null pointer.
    app.main_window->setAttribute(Qt::WA_DeleteOnClose);
    app.main_window->show();

    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/application_icon.png")));

    const int exit_code = app.exec();
    // The exit code of the event loop is returned only after shutdown.
    shut_down(app);
    return exit_code;
}
