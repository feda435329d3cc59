#pragma once
// Finds the meter's live frames in the bytes of the line and keeps track of
// where frames start, across reads and ticks, so that a reading is only ever
// taken from six bytes that are one frame.
//
// A frame is 02 x x x x 03 and its inner bytes may be 02 and 03 as well, so
// the tail of one frame and the head of the next can look like a frame too
// (02 00 04 03 02 03 sent twice holds 02 03 02 00 04 03). Where frames start
// is found from:
// - the bytes: six bytes that look like a frame and hold no 03 02 cannot be
//   a tail and a head, so they are a frame; and frames that run on one
//   alignment clearly longer than on any other;
// - the line's rhythm. A meter writes a frame's bytes back to back; an
//   adapter hands them on when its latency timer runs out, cutting a frame
//   or bunching several into one piece, and a busy host takes pieces in
//   late. A place shows as a start in a group of six when its pause is
//   clearly longer than those at the other places that look like frames,
//   and no other place's pause is clearly longer than its own; clearly
//   means by more than a busy host adds, and where both began pieces, by
//   more than the pauses at either place vary by themselves. So pauses of
//   10.16 and 10.04 ms are alike however many frames agree, pauses of 55 and
//   45 ms that each vary by 3 ms are not, and one run of an adapter's timer
//   more or less is no difference. Bunched bytes tell nothing. A place is
//   the start when it shows in a few groups, in a quarter of them at least,
//   in four times as many as it is gainsaid, and in more than any other
//   place; and not where pieces often begin at two other places or more.
// - content a meter does not send (unused range bits set, a level tens of dB
//   outside its range with no flag for it), which bars an alignment that
//   only the rhythm speaks for.
// Once found, an alignment is a fact of the byte count: it holds until a
// group at it is no frame, until bytes may have been lost (a long silence,
// lose()), or, where the rhythm alone gave it, until the rhythm speaks as
// much for another place that looks like frames (a tie does not keep it)
// or it holds what no meter sends. The rhythm never overturns what the
// bytes proved: a meter that writes a frame's tail late would make it point
// at the tail. Where nothing tells, no reading.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <optional>

namespace Meter {

// A silence longer than this (twice a live tick's whole budget) may have held
// bytes lost to a full buffer, or a meter unplugged in the middle of a
// frame: where frames start is found anew after it.
inline constexpr qint64 FrameStaleNs = 2'000'000'000;

class FrameReader
{
public:
    // One piece of the line as it arrived, at atNs on a monotonic clock.
    // Pieces are fed in the order they came; a piece is bytes that came
    // together, so the pauses between pieces are the line's rhythm.
    void feed(QByteArrayView chunk, qint64 atNs);
    // Someone else read the line: where frames start is not known.
    void lose();
    // From now on only frames that end after this point are readings.
    void startReading();

    // The newest frame completed since startReading(), six bytes.
    std::optional<QByteArray> latest() const { return latest_; }
    bool aligned() const { return phase_.has_value(); }

private:
    void decide();
    QByteArrayView group(qint64 at) const;

    QByteArray buf_;      // the newest bytes of the line
    QList<qint64> pause_; // before each byte of buf_, in ns; -1 where not known
    // The recent pauses before pieces that began at each place of six.
    std::array<QList<qint64>, 6> piecePauses_;
    qint64 bufStart_ = 0;      // stream position of buf_[0]
    std::optional<int> phase_; // stream position mod 6 where frames start
    bool byBytes_ = false;     // the bytes said so, not the rhythm alone
    qint64 checkedTo_ = 0;     // groups at phase_ ending up to here were frames
    qint64 readFrom_ = 0;      // frames ending at or before this are no readings
    std::optional<QByteArray> latest_;
    std::optional<qint64> lastNs_;
};

} // namespace Meter
