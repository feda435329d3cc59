/*
 * Shows the logger's memory size and free space and lists its stored sets in a grid; clicking a
 * set downloads it from the meter and lists it in a new set-list window. showDirectory fills the
 * grid and records_; a grid click arrives queued at GridSet_Click, which checks its guards and
 * calls download. download waits for the line, dumps the set with a percentage in Process_lbl,
 * then listSet decodes it with progress shown in the list's title. The downloading_ and closing_
 * flags stop reentry and let waits give up. loggerState().MemoryFormOpen is set by the constructor
 * and cleared by both closeEvent and the destructor.
 */
#include "records/memory.h"

#include "common/clock.h"
#include "common/mainwindow.h"
#include "common/progress.h"
#include "meter/core/livestats.h"
#include "meter/core/meter.h"
#include "meter/core/session.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/twips.h"
#include "platform/windows.h"
#include "records/core/setdump.h"
#include "records/datalist.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

const QColor Teal = Twips::color(0x00808000);

// The "64 K" text is only shown until showDirectory puts the figures in.
QLabel* figureLabel(QWidget* parent, QRect place)
{
    auto* l = new QLabel(QStringLiteral("64 K"), parent);
    l->setGeometry(place);
    l->setFont(Twips::font(QStringLiteral("MS Sans Serif"), 13.5, true));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Twips::color(0x0000FFFF));
    l->setPalette(p);
    return l;
}

} // namespace

Memory::Memory()
{
    setObjectName(QStringLiteral("Memory"));
    Twips::fixedWindow(this, QStringLiteral("Data Logger"), 3510, 3405);
    setFont(Twips::font(QStringLiteral("MS Sans Serif"), 8.25));

    SSPanel1 = new SSPanel(QStringLiteral("Memory Size (MB)"), this);
    SSPanel1->setGeometry(Twips::rect(120, 120, 1455, 375));
    LblSize = figureLabel(this, Twips::rect(120, 480, 1455, 375));
    SSPanel2 = new SSPanel(QStringLiteral("Remained (MB)"), this);
    SSPanel2->setGeometry(Twips::rect(1680, 120, 1695, 375));
    LblRemain = figureLabel(this, Twips::rect(1680, 480, 1695, 375));
    Process_lbl = new QLabel(this);
    Process_lbl->setGeometry(Twips::rect(120, 885, 3255, 285));
    Process_lbl->setFont(Twips::font(QStringLiteral("Times New Roman"), 9.75));
    QPalette p = Process_lbl->palette();
    p.setColor(QPalette::WindowText, Twips::color(0x00C0FFFF));
    Process_lbl->setPalette(p);

    GridSet = new FlexGrid(this);
    GridSet->setGeometry(Twips::rect(0, 1200, 3495, 2175));
    GridSet->setCols(3);
    GridSet->setFixedCols(1);
    GridSet->setRows(1);
    // The download waits with events running: it starts once the grid's
    // click has been handled, so closing the window meanwhile deletes no
    // widget that a handler below it still runs in.
    connect(
        GridSet, &FlexGrid::cellClicked, this, [this](int row, int) { GridSet_Click(row); },
        Qt::QueuedConnection);

    // Load: docked to the right edge of Panel, the grid headed.
    if (MainWindow* main = MainWindow::instance()) move(main->dockPlace(size()));
    GridSet->setColAlignment(0, FlexGrid::AlignCenterCenter);
    GridSet->setColWidthForText(0, QStringLiteral("   Set   "));
    GridSet->setTextMatrix(0, 0, QStringLiteral("Set"));
    GridSet->setColAlignment(1, FlexGrid::AlignCenterCenter);
    GridSet->setColWidthForText(1, QStringLiteral("000000Data Time000000"));
    GridSet->setTextMatrix(0, 1, QStringLiteral("Date Time"));
    GridSet->setColWidthForText(2, QStringLiteral("  Records  "));
    GridSet->setTextMatrix(0, 2, QStringLiteral("Records"));
    // Cleared in closeEvent as soon as a close is accepted, and again in the destructor.
    loggerState().MemoryFormOpen = true;
}

Memory::~Memory()
{
    loggerState().MemoryFormOpen = false;
}

void Memory::closeEvent(QCloseEvent* event)
{
    // A download that waits sees this and gives up.
    closing_ = true;
    loggerState().MemoryFormOpen = false;
    event->accept();
}

void Memory::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Teal);
}

