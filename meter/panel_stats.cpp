// The running statistics on the boards, and each sample on the live list,
// the mini graphs and the mini histograms, as the session takes them.

#include "meter/panel.h"

#include "meter/core/livestats.h"
#include "platform/graph.h"
#include "platform/grid.h"
#include "platform/recordlistview.h"

#include <QLabel>

namespace {

template <size_t N> QVector<double> asValues(const std::array<long long, N>& counts)
{
    QVector<double> v(static_cast<qsizetype>(N));
    for (size_t i = 0; i < N; ++i)
        v[qsizetype(i)] = double(counts[i]);
    return v;
}

} // namespace

void Panel::showCounted(bool newMax)
{
    const LiveState& s = liveState();
    if (newMax) {
        BoardMaxdB->setCaption(session_->meter().LevelText);
        BoardMaxTime->setCaption(s.MaxTime);
    }
    BoardLeq->setCaption(s.LeqText);
    BoardSEL->setCaption(s.SelText);
}

void Panel::showSample(double L, bool listed)
{
    const LiveState& s = liveState();
    if (listed) {
        for (FlexGrid* g : GridN)
            g->setRow(g->rows() - 1);
        if (s.LiveCount > 3) {
            // Keep the newest rows in view; the coupling keeps the three aligned.
            const int top = GridN[2]->topRow() + 1;
            for (FlexGrid* g : GridN)
                g->setTopRow(top);
        }
    }
    CWG->ChartY(L);
    CWLeq->ChartY(ValueOfText(s.LeqText));
    CWSEL->ChartY(ValueOfText(s.SelText));
    CWInt->Axes(1).SetMinMax(s.LevelMin1dB - 1, s.LevelMax1dB + 1);
    CWInt->PlotY(asValues(s.LiveCounts1dB));
    CWDec->Axes(1).SetMinMax(s.LevelMin01dB - 1, s.LevelMax01dB + 1);
    CWDec->PlotY(asValues(s.LiveCounts01dB));
    const bool tenths = s.showTenths();
    CWInt->setVisible(!tenths);
    CWDec->setVisible(tenths);
}

void Panel::showRecordedLine(bool recording)
{
    if (!recording) {
        LblFileName->clear();
        LblCount->clear();
        LblRec->clear();
        return;
    }
    LblCount->setText(QString::number(recordingState().RecordedLines));
    LblCount->show();
    LblRec->setText(QStringLiteral("Rec"));
}
