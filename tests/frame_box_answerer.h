#pragma once

// Answers the next modal message box from a timer, so a test can drive code
// that runs a box with exec(). Records the box's title and text.

// Qt
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

class frame_box_answerer : public QObject
{
public:
    // Clicks `button` (or closes the box without an answer when NoButton).
    explicit frame_box_answerer(QMessageBox::StandardButton button = QMessageBox::Ok) : answer(button)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    int boxes_seen = 0;
    QString title;
    QString text;
    QStringList button_texts;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last_box)
            return;
        last_box = box;
        ++boxes_seen;
        title = box->windowTitle();
        text = box->text();
        button_texts.clear();
        for (QAbstractButton* b : box->buttons())
            button_texts << b->text();
        if (answer == QMessageBox::NoButton) {
            box->reject();
            return;
        }
        if (QAbstractButton* b = box->button(answer))
            b->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton answer;
    QTimer timer;
    QPointer<QMessageBox> last_box;
};
