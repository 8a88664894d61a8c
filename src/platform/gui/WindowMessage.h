#pragma once
// A window message posted to a window, as a Qt event of type QEvent::User + the message
// number (WM_USER + n arrives as QEvent::User + 0x400 + n).
#include "platform/WinTypes.h"

#include <QEvent>

class CWindowMessage : public QEvent {
public:
    static constexpr UINT WM_USER = 0x0400;
    static QEvent::Type TypeOf(UINT message) { return static_cast<QEvent::Type>(QEvent::User + message); }

    CWindowMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
        : QEvent(TypeOf(message))
        , nMessage(message)
        , wParam(wParam)
        , lParam(lParam)
    {
    }
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
};
