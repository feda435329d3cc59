/*
 * Wires a graph window's mode chooser, axis edits, cursor readout, reset and print buttons to its
 * Graph, all taken from the Setup passed in. An item's text maps to a mode by its place in
 * modeItems. The reset item calls reset, the cursor mode places a cursor mid-graph, and other
 * modes set the track mode, describe it and apply a cursor rule; afterChoice runs after each
 * choice. Printing copies the layout, asks for a printer, then lets a scoped PrintedLook restyle
 * the window for the image and restore it on every way out, checking after each dialog that window
 * and graph still exist.
 */
#include "graphs/graphtools.h"

#include "platform/dialogs.h"
#include "platform/graphprint.h"
#include "platform/numedit.h"
#include "platform/twips.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScopeGuard>

// The order fixes the mode numbers: place + 1, so Normal is 1, Cursor Coordinates 2 and ZoomY 8,
// the same numbers descriptionOf uses.
const QStringList& GraphTools::modeItems()
{
    static const QStringList items{QStringLiteral("Normal"), QStringLiteral("Cursor Coordinates"),
                                   QStringLiteral("PanXY"),  QStringLiteral("PanX"),
                                   QStringLiteral("PanY"),   QStringLiteral("ZoomXY"),
                                   QStringLiteral("ZoomX"),  QStringLiteral("ZoomY")};
    return items;
}

GraphTools::GraphTools(QWidget* window, Setup setup)
    : QObject(window), window_(window), setup_(std::move(setup))
{
    Q_ASSERT(setup_.graph && setup_.chooser);
    // activated fires only on a user's choice, not on setCurrentIndex, so select calls choose
    // itself.
    connect(setup_.chooser, &QComboBox::activated, this, &GraphTools::choose);
    for (const auto& edits : {setup_.axisMin, setup_.axisMax}) {
        for (NumEdit* edit : edits) {
            if (!edit) continue;
            // While editsHeld returns true, edits change nothing on the graph.
            connect(edit, &NumEdit::valueChanged, this, [this] {
                if (!setup_.editsHeld || !setup_.editsHeld()) applyEdits();
            });
        }
    }
    connect(setup_.graph, &Graph::cursorChange, this, &GraphTools::showCursor);
    if (setup_.resetButton)
        connect(setup_.resetButton, &QAbstractButton::clicked, this, [this] {
            if (setup_.reset) setup_.reset();
        });
    if (setup_.printButton)
        connect(setup_.printButton, &QAbstractButton::clicked, this, &GraphTools::print);
}

QComboBox* GraphTools::makeChooser(QWidget* parent)
{
    // Not editable: an editable box would choose its text again whenever it
    // loses the focus.
    auto* combo = new QComboBox(parent);
    combo->setMaxVisibleItems(8);
    // The placeholder shows while the current index is -1, as fillChooser leaves it.
    combo->setPlaceholderText(QStringLiteral("Normal"));
    return combo;
}

QPlainTextEdit* GraphTools::makeDescription(QWidget* parent)
{
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setFocusPolicy(Qt::NoFocus);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return text;
}

void GraphTools::fillChooser()
{
    QComboBox* c = setup_.chooser;
    c->clear();
    c->addItems(setup_.items);
    // With no item chosen, even picking the first item is a change and emits activated.
    c->setCurrentIndex(-1);
}

void GraphTools::select(int index)
{
    // Indexes out of range are ignored, including the -1 that findText gives for unknown text.
    if (index < 0 || index >= setup_.chooser->count()) return;
    setup_.chooser->setCurrentIndex(index);
    choose(index);
}

void GraphTools::select(const QString& item)
{
    select(setup_.chooser->findText(item));
}

void GraphTools::choose(int index)
{
    const QString item = setup_.chooser->itemText(index);
    const int mode = modeOf(item);
    // The reset item is tested first, by text. An empty item never counts as reset. Text not in
    // modeItems gives mode 0, so only afterChoice runs.
    if (!item.isEmpty() && item == setup_.resetItem) {
        if (setup_.reset) setup_.reset();
    } else if (mode == Graph::TrackCursor) {
        setUpCursor();
    } else if (mode != 0) {
        setup_.graph->setTrackMode(mode);
        describe(mode);
        // Normal takes the onNormal rule; every pan and zoom mode takes onPanZoom.
        applyCursorRule(mode == Graph::TrackPlain ? setup_.onNormal : setup_.onPanZoom);
    }
    if (setup_.afterChoice) setup_.afterChoice();
}

void GraphTools::applyCursorRule(CursorRule rule)
{
    Graph* g = setup_.graph;
    switch (rule) {
    case CursorRule::Keep:
        break;
    case CursorRule::RemoveAll:
        if (g->cursorCount() > 0) g->removeAllCursors();
        break;
    case CursorRule::HideFirstTwo:
        // Cursors are numbered from 1; a number with no cursor is skipped.
        for (int i : {1, 2})
            if (GraphCursor* c = g->cursor(i)) c->setVisible(false);
        break;
    }
}

