// Rewrites the toolkit's widget images: gui_image_generator <folder>, run by
// hand with ost_toolkit/resources/gui as the folder after changing a drawing.

// Local
#include "gui_image_generator.h"

// Qt
#include <QDir>
#include <QFileInfo>

// STL
#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto& [name, image] : ost::draw_gui_images()) {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG")) {
            std::cerr << "can't write " << path.toStdString() << "\n";
            return 1;
        }
        std::cout << path.toStdString() << "\n";
    }
    return 0;
}
