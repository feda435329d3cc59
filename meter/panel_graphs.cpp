// The mini graphs' clicks: a trend graph opens its whole history in the
// history window, a mini histogram its class counts in the live histogram
// window, each built afresh from a snapshot of that moment.

#include "meter/panel.h"

#include "graphs/realhistogram.h"
#include "graphs/realtimegraph.h"
#include "meter/core/livestats.h"
#include "platform/graph.h"

namespace {

template <size_t N> QVector<double> counts(const std::array<long long, N>& c)
{
    return QVector<double>(c.begin(), c.end());
}

} // namespace

void Panel::CWG_Click()
{
    const LiveState& s = liveState();
    RealTimeGraph::showHistory(CWG->Axes(2).caption(), s.historyCopy(s.LevelSeries),
                               s.LevelMin01dB / 10, s.LevelMax01dB / 10, false);
}

void Panel::CWLeq_Click()
{
    const LiveState& s = liveState();
    RealTimeGraph::showHistory(CWLeq->Axes(2).caption(), s.historyCopy(s.LeqSeries), s.LeqMin,
                               s.LeqMax, false);
}

void Panel::CWSEL_Click()
{
    const LiveState& s = liveState();
    RealTimeGraph::showHistory(CWSEL->Axes(2).caption(), s.historyCopy(s.SelSeries), s.SelMin,
                               s.SelMax, true);
}

void Panel::CWInt_Click()
{
    const LiveState& s = liveState();
    RealHistogram::showCounts(QStringLiteral("0"), s.LevelMin1dB - 1, s.LevelMax1dB + 1,
                              counts(s.LiveCounts1dB));
}

void Panel::CWDec_Click()
{
    const LiveState& s = liveState();
    RealHistogram::showCounts(QStringLiteral("*.1"), s.LevelMin01dB - 1, s.LevelMax01dB + 1,
                              counts(s.LiveCounts01dB));
}
