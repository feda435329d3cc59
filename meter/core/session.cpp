#include "meter/core/session.h"

#include "common/clock.h"
#include "common/progress.h"
#include "meter/core/liveline.h"
#include "meter/core/livestats.h"
#include "meter/core/protocol.h"
#include "records/core/datafile.h"
#include "records/core/filetransferstate.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace Meter {

namespace {

Session* theSession = nullptr;

// A failed dump of the full live list is tried again after this long.
constexpr qint64 DumpRetryNs = 10'000'000'000;

// Settings of the meter's line.
const char* const LineSettings = "38400,n,8,1";

} // namespace

Session::Session(MeterPort& port, QObject* parent)
    : QObject(parent), Timer1(new Timer(200, this)), Timer2(new Timer(1000, this)), port_(port),
      link_(port)
{
    theSession = this;
    LiveLine* live = &link_.live();
    connect(Timer1, &Timer::tick, this, &Session::Timer1_Timer);
    connect(Timer2, &Timer::tick, this, &Session::Timer2_Timer);
    // Work that switches the timers off talks to the meter or takes its
    // time: no poll runs into it, and listening waits until it is done.
    connect(Timer1, &Timer::enabledChanged, live, [live](bool on) {
        if (on)
            live->resume();
        else
            live->hold();
    });
    connect(live, &LiveLine::reading, this, &Session::takeFrame);
    connect(live, &LiveLine::lost, this, &Session::ResetAndResync);
    connect(live, &LiveLine::found, this, &Session::onFound);
    connect(&link_, &Link::commandFailed, this,
            [this](const QString& text) { emit notice(text, Severity::Warning); });
}

Session::~Session()
{
    // Its views may be half gone: nothing is told from here on.
    blockSignals(true);
    Timer1->blockSignals(true);
    Timer2->blockSignals(true);
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    link_.end();
    port_.close();
    if (theSession == this) theSession = nullptr;
}

Session* Session::instance()
{
    return theSession;
}

// ---- The port's life ----

bool Session::open(int portNumber, QString* why)
{
    if (!port_.open(portNumber, QString::fromLatin1(LineSettings))) {
        setTimersEnabled(false);
        if (why) *why = port_.openFailureText();
        return false;
    }
    portNumber_ = portNumber;
    offline_ = false;
    lost_ = false;
    // The live statistics and the recording start from nothing.
    liveState().resetForLoad();
    samplingState().PcSamplingTime = 1;
    samplingState().DisplayStep = 1;
    recordingState().Recording = false;
    recordingState().RecordedLines = 0;
    cutLiveList();
    setTimersEnabled(true);
    return true;
}

void Session::goOffline()
{
    offline_ = true;
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
}

void Session::end()
{
    Program::setEnding(true);
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    link_.end();
}

void Session::setTimersEnabled(bool on)
{
    if (on && (offline_ || Program::ending())) return;
    Timer1->setEnabled(on);
    Timer2->setEnabled(on);
}

MainWindow::Timers Session::pauseTimers()
{
    const MainWindow::Timers was{Timer1->enabled(), Timer2->enabled()};
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    return was;
}

void Session::resumeTimers(MainWindow::Timers was)
{
    if (Program::ending() || offline_) return;
    Timer1->setEnabled(was.first);
    Timer2->setEnabled(was.second);
}

// ---- The live reading ----

void Session::Timer1_Timer()
{
    // A tick never nests in another tick or in the listening after a lost
    // meter, and never takes the bytes of an exchange that holds the port.
    link_.live().tick();
}

void Session::takeFrame(const QByteArray& f)
{
    if (f.size() != FrameLength) return;
    DecodeRange(meter_, uint8_t(f[1]));
    DecodeMode(meter_, uint8_t(f[2]));
    DecodeLevel(meter_, uint8_t(f[3]), uint8_t(f[4]));
    meter_.DecodedNs = Clock::current().elapsedNs();
    meter_.Frame = f;
    link_.setLiveFrame(f);
    updateBoards();
    emit readingDecoded();
}

