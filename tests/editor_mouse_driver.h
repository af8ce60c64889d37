#pragma once

// Mouse input for the block and replacement editors' fixtures: presses,
// releases, moves with the left button held, clicks and drags on one widget,
// each followed by a settled layout.

// Qt
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QtTest>

struct editor_mouse_driver
{
    // Runs queued shows and the pending layout pass; deferred deletes stay pending.
    void settle()
    {
        QCoreApplication::processEvents();
        target->layout()->activate();
    }

    // Labels in layout order that carry the given property.
    QList<QLabel*> labels_with(const char* property) const
    {
        QList<QLabel*> result;
        for (int i = 0; i < target->layout()->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(target->layout()->itemAt(i)->widget());
            if (label && label->property(property).isValid())
                result << label;
        }
        return result;
    }

    void press(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(target, Qt::LeftButton, modifiers, pos);
    }

    void release(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(target, Qt::LeftButton, modifiers, pos);
    }

    // QTest::mouseMove carries no button state, so the move is sent directly.
    void move(QPoint pos)
    {
        QMouseEvent event(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        settle();
    }

    void click(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(pos, modifiers);
        release(pos, modifiers);
        settle();
    }

    void drag(QPoint from, QPoint to)
    {
        press(from);
        for (int step = 1; step <= 4; ++step)
            move(from + (to - from) * step / 4);
        release(to);
        settle();
    }

    // The widget the input goes to; set by the fixture before the first call.
    QWidget* target = nullptr;
};
