#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

// A window as a user first sees it: on screen (exposed, or also active where keys go to it), with the events its
// showing posted (a layout, a deferred focus) handled. Decided by that state, never by a time, so that a loaded
// machine reads the window as an idle one does.
[[nodiscard]] inline bool windowSettled(QWidget* window, bool active = false)
{
    constexpr int Ceiling = 30000;
    if (!(active ? QTest::qWaitForWindowActive(window, Ceiling) : QTest::qWaitForWindowExposed(window, Ceiling)))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}
