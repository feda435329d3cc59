#pragma once
// Live frames as the meter sends them, for the tests.

#include <QByteArray>

// 02, range, mode, level high, level low, 03; by default range 80-140 and
// FAST A running; marked sets the level's top bit.
inline QByteArray liveFrame(int tenths, quint8 range = 0x00, quint8 mode = 0x04,
                            bool marked = false)
{
    const char b[6] = {'\x02',
                       char(range),
                       char(mode),
                       char(((tenths >> 8) & 0x7F) | (marked ? 0x80 : 0)),
                       char(tenths & 0xFF),
                       '\x03'};
    return QByteArray(b, 6);
}
