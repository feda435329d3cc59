#pragma once
// The large graph of one live history: the level, Leq or SEL of every
// sample, as a snapshot the main window's trend graphs hand over when
// clicked. It never refreshes itself.

#include "graphs/graphicplot.h"

class RealTimeGraph : public GraphicPlotWindow
{
    Q_OBJECT
public:
    // The load: at the screen's top-left corner, the chooser filled and
    // "Normal" chosen; the graph's two design cursors stay.
    explicit RealTimeGraph(QWidget* parent = nullptr);

    QLabel* const LblUnit = unitLabel_;

    // "Reset Scale": edits and axes back to the ranges the window was opened with.
    void CmdReset_Click();

    // Opens the window afresh on a history: the trend graph's Y caption,
    // its samples oldest first, and their range; shown before or after it
    // is filled.
    static void showHistory(const QString& caption, const QVector<double>& samples, double yMin,
                            double yMax, bool showFirst);
};