void Session::updateBoards()
{
    if (meter_.FreqWeighting == QLatin1String("AA"))
        boards_.ca = QStringLiteral("20-200Hz Filter");
    else
        boards_.ca = meter_.FreqWeighting;
    boards_.sfi = meter_.TimeWeighting;
    // Until a frame has named a range, the range board stays as it is.
    if (meter_.rangeKnown())
        boards_.level = QStringLiteral("%1-%2").arg(meter_.RangeLow).arg(meter_.RangeHigh);
}

void Session::ResetAndResync()
{
    QPointer<Session> self(this);
    // No level of the lost meter is counted or sampled from now on, not even
    // while the recording's file is written.
    Timer2->setEnabled(false);
    meter_.DecodedNs.reset();
    meter_.Frame.clear();
    link_.setLiveFrame({});
    // The lines recorded so far become the final file, as at a stop by the user.
    if (isRecording()) stopRecording(StopBy::LostMeter);
    if (!self) return;
    recordingState().RecordedLines = 0;
    liveState().resetForResync();
    cutLiveList();
    lost_ = true;
    emit meterLost();
    // Listens, sending nothing, until frames can be read (onFound).
    if (self && !Program::ending()) link_.live().listen();
}

void Session::onFound()
{
    lost_ = false;
    if (!Program::ending()) Timer2->setEnabled(true);
    emit meterFound();
}

// ---- Statistics and sampling ----

void Session::Timer2_Timer()
{
    // Only a level that a frame of this connection gave is counted, and not
    // once it has stood for long with no attempt to read a newer one: the
    // tick then counts nothing, as if the timers had been off.
    if (!ReadingCurrent(meter_.DecodedNs, link_.live().pollNs(), Clock::current().elapsedNs()))
        return;
    LiveState& s = liveState();
    const double L = meter_.RecordLevel;
    const QString now = TimeText(Now());
    const bool newMax = s.addRunning(L, now);
    if (isRecording()) s.addRecording(L, meter_.LevelText, now);
    emit counted(newMax);
    if (!s.sampleDue(samplingState().PcSamplingTime)) return;
    takeSample(L, now);
}

void Session::takeSample(double L, const QString& now)
{
    QPointer<Session> self(this);
    LiveState& s = liveState();
    s.SampleTime = now;
    const QString dB = meter_.LevelText;

    recordSample(s.SampleTime, dB);
    if (!self) return;

    const bool listed = !listFull();
    if (listed) {
        s.LiveCount += 1;
        liveList_.append(QString::number(s.LiveCount), s.SampleTime, dB);
    } else {
        dumpLiveList();
    }
    s.countLevel(L);
    s.trackLeqSelExtremes();
    s.storeHistory(L);
    emit sampled(L, listed);
}

void Session::setPcSamplingTime(int seconds)
{
    samplingState().PcSamplingTime = seconds;
    liveState().SampleTick = 0;
    setTimersEnabled(true);
}

void Session::setDisplayStep(int step)
{
    samplingState().DisplayStep = step;
    liveState().SampleTick = 0;
    setTimersEnabled(true);
}

Outcome Session::readMeterSamplingTime(const Link::Gone& gone)
{
    int seconds = 0;
    const Outcome o = link_.readSamplingTime(seconds, gone);
    if (o) samplingState().MeterSamplingTime = seconds;
    return o;
}

Outcome Session::setMeterSamplingTime(int seconds)
{
    const Outcome o = link_.setSamplingTime(seconds);
    if (o) samplingState().MeterSamplingTime = seconds;
    return o;
}

void Session::Refresh()
{
    liveState().resetForRefresh();
    cutLiveList();
    emit refreshed();
}

QString Session::awaitLine(const Link::Gone& gone)
{
    if (link_.draining()) {
        QPointer<Session> self(this);
        emit working(QStringLiteral("Waiting for the rest of the meter's last reply"));
        const bool free = link_.awaitDrain(gone);
        if (!self) return QStringLiteral("The command was given up.");
        emit working({});
        if (!free) return QStringLiteral("The command was given up.");
    }
    return link_.notReady();
}

Outcome Session::setting(char letter, const Link::Gone& gone)
{
    // While a key waits for its handshake the setting follows the key.
    if (link_.keyWaiting()) return link_.setting(letter);
    if (const QString why = awaitLine(gone); !why.isEmpty()) return {End::Failed, why};
    QPointer<Session> self(this);
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    const Outcome o = link_.setting(letter, gone);
    if (self) setTimersEnabled(true);
    return o;
}

