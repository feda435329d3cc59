/*
 * Builds the real time graph window on the shared GraphicPlotWindow layout, keeps its two design
 * cursors, and fills it through showHistory. showHistory stores the caption and ranges in the
 * shared graph state, fills the axis edits while GraphLoading is set, then sets the axes and plots
 * the samples. CmdReset_Click reads the same state back into the edits and axes. X starts at 1 in
 * both.
 */
#include "graphs/realtimegraph.h"

#include "common/graphstate.h"
#include "graphs/windowparts.h"
#include "platform/graph.h"
#include "platform/numedit.h"
#include "platform/windows.h"

RealTimeGraph::RealTimeGraph(QWidget* parent)
    : GraphicPlotWindow({.caption = QStringLiteral("Real Time Graph"),
                         .client = QSize(10560, 8295),
                         .graph = QRect(120, 120, 10320, 5280),
                         .frame = QRect(120, 5400, 10335, 2775),
                         .range = QRect(240, 600, 3375, 1935),
                         .unitLeft = 2040,
                         .unitWidth = 1300,
                         .track = QRect(3840, 600, 2775, 1935),
                         .chooser = QRect(240, 480, 2295, 315),
                         .cursorInfo = QRect(6840, 600, 3255, 1455),
                         .yCaption = QStringLiteral("Value ( Y ) :"),
                         .yLeft = 510,
                         .yWidth = 1410,
                         .positionWidth = 1215,
                         .reset = QRect(6840, 2160, 1455, 375),
                         .printLeft = 8640},
                        parent)
{
    // The cursors added here survive choosing Normal, because onNormal is Keep below.
    GraphWindow::addDesignCursors(CWGraph1);

    GraphTools::Setup s = toolSetup();
    s.onNormal = GraphTools::CursorRule::Keep;
    s.reset = [this] { CmdReset_Click(); };
    // This reports true only while showHistory fills the edits with GraphLoading set.
    s.editsHeld = [] { return graphState().GraphLoading; };
    s.print.note = true;
    s.print.emptyYCaption = true;
    s.print.clientTwips = QSize(11550, 8295);
    s.print.graphTwips = QPoint(720, 720);

    move(0, 0);
    startTools(std::move(s));
}

void RealTimeGraph::CmdReset_Click()
{
    const GraphState& g = graphState();
    AxisMax(1)->setValue(g.RealTimeXMax);
    // X restarts at 1, as in showHistory, and its maximum comes from the sample count.
    AxisMin(1)->setValue(1);
    AxisMax(2)->setValue(g.RealTimeYMax);
    AxisMin(2)->setValue(g.RealTimeYMin);
    CWGraph1->Axes(2).SetMinMax(g.RealTimeYMin, g.RealTimeYMax);
    CWGraph1->Axes(1).SetMinMax(1, g.RealTimeXMax);
}

void RealTimeGraph::showHistory(const QString& caption, const QVector<double>& samples, double yMin,
                                double yMax, bool showFirst)
{
    Windows::unload<RealTimeGraph>();
    GraphState& g = graphState();
    g.RealTimeYMax = yMax;
    g.RealTimeYMin = yMin;
    g.RealTimeCaption = caption;
    // -1 before the first sample: the window opens with no curve.
    g.RealTimeXMax = samples.size() - 1;

    // The flag is set before the window is fetched and cleared before the axes are set and the
    // curve plotted. Only the edit fills fall inside it.
    g.GraphLoading = true;
    RealTimeGraph* w = Windows::get<RealTimeGraph>();
    // showFirst only decides whether the window appears before it is filled. It is shown again at
    // the end either way.
    if (showFirst) w->show();
    w->CWGraph1->Axes(2).setCaption(g.RealTimeCaption);
    w->AxisMax(1)->setValue(g.RealTimeXMax);
    w->AxisMin(1)->setValue(1);
    w->AxisMax(2)->setValue(g.RealTimeYMax);
    w->AxisMin(2)->setValue(g.RealTimeYMin);
    g.GraphLoading = false;
    w->LblUnit->setText(g.RealTimeCaption);
    w->CWGraph1->Axes(2).SetMinMax(g.RealTimeYMin, g.RealTimeYMax);
    w->CWGraph1->Axes(1).SetMinMax(1, g.RealTimeXMax);
    w->show();
    w->CWGraph1->PlotY(samples, 1, 1);
}