void Memory::showDirectory(const Meter::LoggerDirectory& d)
{
    LblSize->setText(Meter::MemoryFigureText(d.memorySize));
    LblRemain->setText(Meter::MemoryFigureText(d.remained));
    // records_[k] holds the record count of grid row k + 1; GridSet_Click indexes it by row - 1,
    // so with three sets, rows 1..3 map to records_[0..2].
    records_.clear();
    for (qsizetype k = 0; k < d.entries.size(); ++k) {
        const Meter::DirectoryEntry& e = d.entries[k];
        records_.append(e.records());
        GridSet->appendRow({QString::number(k + 1), Meter::DecodeDateTime(e.packed),
                            QString::number(e.records())});
    }
}

void Memory::GridSet_Click(int row)
{
    // The title row names no set.
    if (row < 1 || row > records_.size() || downloading_ || closing_) return;
    const Meter::Session* session = Meter::Session::instance();
    // No download starts without a session or while the meter's RunFlag is set.
    if (!session || session->meter().RunFlag) return;
    // listSet unloads the set-list window, so no download starts while that window is saving.
    if (DataList* shown = Windows::find<DataList>(); shown && shown->saving()) return;
    download(row, records_[row - 1]);
}

namespace {

// A new set list shows the set, its title telling how far the listing got;
// closing the list or the program gives the listing up.
void listSet(int set, qint64 records, QByteArrayView dump)
{
    // The old list goes first, so every set gets a fresh window; the QPointer becomes null if the
    // user closes the new one while events run.
    Windows::unload<DataList>();
    QPointer<DataList> list(Windows::get<DataList>());
    list->show();
    const int step = samplingState().DisplayStep;
    ProgressThrottle listing;
    std::optional<Logger::DecodedSet> decoded =
        Logger::DecodeDump(dump, records, step, [&](qint64 k, qint64 r) {
            if (!list || Program::ending()) return false;
            if (listing.due(k == r)) {
                list->setWindowTitle(Logger::PercentCompleted(k, r));
                listing.processEvents();
            }
            return list && !Program::ending();
        });
    // No decoded set, or no window left to show it in: nothing changes.
    if (!decoded || !list) return;
    loggerState().LoggerInterval = decoded->header.LoggerInterval;
    // Read before the move below empties decoded.
    const bool ownTimes = decoded->ownTimes;
    list->showSet(std::move(*decoded));
    if (ownTimes)
        Platform::MsgBox(list,
                         QStringLiteral("The interval or the start time of set %1 cannot be read: "
                                        "every record is listed with its own time.")
                             .arg(set),
                         Platform::Icon::Information, QStringLiteral("Dorvi"));
}

} // namespace

void Memory::download(int set, qint64 records)
{
    Meter::Session* session = Meter::Session::instance();
    MainWindow* window = MainWindow::instance();
    if (!session || !window) return;
    QPointer<Memory> self(this);
    const MainWindowWatch main(window);
    // awaitLine gives up when this window or the main window goes away; a non-empty reason means
    // the line could not be had. The message is shown only when both windows remain and the
    // program is not ending.
    if (const QString why = session->awaitLine([&] { return !self || !main; }); !why.isEmpty()) {
        if (self && main && !Program::ending())
            Platform::MsgBox(this,
                             QStringLiteral("%1\r\nSet %2 was not downloaded.").arg(why).arg(set),
                             Platform::Icon::Warning, QStringLiteral("Dorvi"));
        return;
    }
    Meter::Link* link = &session->link();
    // Set before any event can run, so GridSet_Click turns away further clicks until end() clears
    // it.
    downloading_ = true;
    TimersPaused paused(window);
    GridSet->setEnabled(false);
    // end works through self, because the window may have been deleted while the dump ran.
    auto end = [&] {
        if (!self) return;
        self->GridSet->setEnabled(true);
        self->downloading_ = false;
    };

    // Used only to turn the bytes received into a percentage.
    const qint64 expected = Meter::DumpLength(records);
    QByteArray dump;
    // set is 1-based, hence set - 1. The second callback cancels the dump once the window is gone
    // or closing, or the main window is gone.
    const Meter::Outcome got = link->dump(
        loggerState().SetAddress[size_t(set - 1)], records, dump,
        [&](qint64 bytes) { Process_lbl->setText(Logger::PercentCompleted(bytes, expected)); },
        [&] { return !self || self->closing_ || !main; });
    // Interrupted: no message, since the window may no longer exist.
    if (got.end == Meter::End::Interrupted) return end();
    if (!got) {
        // Nothing is listed; a set list already shown keeps its set.
        const QString why = got.end == Meter::End::Failed
                                ? got.reason
                                : QStringLiteral("The meter stopped answering.");
        // A failure with no reason of its own is reported as the meter having stopped answering.
        Platform::MsgBox(this, QStringLiteral("%1\r\nSet %2 was not downloaded.").arg(why).arg(set),
                         Platform::Icon::Warning, QStringLiteral("Dorvi"));
        return end();
    }

    // The dump is in whole: now the set list shows the new set.
    listSet(set, records, dump);
    end();
}
