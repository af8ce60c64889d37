#pragma once

// Qt
#include <QWidget>
#include <QtGlobal>

// A widget or model of the window found by its type, or by its object name;
// the test stops when the window lacks it.
template <class T>
T* part(QWidget& window, const char* name = nullptr)
{
    T* found = name ? window.findChild<T*>(QLatin1String(name)) : window.findChild<T*>();
    if (!found)
        qFatal("no %s in the window", name ? name : T::staticMetaObject.className());
    return found;
}