void GraphTools::describe(int mode)
{
    if (setup_.description) setup_.description->setPlainText(descriptionOf(mode));
}

void GraphTools::setUpCursor()
{
    Graph* g = setup_.graph;
    g->setTrackMode(Graph::TrackCursor);
    describe(Graph::TrackCursor);
    // A cursor is added only when there is none, so cursor(1) is then the new one or the existing
    // first.
    if (g->cursorCount() == 0) g->addCursor().setColor(Twips::color(255));
    GraphCursor* c = g->cursor(1);
    c->setSnapMode(GraphCursor::NearestPoint);
    // Placed at the middle of each axis: an X axis from 0 to 1000 puts it at 500.
    c->setXPosition((g->Axes(1).Maximum() + g->Axes(1).Minimum()) / 2);
    c->setYPosition((g->Axes(2).Maximum() + g->Axes(2).Minimum()) / 2);
}

void GraphTools::applyEdits()
{
    // i = 0 sets Axes(1) and i = 1 sets Axes(2), each only when both its min and max edits exist.
    for (int i = 0; i < 2; ++i) {
        if (setup_.axisMin[i] && setup_.axisMax[i])
            setup_.graph->Axes(i + 1).SetMinMax(setup_.axisMin[i]->value(),
                                                setup_.axisMax[i]->value());
    }
}

void GraphTools::showCursor(int index, double x, double y)
{
    // Only cursor 1 is shown.
    if (index != 1) return;
    // X keeps up to 15 significant digits; Y follows the "0.0" pattern.
    if (setup_.xPosition) setup_.xPosition->setText(QString::number(x, 'g', 15));
    if (setup_.yPosition)
        setup_.yPosition->setText(GraphAxis::formatValue(y, QStringLiteral("0.0")));
}

namespace {

// The printer the layout asks for, and the note after it; no printer when
// the user cancels, the window goes meanwhile or there is no printer (which
// is said). The job is named after the window's caption.
Platform::PrintJob askPrinter(const GraphTools::PrintLayout& layout,
                              const QPointer<QWidget>& window, const std::function<bool()>& gone)
{
    const QString name = window->windowTitle();
    Platform::PrintJob job = layout.dialog ? Platform::ShowPrinterDialog(window, name)
                                           : Platform::DefaultPrinter(window, name);
    // Checked right after the dialog, since the window can close while it is up.
    if (gone()) return {};
    if (!job.printer) {
        // Only the default-printer path reports. Cancelling the dialog also returns no printer,
        // and that is not reported.
        if (!layout.dialog) Platform::ReportNothingPrinted(window, job);
        return {};
    }
    if (layout.note) {
        // The note comes after a printer is chosen, then gone is checked again.
        Platform::MsgBox(window, GraphTools::noteText(), Platform::Icon::None,
                         QStringLiteral("Dorvi"));
        if (gone()) return {};
    }
    return job;
}

// The window as printed, and back as it was when this goes, on every way
// out: every change of the layout but the plain display and hiddenAfter.
class PrintedLook
{
public:
    // Every value is recorded in the initializers, before anything is changed, so the destructor
    // restores the originals.
    PrintedLook(QWidget* window, Graph* graph, const GraphTools::PrintLayout& layout)
        : window_(window), graph_(graph), yCaption_(graph->Axes(2).caption()),
          palette_(window->palette()), autoFill_(window->autoFillBackground()),
          graphColor_(graph->graphColor()), size_(window->size()), minSize_(window->minimumSize()),
          maxSize_(window->maximumSize()), graphPos_(graph->pos())
    {
        // Visibility is recorded before any hiding.
        for (QWidget* w : layout.hidden)
            shown_.append({w, w->isVisible()});

        if (layout.whiteBackground) {
            QPalette white = palette_;
            // The window's colour takes the Base colour of its own palette.
            white.setColor(QPalette::Window, palette_.color(QPalette::Base));
            window->setPalette(white);
            window->setAutoFillBackground(true);
        }
        for (QWidget* w : layout.hidden)
            w->hide();
        if (layout.whiteGraph) graph->setGraphColor(Qt::white);
        if (layout.clientTwips.isValid()) {
            // Twips become pixels. Equal minimum and maximum sizes hold the window at that size.
            const QSize s(Twips::px(layout.clientTwips.width()),
                          Twips::px(layout.clientTwips.height()));
            window->setMinimumSize(s);
            window->setMaximumSize(s);
            window->resize(s);
        }
        if (layout.graphTwips)
            graph->move(Twips::px(layout.graphTwips->x()), Twips::px(layout.graphTwips->y()));
        if (layout.emptyYCaption) graph->Axes(2).setCaption(QString());
    }

