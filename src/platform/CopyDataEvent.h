#pragma once
// A block of bytes handed to a window by another component, with a data word that names
// what it is (in place of the window message that carries such a block).
#include <QByteArray>
#include <QEvent>
#include <cstdint>

class CopyDataEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x004A);

    CopyDataEvent(uintptr_t data, QByteArray bytes) : QEvent(kType), dwData(data), payload(std::move(bytes)) {}

    uintptr_t dwData;     // what the block is
    QByteArray payload;   // the block
};
