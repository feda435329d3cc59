#pragma once
// The main window, laid out like the meter's front panel.

#include "common/mainwindow.h"
#include "meter/core/session.h"
#include "meter/frontpanel.h"
#include "platform/commondialog.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class FlexGrid;
class Graph;
class MeterPort;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RecordList;
class RecordListView;
class Timer;
class Toolbar;

// The main window, the live session's view: it shows what the session tells
// and hands it the clicks, keys and choices.
class Panel : public FrontPanel, public MainWindow
{
    Q_OBJECT
public:
    // The line to the meter is the program's; without one the window has
    // no meter to open (offline only).
    explicit Panel(MeterPort* port = nullptr, QWidget* parent = nullptr);
    ~Panel() override;

    // The one main window, while it exists.
    static Panel* instance();

    // Load: offline look, or the port opened and the live state set up.
    // False when the port could not be opened: the message has been shown
    // and the program is to end, with a status that says it failed.
    bool Form_Load();

    std::array<FlexGrid*, 3> GridN; // the live list's grids, columns of the session's list
    RecordListView* LiveList;
    RecordList& liveRecords() { return session_->liveList(); }

    CommonDialog Cmd;
    // The session's two timers: the live reading and the statistics.
    Timer* Timer1;
    Timer* Timer2;

    Meter::Session& session() { return *session_; }
    Meter::Link& link() { return session_->link(); }

    // Event procedures.
    void Timer1_Timer() { session_->Timer1_Timer(); }
    void Timer2_Timer() { session_->Timer2_Timer(); }
    void LblCOM_Click();
    void CmdL_Click();
    void Btn_Click(int keyCode);
    void SSOpt_Click(int index);
    // The mini graphs' clicks: a trend graph's whole history in
    // RealTimeGraph, a mini histogram's counts in RealHistogram.
    void CWG_Click();
    void CWLeq_Click();
    void CWSEL_Click();
    void CWInt_Click();
    void CWDec_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void CmdSaveOK_Click();

    // Toolbar commands.
    void SaveKey();
    // Reads a data file into its record-list window.
    void OpenKey();
    void SamplingCommand();
    void Refresh();
    // The logger: its directory in the logger window, the erase pop-up and
    // its choice; the clock window.
    void MemoryCommand();
    void EraseCommand();
    void ComboErase_Click(int index);
    void RtcCommand();
    // Ends the running recording and writes its final file (the user's stop).
    void StopRecording();
    bool isRecording() const { return session_->isRecording(); }

    // Switches both timers; offline they stay off whatever is asked.
    void setTimersEnabled(bool on) { session_->setTimersEnabled(on); }

    // 1: record ("By PC Sampling Rate"), 2: save the list ("Saving List Data").
    int SaveMode = 1;

    // Display of the decoded reading.
    void RefreshDisplay();

    // What the record lists and graphs reach of it.
    QObject* object() override { return this; }
    QPoint dockPlace(const QSize& size) const override;
    QString caption() const override { return windowTitle(); }
    void setCaption(const QString& text) override { setWindowTitle(text); }
    Timers pauseTimers() override { return session_->pauseTimers(); }
    void resumeTimers(Timers was) override { session_->resumeTimers(was); }

signals:
    // Panel was unloaded: the program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The live list's grids, the logger's pop-up and the controls' clicks.
    void wire();
    void followSession();

    // What the session tells.
    void showCounted(bool newMax);
    void showSample(double level, bool listed);
    void showRecordedLine(bool recording);
    void showMeterLost();
    void showMeterFound();
    void showWorking(const QString& caption);
    void tell(const QString& text, Meter::Severity severity);
    // A command that did not go out, told once with its reason.
    void tellFailed(const QString& command, const Meter::Outcome& outcome);

    void settingCommand(char letter, const QString& key);
    void meterSamplingBranch();
    // A sampling time (or the interval) typed into its prompt, with this
    // answer offered; nothing for an empty or unreadable answer.
    std::optional<int> askSeconds(bool interval, int upper, const QString& answer);
    void showSaveKey();
    void startRecording();
    // True when Panel may close: the recording is in its file, or the user
    // gives up what could not be written.
    bool finishRecordingOnClose();
    void saveLiveList();
    bool refusedTarget(const QString& path);

    std::unique_ptr<MeterPort> noLine_;
    Meter::Session* session_;
    QString captionBeforeWork_;
    // Closed while the recording's final file was written: the program ends
    // once it is whole.
    bool closeWhenWritten_ = false;
};