    ~PrintedLook()
    {
        // If the window or graph was deleted meanwhile, nothing is restored.
        if (!window_ || !graph_) return;
        graph_->Axes(2).setCaption(yCaption_);
        window_->setMinimumSize(minSize_);
        window_->setMaximumSize(maxSize_);
        window_->resize(size_);
        graph_->move(graphPos_);
        window_->setPalette(palette_);
        window_->setAutoFillBackground(autoFill_);
        // Widgets deleted meanwhile have null pointers and are skipped.
        for (const Shown& s : shown_)
            if (s.widget) s.widget->setVisible(s.visible);
        graph_->setGraphColor(graphColor_);
    }

    // Not copyable, so the restore runs once.
    PrintedLook(const PrintedLook&) = delete;
    PrintedLook& operator=(const PrintedLook&) = delete;

private:
    struct Shown
    {
        QPointer<QWidget> widget;
        bool visible;
    };
    QPointer<QWidget> window_;
    QPointer<Graph> graph_;
    QList<Shown> shown_;
    QString yCaption_;
    QPalette palette_;
    bool autoFill_;
    QColor graphColor_;
    QSize size_;
    QSize minSize_;
    QSize maxSize_;
    QPoint graphPos_;
};

} // namespace

void GraphTools::backToNormal()
{
    // Set by text, which emits no activated, so choose is not run; the track mode is set here
    // directly.
    setup_.chooser->setCurrentIndex(setup_.chooser->findText(QStringLiteral("Normal")));
    setup_.graph->setTrackMode(Graph::TrackPlain);
    describe(Graph::TrackPlain);
    if (setup_.graph->cursorCount() > 0) setup_.graph->removeAllCursors();
}

void GraphTools::print()
{
    // Guards against a second print started while this one's dialogs are up.
    if (printing_) return;
    printing_ = true;
    QPointer<GraphTools> self(this);
    // Clears the flag on every return, but only while this object still exists.
    const auto done = qScopeGuard([self] {
        if (self) self->printing_ = false;
    });
    // What the print works from: taken now, checked after every wait, since
    // the window can be closed or replaced while a dialog is up.
    const PrintLayout layout = setup_.print;
    QPointer<QWidget> window(window_);
    QPointer<Graph> graph(setup_.graph);
    // A window that was only hidden counts as gone too.
    const auto gone = [&] { return !self || !window || !graph || !window->isVisible(); };

    // These stay hidden; PrintedLook does not bring them back.
    for (QWidget* w : layout.hiddenAfter)
        w->hide();
    if (layout.plainFirst) backToNormal();

    Platform::PrintJob job = askPrinter(layout, window, gone);
    if (!job.printer) return;
    // With 0 copies, the image is made but the checks for a job are skipped.
    const bool printing = job.copies > 0;
    if (printing && !Platform::PrinterTakesJobs(job)) {
        Platform::ReportNothingPrinted(window, job);
        return;
    }
    bool handedOver = true;
    {
        // The look lives only in this block, so the window is back as it was before any report.
        const PrintedLook look(window, graph, layout);
        handedOver = Platform::PrintWindowImage(*job.printer, window, job.copies) &&
                     (!printing || Platform::JobHandedOver(job));
    }
    // Said with the window back as it was.
    if (!handedOver) Platform::ReportNothingPrinted(window, job);
}

int GraphTools::modeOf(const QString& item)
{
    // indexOf gives -1 for unknown text, so such text gives mode 0.
    return int(modeItems().indexOf(item)) + 1;
}

QString GraphTools::descriptionOf(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Normal mode");
    case 2:
        return QStringLiteral(
            "Drag the cursor with your mouse to get X (Count) and Y (dB) position.");
    case 3:
        return QStringLiteral("Click anywhere on the plot area and drag to pan the graph both "
                              "horizontally and vertically.");
    case 4:
        return QStringLiteral(
            "Click anywhere on the plot area and drag to pan the graph horizontally.");
    case 5:
        return QStringLiteral(
            "Click anywhere on the plot area and drag to pan the graph vertically.");
    case 6:
        return QStringLiteral(
            "Select a region on the graph to zoom both horizontally and vertically.");
    case 7:
        return QStringLiteral("Select a region on the graph to zoom horizontally.");
    case 8:
        return QStringLiteral("Select a region on the graph to zoom vertically.");
    }
    // Mode 0 and any number above 8 get empty text.
    return QString();
}

QString GraphTools::noteText()
{
    // The lines are joined by carriage returns into one message.
    return QStringList{
        QStringLiteral("Note"),
        QStringLiteral("The effect of the properties of the Printer settings"),
        QStringLiteral("depends on the driver supplied by the printer manufacturer."),
        QStringLiteral("Some property settings may have no effect, or several "
                       "different property settings"),
        QStringLiteral("may all have the same effect. Settings outside the accepted "
                       "range may or may not produce an error."),
        QStringLiteral("For more information, see the manufacturer's documentation "
                       "for the specific driver.")}
        .join(QLatin1Char('\r'));
}
