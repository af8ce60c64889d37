// Writes a JPEG photo of the given size for the tests that drive the real
// program. Usage: make_test_photo <path> <width> <height>

// Qt
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

// STL
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <path> <width> <height>\n", argv[0]);
        return 2;
    }
    const int width = QByteArray(argv[2]).toInt();
    const int height = QByteArray(argv[3]).toInt();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot make a %d x %d image\n", width, height);
        return 1;
    }
    {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(200, 80, 40));
        gradient.setColorAt(1, QColor(30, 90, 200));
        painter.fillRect(image.rect(), gradient);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "JPEG", 90)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
