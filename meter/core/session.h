#pragma once
// The live session with the meter, without windows: the one owner of the
// port's life, the link and the live line, the decoded meter state, the
// once-a-second statistics and sampling into the live list, histograms and
// histories, the recording, and the course of a lost and found meter. Its
// timers run on the program's clock, so a test drives the whole course on
// a clock of its own. The main window is its view: it shows what the
// session tells and forwards clicks; it never writes what the session owns.

#include "common/mainwindow.h"
#include "common/meterport.h"
#include "common/recordlist.h"
#include "common/timer.h"
#include "meter/core/link.h"
#include "meter/core/meter.h"
#include "meter/core/recording.h"

#include <QObject>
#include <QString>
#include <optional>

namespace Meter {

// A program without a meter's line: it opens nothing and hears nothing.
class NoLine : public MeterPort
{
public:
    bool open(int, const QString&) override { return false; }
    QString openFailureText() const override { return QStringLiteral("There is no line."); }
    bool portOpen() const override { return false; }
    bool lost() const override { return false; }
    bool reopen() override { return false; }
    int inBufferCount() override { return 0; }
    QByteArray input() override { return {}; }
    bool output(const QByteArray&) override { return false; }
};

// How much a message weighs, for its icon.
enum class Severity { Information, Warning, Critical };

// The three boards beside the figure: frequency weighting, time weighting and
// range, as the live frames last set them (the window's design until then).
struct Boards
{
    QString ca = QStringLiteral("A");
    QString sfi = QStringLiteral("Slow");
    QString level = QStringLiteral("80-140");
};

// Who ends a recording decides how its end is told: the user's stop and the
// stop at the record limit only when something went wrong or a retry wrote
// the file, the lost meter always, the closing never (it asks instead).
enum class StopBy { User, Limit, LostMeter, Closing };

// What a recording's stop did, for the user.
struct StopReport
{
    bool stopped = false; // a recording was running or pending
    QString error;        // why the final file was not written
    QString text;         // what to tell; empty: nothing
    Severity severity = Severity::Information;
};

class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(MeterPort& port, QObject* parent = nullptr);
    ~Session() override;

    // The one session, while it exists.
    static Session* instance();

    // ---- The port's life ----
    // Opens COMn at "38400,n,8,1" and starts the live state afresh, both
    // timers running; false with why (a line of its own for the user).
    bool open(int portNumber, QString* why);
    // No meter for the whole run: the port stays closed, the timers off.
    void goOffline();
    bool offline() const { return offline_; }
    int portNumber() const { return portNumber_; }
    // The program ends: every timer stops now, every wait gives up.
    void end();

    Link& link() { return link_; }
    const State& meter() const { return meter_; }
    const Boards& boards() const { return boards_; }
    // "No COM": the meter was lost and frames are listened for.
    bool resynchronising() const { return lost_; }
    RecordList& liveList() { return liveList_; }

    // ---- The two timers: the live reading (200 ms) and the statistics (1 s).
    Timer* const Timer1;
    Timer* const Timer2;
    // Offline both stay off whatever is asked.
    void setTimersEnabled(bool on);
    MainWindow::Timers pauseTimers();
    void resumeTimers(MainWindow::Timers was);

    // The ticks, as the timers run them.
    void Timer1_Timer();
    void Timer2_Timer();
    // A frame the live line read: decoded, and its level counts from now on.
    void takeFrame(const QByteArray& frame);
    // After a lost meter: ends a running recording, clears the live state
    // and shows "No COM" until frames can be read again.
    void ResetAndResync();

    // ---- Commands ----
    // "G", "D", "E" or "F" with both timers off around it; while a key
    // waits for its handshake, after the key. Waits first for the rest of
    // an earlier reply.
    Outcome setting(char letter, const Link::Gone& gone = {});
    Outcome pressKey(int code) { return link_.pressKey(code); }
    // The line is free for a command: waits, events running, for the rest
    // of an earlier reply; then why a command cannot go out now (empty
    // when it can).
    QString awaitLine(const Link::Gone& gone = {});
    // Restarts the running statistics, the live list and the histograms.
    void Refresh();
    // The PC's sampling time or the logger's row step, counted afresh; the
    // timers run again.
    void setPcSamplingTime(int seconds);
    void setDisplayStep(int step);
    // "J" and "C": the meter's sampling time, kept when it came or went out.
    Outcome readMeterSamplingTime(const Link::Gone& gone = {});
    Outcome setMeterSamplingTime(int seconds);

    // ---- The recording ----
    bool isRecording() const { return recordingState().Recording; }
    // Starts a recording into target; empty when it started, else what to
    // tell.
    QString startRecording(const QString& target, bool comma);
    // Why a file the user named may not be written now: it is "Fake", or
    // the running recording's file; empty when it may.
    QString refusedTarget(const QString& path) const;
    // Ends the running recording and writes its final file, or writes a
    // pending one again.
    StopReport stopRecording(StopBy by);
    // What closing now would give up of a recording whose file could not be
    // written, for the user to confirm; empty when nothing.
    QString closingLosesText(const QString& error) const;
    // A save of the live list reads it: the automatic dump waits meanwhile.
    void setListSaving(bool saving) { listSaving_ = saving; }
    bool listSaving() const { return listSaving_; }
    // Where "Fake" is, for messages.
    QString scratchPath() const { return recorder_.scratchPath(); }

signals:
    // A frame was decoded: meter() and boards() hold it.
    void readingDecoded();
    // The statistics counted a second; newMax when it set a new maximum.
    void counted(bool newMax);
    // A sample was taken into the histograms and histories; listed when it
    // became a row of the live list.
    void sampled(double level, bool listed);
    // The recording took a line, or a sample found no recording running.
    void recordedLine(bool recording);
    // Refresh cleared the statistics, the list and the histograms.
    void refreshed();
    // "No COM", and its end.
    void meterLost();
    void meterFound();
    // A running recording stopped taking samples; its file is written next.
    void recordingSamplingEnded();
    // Lines of "Fake" copied so far into the final file.
    void stopProgress(long long copied);
    // The recording started, stopped or waits for its file.
    void recordingChanged();
    // Long work inside a tick: its progress caption, and an empty one when done.
    void working(const QString& caption);
    // Told without holding anything up.
    void notice(const QString& text, Meter::Severity severity);

private:
    void onFound();
    void takeSample(double level, const QString& now);
    void recordSample(const QString& sampleTime, const QString& dB);
    bool listFull() const;
    void dumpLiveList();
    void cutLiveList();
    void updateBoards();

    MeterPort& port_;
    Link link_;
    State meter_;
    Boards boards_;
    RecordList liveList_;
    Recorder recorder_;
    int portNumber_ = 0;
    bool offline_ = false;
    bool lost_ = false;
    bool listSaving_ = false;
    // When the latest dump of the full list failed; none while dumps succeed.
    std::optional<qint64> dumpFailedNs_;
};

} // namespace Meter
