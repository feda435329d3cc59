// What the live session tells the main window: the reading on the front
// panel, a lost and found meter, long work in the caption, and messages.

#include "meter/panel.h"

#include "common/timer.h"
#include "meter/core/startup.h"
#include "platform/dialogs.h"
#include "platform/graph.h"
#include "platform/threed.h"
#include "platform/toolbar.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

// Each session signal goes to a Panel slot or a small lambda. The connections use this as context,
// so they drop when Panel is destroyed.
void Panel::followSession()
{
    using S = Meter::Session;
    connect(session_, &S::readingDecoded, this, &Panel::RefreshDisplay);
    connect(session_, &S::counted, this, &Panel::showCounted);
    connect(session_, &S::sampled, this, &Panel::showSample);
    connect(session_, &S::recordedLine, this, &Panel::showRecordedLine);
    connect(session_, &S::meterLost, this, &Panel::showMeterLost);
    connect(session_, &S::meterFound, this, &Panel::showMeterFound);
    connect(session_, &S::working, this, &Panel::showWorking);
    connect(session_, &S::notice, this, &Panel::tell);
    // A refresh empties all five mini graphs (both trends, SEL and both histograms), so none keeps
    // data from before it.
    connect(session_, &S::refreshed, this, [this] {
        for (Graph* g : {CWLeq, CWSEL, CWG, CWInt, CWDec})
            g->ClearData();
    });
    connect(session_, &S::recordingSamplingEnded, this, [this] {
        LblRec->hide();
        LblCount->clear();
        LblFileName->clear();
    });
    connect(session_, &S::stopProgress, this,
            [this](long long copied) { LblCount->setText(QString::number(copied)); });
    // While the recording is stopping, its final file is not whole yet, so the save key keeps its
    // stop look and a pending close waits. Only a change after stopping finishes gets past this
    // check.
    connect(session_, &S::recordingChanged, this, [this] {
        if (recordingState().Stopping) return;
        LblCount->clear();
        showSaveKey();
        // Closed while the final file was written: now it is, the program ends.
        if (closeWhenWritten_ && !recordingState().Stopping) {
            closeWhenWritten_ = false;
            // Queued, so the close runs after this slot returns rather than inside the session's
            // signal emission.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    });
}

void Panel::tell(const QString& text, Meter::Severity severity)
{
    // The severity's integer value picks the icon: 0 Information, 1 Warning, 2 Critical.
    static const Platform::Icon icons[] = {Platform::Icon::Information, Platform::Icon::Warning,
                                           Platform::Icon::Critical};
    // Raised inside a tick or a timer's step: shown without holding it.
    Platform::Notify(this, text, icons[int(severity)], QStringLiteral("Dorvi"));
}

void Panel::tellFailed(const QString& command, const Meter::Outcome& outcome)
{
    // Silent for a success, for an interrupted command and while the program is ending. Only a
    // real failure reaches the box, with a stock reason when the outcome gives none.
    if (outcome || outcome.end == Meter::End::Interrupted || Program::ending()) return;
    const QString why =
        outcome.reason.isEmpty() ? QStringLiteral("The meter did not answer.") : outcome.reason;
    Platform::MsgBox(this,
                     QStringLiteral("\"%1\" did not reach the meter.\r\n%2").arg(command, why),
                     Platform::Icon::Warning, QStringLiteral("Dorvi"));
}

void Panel::showWorking(const QString& caption)
{
    // Nested work swaps only the caption. The first non-empty caption saves the title and pushes
    // the wait cursor once, and an empty one restores both. With title "Main", working("Reading"),
    // then working("Writing"), then working("") leaves "Main" and no wait cursor.
    if (!caption.isEmpty()) {
        if (captionBeforeWork_.isEmpty()) {
            captionBeforeWork_ = windowTitle();
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        setWindowTitle(caption);
    } else if (!captionBeforeWork_.isEmpty()) {
        setWindowTitle(std::exchange(captionBeforeWork_, {}));
        QApplication::restoreOverrideCursor();
    }
}

void Panel::showMeterLost()
{
    LblCOM->setText(QStringLiteral("No COM"));
    LblValue->setText(QString());
    CWG->ClearData();
    CWInt->ClearData();
    CWDec->ClearData();
}

void Panel::showMeterFound()
{
    LblCOM->setText(QStringLiteral("COM%1").arg(session_->portNumber()));
}

void Panel::RefreshDisplay()
{
    const Meter::State& m = session_->meter();
    const Meter::Boards& b = session_->boards();
    // Until a frame has named a range, the range-dependent controls stay as they are.
    if (m.rangeKnown()) {
        LblBarMax->setText(QString::number(m.RangeHigh));
        LblBarMin->setText(QString::number(m.RangeLow));
        LblBarMax->adjustSize();
        LblBarMin->adjustSize();
        Toolbar1->button(u"Up")->setEnabled(m.RangeHigh != 140);
        Toolbar1->button(u"Down")->setEnabled(m.RangeLow != 30);
        SoundBar->setRange(m.RangeLow * 10, m.RangeHigh * 10);
        const double tenths =
            std::clamp(std::round(m.RecordLevel * 10), m.RangeLow * 10.0, m.RangeHigh * 10.0);
        SoundBar->setValue(int(tenths));
    }
    LblOver->setVisible(m.OverFlag);
    LblUnder->setVisible(m.UnderFlag);
    // An empty weighting leaves the three indicators as they were.
    if (!m.TimeWeighting.isEmpty()) {
        LblFast->setVisible(m.TimeWeighting == QLatin1String("FAST"));
        LblSlow->setVisible(m.TimeWeighting == QLatin1String("SLOW"));
        LblIMP->setVisible(m.TimeWeighting == QLatin1String("IMP"));
    }
    LblRun->setVisible(m.RunFlag);
    LblPause->setVisible(m.PauseFlag);
    LblStop->setVisible(m.StopFlag);
    // For "AA", each refresh flips the label's visibility while it reads "A", so it blinks at the
    // pace of the refreshes. Any other weighting is shown steadily as its own text.
    if (m.FreqWeighting == QLatin1String("AA")) {
        LblCA->setHidden(!LblCA->isHidden());
        LblCA->setText(QStringLiteral("A"));
    } else {
        LblCA->show();
        LblCA->setText(m.FreqWeighting);
    }
    BoardCA->setCaption(b.ca);
    LblValue->setText(m.LevelText);
    ShownLCD->setText(m.LevelText);
    BoardSFI->setCaption(b.sfi);
    BoardLevel->setCaption(b.level);
}