// ---- The live list ----

void Session::cutLiveList()
{
    dumpFailedNs_.reset();
    liveList_.cut();
}

bool Session::listFull() const
{
    const LiveState& s = liveState();
    const long long inList = s.LiveCount - s.DumpedRecords;
    return inList > 0 && inList % recordingState().ListLimit == 0;
}

void Session::dumpLiveList()
{
    // A save of the list in progress reads its rows; the dump waits for it.
    // After a failure the dump waits a while for room before it tries again.
    if (listSaving_) return;
    if (dumpFailedNs_ && Clock::current().elapsedNs() - *dumpFailedNs_ < DumpRetryNs) return;
    LiveState& s = liveState();
    const QString name = DataFile::liveGridDumpName(Now());
    const RecordRows& rows = liveList_.records();
    const qsizetype last = rows.size();
    QByteArray bytes;
    bytes.reserve((last + 1) * 40);
    ProgressThrottle progress;
    for (qsizetype r = 0; r <= last; ++r) {
        if (r == 0)
            DataFile::appendListLine(bytes, DataFile::Separator::Tab, liveList_.title(0),
                                     liveList_.title(1), liveList_.title(2));
        else
            DataFile::appendListLine(bytes, DataFile::Separator::Tab, rows.cell(r - 1, 0),
                                     rows.cell(r - 1, 1), rows.cell(r - 1, 2));
        if (progress.due(r == last))
            emit working(QString::number(r) + QStringLiteral(" Records Completed"));
    }
    QString error;
    const bool ok = DataFile::saveFile(name, bytes, &error);
    emit working({});
    const QString where = QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
    if (!ok) {
        const bool first = !dumpFailedNs_;
        dumpFailedNs_ = Clock::current().elapsedNs();
        if (first)
            emit notice(QStringLiteral("The full live list could not be written to %1:\r\n"
                                       "%2\r\nThe list is kept, and written as soon as "
                                       "there is room.")
                            .arg(where, error),
                        Severity::Critical);
        return;
    }
    // The list empties and refills, its record numbers running on.
    const bool again = dumpFailedNs_.has_value();
    s.DumpedRecords = s.LiveCount;
    cutLiveList();
    if (again)
        emit notice(QStringLiteral("The full live list was written to %1; the list grows again.")
                        .arg(where),
                    Severity::Information);
}

// ---- The recording ----

QString Session::startRecording(const QString& target, bool comma)
{
    if (const QString reason = recorder_.start(target, comma); !reason.isEmpty())
        return QStringLiteral("The scratch file \"Fake\" cannot be written in %1:\r\n%2")
            .arg(QDir::toNativeSeparators(QDir::currentPath()), reason);
    emit recordingChanged();
    return {};
}

QString Session::refusedTarget(const QString& path) const
{
    auto same = [&path](const QString& other) {
        return !path.isEmpty() && !other.isEmpty() &&
               QFileInfo(path).absoluteFilePath() == QFileInfo(other).absoluteFilePath();
    };
    if (same(Recorder::scratchName()))
        return QStringLiteral("The file \"Fake\" holds the running recording.\r\n"
                              "Please choose another file name.");
    const RecordingState& r = recordingState();
    if (r.Recording && same(r.RecordingFileName))
        return QStringLiteral("The file %1 receives the running recording.\r\n"
                              "Please choose another file name.")
            .arg(QDir::toNativeSeparators(path));
    return {};
}

void Session::recordSample(const QString& sampleTime, const QString& dB)
{
    const Recorder::Sample r = recorder_.sample(sampleTime, dB);
    emit recordedLine(r.recorded);
    if (!r.recorded) return;
    if (!r.failure.isEmpty()) {
        // Told once, without holding the tick; the recording goes on and its
        // lines wait for room.
        emit notice(QStringLiteral("The scratch file %1 cannot take the recording's lines:\r\n"
                                   "%2\r\nThe recording goes on: its lines wait and go into the "
                                   "file, in order, as soon as there is room.")
                        .arg(recorder_.scratchPath(), r.failure),
                    Severity::Critical);
    }
    if (r.limitReached) stopRecording(StopBy::Limit);
}

