#include "meter/core/framereader.h"

#include "meter/core/protocol.h"

#include <algorithm>
#include <array>

namespace Meter {

namespace {

// Groups of six weighed for the rhythm at each place: enough that a stall or
// an odd cut is outweighed, few enough that a changed rhythm is followed
// within half a second at 20 ms frames.
constexpr int HistoryGroups = 24;
constexpr qsizetype KeptBytes = (HistoryGroups + 1) * FrameLength;
// What a busy host adds to a pause when it takes pieces in late: a
// difference of pauses no larger than this tells nothing.
constexpr qint64 HostNoiseNs = 5'000'000;
// Pauses kept at each place to tell how much they vary by themselves, and
// how many it takes to tell. Until then they are taken to vary by as much
// as the longest latency an adapter is set to and what a host adds: an
// adapter's timer moves a piece by up to its latency, and two places'
// pauses may differ by that for seconds while the meter's drift walks the
// timer through the frames.
constexpr qsizetype PiecePausesKept = 48;
constexpr qsizetype PiecePausesToTell = 6;
constexpr qint64 UntoldSpreadNs = 40'000'000 + HostNoiseNs;
// Groups a place must show in before the rhythm names it the start: three;
// two where its pauses were longer than an adapter and a busy host together
// make up and no other place that looks like frames began a piece (at 500
// ms frames, the third frame names it).
constexpr int ShowsNeeded = 3;
constexpr int ShowsNeededAlone = 2;
constexpr qint64 LongPauseNs = 100'000'000;
// A start shows in at least one group of this many weighed: a host that
// takes a piece in late can make any place show now and then.
constexpr int WeighedPerShow = 4;
// A start may be gainsaid now and then (a stall, an adapter cutting a
// frame), but in at most one group for this many it shows in.
constexpr int ShowsPerGainsaid = 4;
// How far outside its range a level lies before a meter would flag it.
constexpr int FarOutsideTenths = 200;

// A tail of one frame ends in 03 and the head of the next starts with 02:
// frame-looking bytes with no 03 02 inside are no such pair.
bool couldBeTailAndHead(QByteArrayView g)
{
    for (int j = 1; j < FrameLength; ++j)
        if (g[j - 1] == '\x03' && g[j] == '\x02') return true;
    return false;
}

// A frame a meter does not send: unused range bits set, or a level tens of
// dB below or above its range without the flag for it. The handshake's
// answer has a frame's shape and is no such frame.
bool meterWouldNotSend(QByteArrayView g)
{
    if (IsHandshakeReply(g)) return false;
    const quint8 range = quint8(g[1]), mode = quint8(g[2]);
    if (range & 0x78) return true;
    const int code = range & 0x07;
    if (code > 5) return false; // no range named, none to compare with
    const int tenths = (quint8(g[3]) << 8 | quint8(g[4])) & 0x7FFF;
    const int low = (80 - 10 * code) * 10, high = low + 600;
    return (tenths < low - FarOutsideTenths && !(mode & 0x80)) ||
           (tenths > high + FarOutsideTenths && !(range & 0x80));
}

struct Place
{
    std::optional<qint64> newest; // start of its newest whole group
    int run = 0;                  // frame-looking groups in a row up to the newest
    bool sure = false;            // one of them cannot be a tail and a head
    bool unsent = false;          // one of them no meter sends
    int weighed = 0;              // groups whose pauses are known
    int shows = 0;                // groups where its pause is clearly the longest
    int gainsaid = 0;             // groups where another's is clearly longer
    bool rivalled = false;        // another that looks like frames began a piece
    qint64 shortestShown = -1;    // the shortest of its pauses where it showed
    bool scattered = false;       // pieces often begin at two other places or more
};

} // namespace

void FrameReader::feed(QByteArrayView chunk, qint64 atNs)
{
    if (chunk.isEmpty()) return;
    if (lastNs_ && atNs - *lastNs_ > FrameStaleNs) lose();
    const qint64 pause = lastNs_ ? std::max<qint64>(0, atNs - *lastNs_) : -1;
    if (pause > HostNoiseNs) {
        QList<qint64>& kept = piecePauses_[size_t((bufStart_ + buf_.size()) % FrameLength)];
        kept.append(pause);
        if (kept.size() > PiecePausesKept) kept.removeFirst();
    }
    pause_.append(pause);
    pause_.resize(pause_.size() + chunk.size() - 1, 0);
    lastNs_ = atNs;
    buf_.append(chunk.data(), chunk.size());
    if (const qsizetype drop = buf_.size() - KeptBytes; drop > 0) {
        buf_.remove(0, drop);
        pause_.remove(0, drop);
        bufStart_ += drop;
    }
    decide();
}

void FrameReader::lose()
{
    bufStart_ += buf_.size();
    buf_.clear();
    pause_.clear();
    phase_.reset();
    checkedTo_ = bufStart_;
    for (QList<qint64>& kept : piecePauses_)
        kept.clear();
    // The silence before the next byte may have held bytes someone else took.
    lastNs_.reset();
}

void FrameReader::startReading()
{
    readFrom_ = bufStart_ + buf_.size();
    latest_.reset();
}

QByteArrayView FrameReader::group(qint64 at) const
{
    return QByteArrayView(buf_).sliced(at - bufStart_, FrameLength);
}

void FrameReader::decide()
{
    const qint64 end = bufStart_ + buf_.size();
    // How much the pauses before pieces vary at each place, an eighth of the
    // longest and of the shortest left out: a stall, or a piece a busy host
    // took in late, is no part of the line's rhythm.
    std::array<qint64, FrameLength> spread;
    for (size_t p = 0; p < spread.size(); ++p) {
        QList<qint64> v = piecePauses_[p];
        spread[p] = UntoldSpreadNs;
        if (v.size() < PiecePausesToTell) continue;
        std::sort(v.begin(), v.end());
        const qsizetype cut = v.size() / 8;
        spread[p] = v[v.size() - 1 - cut] - v[cut];
    }
    // Pause a is clearly longer than pause b, before bytes at places pa and
    // pb: by more than a busy host adds, and, where both began pieces, by a
    // quarter more than either place's pauses vary by themselves, so that
    // one run of an adapter's timer more or less is no difference.
    const auto longer = [&](qint64 a, int pa, qint64 b, int pb) {
        if (a - b <= HostNoiseNs) return false;
        if (b <= HostNoiseNs) return true;
        return 4 * (a - b) > 5 * std::max(spread[size_t(pa)], spread[size_t(pb)]);
    };
    std::array<Place, FrameLength> places;
    for (int p = 0; p < FrameLength; ++p) {
        Place& f = places[size_t(p)];
        const qint64 last =
            end - FrameLength - ((end - FrameLength - p) % FrameLength + FrameLength) % FrameLength;
        if (last < bufStart_) continue;
        f.newest = last;
        for (qint64 at = last; at >= bufStart_ && IsLiveFrame(group(at)); at -= FrameLength) {
            ++f.run;
            f.sure = f.sure || !couldBeTailAndHead(group(at));
            f.unsent = f.unsent || meterWouldNotSend(group(at));
        }
    }
    // In each group, the start's pause must be clearly longer than those
    // before the other places that look like frames, and no other place's
    // clearly longer than the start's (a frame written in two parts pauses
    // before its second). Where pieces often begin at two other places or
    // more, they do not follow the frames at all.
    for (int p = 0; p < FrameLength; ++p) {
        Place& f = places[size_t(p)];
        if (!f.newest) continue;
        const qint64 last = *f.newest;
        std::array<int, FrameLength> began{};
        for (qint64 at = last; at >= bufStart_ && f.weighed < HistoryGroups; at -= FrameLength) {
            const qint64* pauses = pause_.constData() + (at - bufStart_);
            if (std::find(pauses, pauses + FrameLength, -1) != pauses + FrameLength) break;
            ++f.weighed;
            for (int j = 1; j < FrameLength; ++j)
                began[size_t(j)] += pauses[j] > HostNoiseNs;
            bool shows = pauses[0] > HostNoiseNs, gainsaid = false;
            for (int j = 1; j < FrameLength; ++j) {
                const int q = (p + j) % FrameLength;
                gainsaid = gainsaid || longer(pauses[j], q, pauses[0], p);
                if (places[size_t(q)].run == 0) continue;
                shows = shows && longer(pauses[0], p, pauses[j], q);
                f.rivalled = f.rivalled || pauses[j] > HostNoiseNs;
            }
            f.gainsaid += gainsaid;
            if (!shows || gainsaid) continue;
            ++f.shows;
            if (f.shortestShown < 0 || pauses[0] < f.shortestShown) f.shortestShown = pauses[0];
        }
        f.scattered = std::count_if(began.cbegin() + 1, began.cend(), [&](int n) {
                          return n > 1 && n * WeighedPerShow > f.weighed;
                      }) > 1;
    }
    const auto at = [&](int p) -> const Place& { return places[size_t(p)]; };

    // The groups at the alignment since the last look must all be frames,
    // and, where only the rhythm gave it, frames a meter sends.
    if (phase_) {
        const Place& held = at(*phase_);
        for (qint64 g = held.newest.value_or(bufStart_ - 1);
             g >= bufStart_ && g + FrameLength > checkedTo_; g -= FrameLength)
            if (!IsLiveFrame(group(g)) || (!byBytes_ && meterWouldNotSend(group(g)))) {
                phase_.reset();
                break;
            }
    }
    checkedTo_ = end;

    std::optional<int> byBytes;
    for (int p = 0; p < FrameLength; ++p) {
        if (!at(p).sure) continue;
        if (byBytes) {
            byBytes.reset();
            break;
        }
        byBytes = p;
    }
    if (!byBytes) {
        // In a clean stream the false alignments' runs are at most one
        // longer than the true one's; a lead of two is the true alignment.
        const auto best =
            std::max_element(places.cbegin(), places.cend(),
                             [](const Place& a, const Place& b) { return a.run < b.run; });
        if (best->run >= 2 && std::all_of(places.cbegin(), places.cend(), [&](const Place& f) {
                return &f == &*best || f.run + 2 <= best->run;
            }))
            byBytes = int(best - places.cbegin());
    }
    if (byBytes) {
        phase_ = byBytes;
        byBytes_ = true;
    } else {
        // The rhythm speaks for a place that shows in many groups; only a
        // place that shows in more groups than every other can be the start:
        // a tie names none.
        const auto spokenFor = [&](const Place& f, int needed) {
            return f.shows >= needed && f.shows * WeighedPerShow >= f.weighed;
        };
        const auto aheadOfAll = [&](int p) {
            for (int q = 0; q < FrameLength; ++q)
                if (q != p && at(q).shows >= at(p).shows) return false;
            return true;
        };
        // What the rhythm alone gave holds until it speaks for another place
        // that looks like frames as much as for it: a tie does not keep it.
        if (phase_ && !byBytes_) {
            const int p = *phase_;
            for (int q = 0; q < FrameLength; ++q)
                if (q != p && at(q).run > 0 && spokenFor(at(q), ShowsNeeded) &&
                    at(q).shows >= at(p).shows)
                    phase_.reset();
        }
        for (int p = 0; p < FrameLength && !phase_; ++p) {
            const Place& f = at(p);
            const int needed =
                f.rivalled || f.shortestShown < LongPauseNs ? ShowsNeeded : ShowsNeededAlone;
            if (f.run >= needed && !f.unsent && !f.scattered && spokenFor(f, needed) &&
                f.gainsaid * ShowsPerGainsaid <= f.shows && aheadOfAll(p)) {
                phase_ = p;
                byBytes_ = false;
            }
        }
    }
    if (!phase_) return;
    const qint64 g = *at(*phase_).newest;
    // The meter's answer to a handshake has a frame's shape but is no reading.
    if (g + FrameLength > readFrom_ && !IsHandshakeReply(group(g)))
        latest_ = group(g).toByteArray();
}

} // namespace Meter
