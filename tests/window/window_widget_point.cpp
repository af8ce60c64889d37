// Prints where a named widget of a freshly built main window lies, as "x y"
// of its centre in the window's coordinates, so a test can click it in the
// real program on the same X server. Usage: window_widget_point <object name>

// Local
#include "window/MainWindow.h"
#include "renaming/presets_model.h"

// Qt
#include <QApplication>

// STL
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <object name>\n", argv[0]);
        return 2;
    }
    presets_model::register_metatypes();
    MainWindow window(nullptr);
    window.show();
    QApplication::processEvents();
    auto* widget = window.findChild<QWidget*>(QString::fromLocal8Bit(argv[1]));
    if (!widget) {
        std::fprintf(stderr, "no widget named %s\n", argv[1]);
        return 1;
    }
    const QPoint centre = widget->mapTo(&window, widget->rect().center());
    std::printf("%d %d\n", centre.x(), centre.y());
    return 0;
}
