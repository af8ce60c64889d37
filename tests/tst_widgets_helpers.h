#pragma once

// Helpers shared by the widget suites: answering a modal dialog from a timer
// and rendering a widget onto a transparent image.

// Qt
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// STL
#include <functional>

// Runs `action` once on the next modal widget that is shown (polled every
// 10 ms through QApplication::activeModalWidget) and then stops.
class modal_answerer : public QObject
{
public:
    explicit modal_answerer(std::function<void(QWidget*)> action) : action(std::move(action))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            timer.stop();
            ++answered;
            this->action(modal);
        });
        timer.start();
    }

    int answered = 0;

private:
    std::function<void(QWidget*)> action;
    QTimer timer;
};

// The widget painted onto a transparent ARGB32 image of its size, without
// the window background.
inline QImage render_transparent(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
