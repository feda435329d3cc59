/*
 * Builds a large bar graph of class counts, with a toolbar, a chooser panel and shared graph
 * tools. It is opened through showCounts, which plots the counts and writes the axis ranges into
 * the shared graph state. Reset reads those ranges back, so it restores only what the latest
 * showCounts recorded. Resets from the toolbar and from the chooser both go to Reset.
 */
#include "graphs/realhistogram.h"

#include "common/graphstate.h"
#include "graphs/graphpictures.h"
#include "graphs/graphtools.h"
#include "graphs/windowparts.h"
#include "platform/graph.h"
#include "platform/toolbar.h"
#include "platform/twips.h"
#include "platform/windows.h"

#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>

RealHistogram::RealHistogram(QWidget* parent) : QWidget(parent)
{
    Twips::fixedWindow(this, QStringLiteral("Histogram"), 10320, 5730);
    setFont(Twips::font(QStringLiteral("MS Sans Serif"), 8.25));

    Toolbar1 = new Toolbar(this);
    Toolbar1->setGeometry(Twips::rect(0, 0, 10320, 420));
    Toolbar1->addButton(QStringLiteral("Track"), QStringLiteral("Track Mode"),
                        graphPicture(GraphPicture::Track));
    Toolbar1->addButton(QStringLiteral("Reset"), QStringLiteral("Reset Scale"),
                        graphPicture(GraphPicture::Reset));
    Toolbar1->addButton(QStringLiteral("Print"), QStringLiteral("Print"),
                        graphPicture(GraphPicture::Print));
    connect(Toolbar1, &Toolbar::buttonClick, this, &RealHistogram::Toolbar1_ButtonClick);

    // Drawn as the main window's mini histograms draw the same counts.
    CWGraph1 = GraphWindow::histogramGraph(this, Twips::rect(0, 480, 10320, 5295), Graph::Bars);

    const GraphWindow::ChooserPanel chooser = GraphWindow::chooserPanel(this);
    Picture1 = chooser.panel;
    Combo1 = chooser.chooser;
    txtDescription = chooser.description;

    GraphTools::Setup s;
    s.graph = CWGraph1;
    s.chooser = Combo1;
    s.description = txtDescription;
    s.items = GraphWindow::histogramItems(QStringLiteral("Reset Scale"));
    // Both Normal and pan/zoom remove every cursor, so this graph keeps none of the design cursors
    // that the real time graph keeps.
    s.onNormal = GraphTools::CursorRule::RemoveAll;
    s.onPanZoom = GraphTools::CursorRule::RemoveAll;
    s.resetItem = QStringLiteral("Reset Scale");
    s.reset = [this] { Reset(); };
    // After any chooser pick the panel is hidden again; only the toolbar's Track shows it.
    s.afterChoice = [this] { Picture1->hide(); };
    s.print.note = true;
    s.print.hidden = {Toolbar1};
    s.print.whiteBackground = true;
    s.print.whiteGraph = true;
    s.print.emptyYCaption = true;
    s.print.clientTwips = QSize(11115, 6465);
    s.print.graphTwips = QPoint(720, 720);
    tools = new GraphTools(this, s);

    move(0, 0);
    // The chooser must be filled before select(0) can pick its first item, which the header names
    // as Normal.
    tools->fillChooser();
    tools->select(0);
}

void RealHistogram::Toolbar1_ButtonClick(const QString& key)
{
    // The panel is hidden on every click, so Track is the only button that leaves it showing.
    Picture1->hide();
    if (key == QLatin1String("Track"))
        Picture1->show();
    else if (key == QLatin1String("Reset"))
        Reset();
    else if (key == QLatin1String("Print"))
        tools->print();
}

void RealHistogram::Reset()
{
    const GraphState& g = graphState();
    // Y always restarts at 0. The maxima are whatever the latest showCounts stored in the graph
    // state.
    CWGraph1->Axes(2).SetMinMax(0, g.RealHistYMax);
    CWGraph1->Axes(1).SetMinMax(g.RealHistXMin, g.RealHistXMax);
}

void RealHistogram::showCounts(const QString& format, double xMin, double xMax,
                               const QVector<double>& counts)
{
    // Unloading first means each call works on a new window rather than adding to the last one's
    // plot.
    Windows::unload<RealHistogram>();
    RealHistogram* w = Windows::get<RealHistogram>();
    w->show();
    GraphAxis& x = w->CWGraph1->Axes(1);
    x.setFormatString(format);
    x.SetMinMax(xMin, xMax);
    w->CWGraph1->PlotY(counts);
    GraphState& g = graphState();
    // The ranges are read back from the axes after plotting, not copied from the arguments, so
    // Reset restores what the graph showed.
    g.RealHistXMax = x.Maximum();
    g.RealHistXMin = x.Minimum();
    g.RealHistYMax = w->CWGraph1->Axes(2).Maximum();
}
