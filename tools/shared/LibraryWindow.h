#pragma once
// What a run-time library with a window in the host's application holds while it is
// loaded: the open window, and the object its queued calls go to. Unloading deletes both,
// so that nothing of the library's code is left waiting in the host's event queue.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <functional>

template <typename Window> struct LibraryWindow {
    ~LibraryWindow()
    {
        if (QCoreApplication::instance()) {
            delete window.data();
            delete receiver;
        }
    }

    // Deletes the window from the event loop, then tells the host (`then`): the host may
    // unload the library from that call on.
    void CloseLater(Window* closing, std::function<void()> then)
    {
        if (!receiver)
            receiver = new QObject;
        QMetaObject::invokeMethod(
            receiver,
            [self = QPointer<Window>(closing), then = std::move(then)] {
                delete self.data();
                if (then)
                    then();
            },
            Qt::QueuedConnection);
    }

    QPointer<Window> window;
    QObject* receiver = nullptr;
};
