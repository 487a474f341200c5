#pragma once

// Reaching a window's widgets, actions and parts by their object names, the way tests and
// benchmarks drive a window without reaching into it.

#include <QLatin1String>
#include <QObject>

#include <stdexcept>
#include <string>

// The descendant of parent of type T named name. A missing one throws, so that a test fails
// loudly with the name (gtest reports the exception) and a benchmark stops.
template <typename T> T *Child_Named(const QObject &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    if (!child)
        throw std::runtime_error(std::string("no ") + T::staticMetaObject.className() + " named " + name + " in " +
                                 parent.objectName().toStdString());
    return child;
}
