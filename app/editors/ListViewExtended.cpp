/*
 * Emits focusGained or focusLost after the list view's own focus handling, and only if the event
 * is still accepted.
 */
#include "editors/ListViewExtended.h"

// Qt
#include <QFocusEvent>

ListViewExtended::ListViewExtended(QWidget* parent) : QListView(parent) {}

void ListViewExtended::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (event->isAccepted())
        emit focusGained();
}

void ListViewExtended::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    if (event->isAccepted())
        emit focusLost();
}