StopReport Session::stopRecording(StopBy by)
{
    StopReport report;
    // A running recording's sampling ends before the copy.
    if (const RecordingState& r = recordingState(); r.Recording && !r.Stopping)
        emit recordingSamplingEnded();
    QPointer<Session> self(this);
    const std::optional<Recorder::Stopped> stopped =
        recorder_.stop({boards_.ca, boards_.sfi, boards_.level}, [this, self](long long copied) {
            if (!self) return;
            emit stopProgress(copied);
            Clock::current().processEvents(QEventLoop::AllEvents);
        });
    if (!stopped) return report;
    report.stopped = true;
    fileTransferState().FileChosen = false;
    if (self) emit recordingChanged();

    const QString& error = stopped->error;
    report.error = error;
    const long long records = stopped->records;
    const qsizetype inMemory = stopped->inMemory;
    const QString& waitingReason = stopped->noRoom;
    if (by == StopBy::Closing) return report;
    const QString where = QDir::toNativeSeparators(stopped->target);
    QStringList text;
    if (by == StopBy::LostMeter)
        text << QStringLiteral("The meter stopped answering, so the recording was ended.");
    if (!error.isEmpty()) {
        text << QStringLiteral("The recording could not be written to %1:\r\n%2").arg(where, error);
        const long long inFake = records - inMemory;
        if (inMemory == 0)
            text << QStringLiteral("Its %1 records stay in the file \"Fake\".").arg(records);
        else if (inFake > 0)
            text << QStringLiteral("Its %1 records are kept: the first %2 in the file \"Fake\", "
                                   "the last %3 in memory, as \"Fake\" has no room for them (%4).")
                        .arg(records)
                        .arg(inFake)
                        .arg(inMemory)
                        .arg(waitingReason);
        else
            text << QStringLiteral("Its %1 records are kept in memory, as the file \"Fake\" has "
                                   "no room for them (%2).")
                        .arg(records)
                        .arg(waitingReason);
        text << QStringLiteral("Once there is room, \"Stop Recording\" tries again. No new "
                               "recording can start until the file is written.");
    } else {
        if (by == StopBy::LostMeter)
            text << QStringLiteral("Its %1 records are in %2.").arg(records).arg(where);
        else if (stopped->again || inMemory > 0)
            text << QStringLiteral("The recording's %1 records were written to %2.")
                        .arg(records)
                        .arg(where);
        if (inMemory > 0)
            text << QStringLiteral("The last %1 of them are not in the file \"Fake\", which had "
                                   "no room for them (%2).")
                        .arg(inMemory)
                        .arg(waitingReason);
    }
    if (text.isEmpty()) return report;
    report.text = text.join(QStringLiteral("\r\n"));
    report.severity =
        error.isEmpty() && by != StopBy::LostMeter ? Severity::Information : Severity::Critical;
    // A stop the user asked for waits for the user; one raised by a tick
    // is told without holding it.
    if (by != StopBy::User && self) emit notice(report.text, report.severity);
    return report;
}

QString Session::closingLosesText(const QString& error) const
{
    const RecordingState& r = recordingState();
    if (!r.Pending) return {};
    // What closing gives up, told in records: those only in memory are lost.
    const long long records = r.PendingRecords;
    const long long inMemory = recorder_.inMemory();
    const long long inFake = records - inMemory;
    QString text = QStringLiteral("The recording could not be written to %1:\r\n%2\r\n")
                       .arg(QDir::toNativeSeparators(r.RecordingFileName), error);
    if (inMemory == 0)
        text += QStringLiteral("If Dorvi closes now, its %1 records stay only in the file "
                               "\"Fake\", which the next recording replaces.")
                    .arg(records);
    else if (inFake > 0)
        text += QStringLiteral("If Dorvi closes now, the last %1 of its %2 records are lost: the "
                               "file \"Fake\" has no room for them. The first %3 stay only in "
                               "\"Fake\", which the next recording replaces.")
                    .arg(inMemory)
                    .arg(records)
                    .arg(inFake);
    else
        text += QStringLiteral("If Dorvi closes now, its %1 records are lost: the file \"Fake\" "
                               "has no room for them.")
                    .arg(records);
    return text + QStringLiteral("\r\nClose anyway?");
}

} // namespace Meter
