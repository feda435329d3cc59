/*
 * Builds the meter's command bytes and tests the bytes it sends back.
 */
#include "meter/core/protocol.h"

namespace Meter {

QString SettingName(char letter)
{
    switch (letter) {
    case CmdFreqWeighting:
        return QStringLiteral("AC");
    case CmdTimeWeighting:
        return QStringLiteral("FSI");
    case CmdRangeUp:
        return QStringLiteral("Up");
    case CmdRangeDown:
        return QStringLiteral("Down");
    default:
        return QString(QLatin1Char(letter));
    }
}

QByteArray RemoteKeyCommand(int keyCode)
{
    // Bytes 1 and 2 stay zero.
    if (keyCode < 1 || keyCode > 10) return {};
    QByteArray b(4, '\0');
    b[0] = CmdKey;
    b[3] = char(keyCode);
    return b;
}

bool IsLiveFrame(QByteArrayView six)
{
    return six.size() == FrameLength && six[0] == '\x02' && six[FrameLength - 1] == '\x03';
}

bool IsHandshakeReply(QByteArrayView six)
{
    return six == QByteArrayView(HandshakeReply, FrameLength);
}

Handshake JudgeHandshake(QByteArrayView heard)
{
    // Fewer than six bytes cannot hold a whole reply.
    if (heard.size() < FrameLength) return Handshake::TooFew;
    const QByteArrayView reply(HandshakeReply, FrameLength);
    // Tries each copy of the reply, the latest first.
    for (qsizetype at = heard.lastIndexOf(reply); at >= 0;
         at = at > 0 ? heard.lastIndexOf(reply, at - 1) : -1) {
        // Frames the meter sent after its reply follow it whole.
        qsizetype after = at + FrameLength;
        while (heard.size() - after >= FrameLength && IsLiveFrame(heard.sliced(after, FrameLength)))
            after += FrameLength;
        // Answered when the reply and the whole frames after it reach the end exactly, or when
        // only the start of an unfinished frame (02) remains. Otherwise the next earlier copy is
        // tried.
        if (after == heard.size() || (heard[after] == '\x02' && heard.size() - after < FrameLength))
            return Handshake::Answered;
    }
    return Handshake::NotAnswered;
}

} // namespace Meter
