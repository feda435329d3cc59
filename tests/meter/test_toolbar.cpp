// The statistics tick on the main window, the toolbar's dispatch and
// setting commands, Refresh, and the choice of the sampling source, against
// the simulator; every command that could not reach the meter told, on a
// scripted line.

#include "common/timer.h"
#include "fixture.h"
#include "liveframe.h"
#include "meter/core/scriptedline.h"
#include "meter/panel.h"
#include "meter/samplingchoice.h"
#include "meter/setup.h"
#include "platform/graph.h"
#include "platform/grid.h"
#include "platform/toolbar.h"
#include "platform/windows.h"
#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <chrono>

namespace {

// Milliseconds from a monotonic clock, so the gaps measured between timer switches in dispatch are
// not thrown off if the wall clock changes during the test.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Picks an option of the sampling window as soon as it shows, then "OK".
void chooseSampling(int option)
{
    // A zero delay only queues the lambda, and it runs the next time events are processed. That
    // happens inside the modal loop the "Sampling" command opens, so call this before the toolbar
    // click that shows the window.
    QTimer::singleShot(0, [option] {
        auto* w = qobject_cast<SamplingChoice*>(QApplication::activeModalWidget());
        // A failing QVERIFY here returns from the lambda, not from the test, but the failure is
        // still recorded against the running test function.
        QVERIFY(w);
        // Option 0 picks the PC and 1 the meter. Any other value, such as the 2 the tests pass,
        // leaves the default choice checked (MDLIT_opt, as samplingWindow shows).
        if (option == 0)
            w->OptPC->setChecked(true);
        else if (option == 1)
            w->OptMeter->setChecked(true);
        // "OK" is the only way this window closes; escapeDoesNothing checks that Escape does not
        // close it.
        QTest::mouseClick(w->CmdOK, Qt::LeftButton);
    });
}

} // namespace

// Drives a loaded Panel against the simulated meter line. Each test gets a fresh panel, and the
// simulator's log is cleared, so received() holds only what that test sent.
class TestToolbar : public QObject
{
    Q_OBJECT
    SimLine line;
    // Records every dialog the program raises and answers prompts from answers in order; of()
    // filters the record by dialog kind.
    ScriptedDialogs dialogs;
    // Built fresh in init and destroyed in cleanup; failuresTold drops it to build a panel of its
    // own on a scripted port.
    std::unique_ptr<Panel> p;

    // Feeds the session one live frame whose level is given in tenths of a decibel, so 653 appears
    // as "65.3". A marked frame is shown with a trailing "*".
    void setLevel(int tenths, bool marked = false)
    {
        p->session().takeFrame(liveFrame(tenths, 0x00, 0x04, marked));
    }
    // Both timers off, so each statistics tick runs only when a test calls Timer2_Timer. Timer1's
    // live reading cannot replace the level set by setLevel.
    void stopTimers()
    {
        p->Timer1->setEnabled(false);
        p->Timer2->setEnabled(false);
    }

private slots:
    // The simulated line is started once, on port 1, for every test in this class.
    void initTestCase() { QVERIFY(line.start(1)); }
    void init()
    {
        freshStart(line, dialogs);
        // Weightings reset before loading, so the panel reads a known state.
        // settingsChangeTheMeter relies on this when one "AC" press turns the board to "C".
        line.sim.setFrequencyWeighting(0);
        line.sim.setTimeWeighting(0);
        QVERIFY((p = loadedPanel(true)));
        // Cleared after loading, so bytes sent while the panel loaded are not counted by any test.
        line.sim.clearLog();
    }
    void cleanup() { p.reset(); }

    // ---- The statistics tick ----

    void leqSelAndMaximumOnTheBoards()
    {
        stopTimers();
        // Two ticks at 60.0 and 70.0 dB. Leq = 10·log10((10^6 + 10^7)/2) = 67.4, SEL =
        // 10·log10(10^6 + 10^7) = 70.4, and the maximum is 70.0.
        setLevel(600);
        p->Timer2_Timer();
        setLevel(700);
        // The time of the maximum is bracketed by times read before and after the tick. The checks
        // below compare these as text.
        const QString before = TimeText(QDateTime::currentDateTime());
        p->Timer2_Timer();
        const QString after = TimeText(QDateTime::currentDateTime());
        QCOMPARE(p->BoardLeq->caption(), QStringLiteral("67.4"));
        QCOMPARE(p->BoardSEL->caption(), QStringLiteral("70.4"));
        QCOMPARE(p->BoardMaxdB->caption(), QStringLiteral("70.0"));
        QVERIFY(p->BoardMaxTime->caption() >= before && p->BoardMaxTime->caption() <= after);
        // A marked reading shows its mark as the maximum.
        setLevel(701, true);
        p->Timer2_Timer();
        QCOMPARE(p->BoardMaxdB->caption(), QStringLiteral("70.1*"));
    }

    void samplesFillListAndGraphs()
    {
        stopTimers();
        setLevel(653);
        // Four ticks give three records (LiveCount 3). The list does not scroll until the fourth
        // record.
        for (int i = 0; i < 4; ++i) {
            p->Timer2_Timer();
            QCOMPARE(p->GridN[0]->topRow(), 1); // the first three records do not move it
        }
        QCOMPARE(liveState().LiveCount, 3LL);
        // Column 0 of row 3 holds the record number in GridN[0], the sample time in GridN[1] and
        // the level in GridN[2].
        QCOMPARE(p->GridN[0]->textMatrix(3, 0), QStringLiteral("3"));
        QCOMPARE(p->GridN[2]->textMatrix(3, 0), QStringLiteral("65.3"));
        QCOMPARE(p->GridN[1]->textMatrix(3, 0), liveState().SampleTime);
        QCOMPARE(p->GridN[0]->row(), 3);
        // Showing the panel and processing its events must not move the list either.
        p->show();
        QCoreApplication::processEvents();
        QCOMPARE(p->GridN[0]->topRow(), 1);
        p->Timer2_Timer();
        QCOMPARE(liveState().LiveCount, 4LL);
        // The fourth record scrolls every grid to top row 2 together.
        QCOMPARE(p->GridN[0]->topRow(), 2); // the fourth moves it
        for (FlexGrid* g : p->GridN)
            QCOMPARE(g->topRow(), 2);
        QCOMPARE(p->CWG->pointCount(), 4);
        // The x value of each trend point is the record number, and y is the level in dB.
        QCOMPARE(p->CWG->points().last(), QPointF(4, 65.3));
        QCOMPARE(p->CWLeq->points().last().y(), 65.3);
        QCOMPARE(p->CWSEL->points().last().y(), ValueOfText(liveState().SelText));
        // All samples lie at 65.3, so the 0.1 dB histogram is shown and the 1 dB one is hidden.
        QVERIFY(!p->CWDec->isHidden());
        QVERIFY(p->CWInt->isHidden());
        // The axis spans one 0.1 dB bin either side of the data, in tenths: 653 gives 652 to 654.
        // The 1 dB axis gives 63 to 67 around the 64 to 66 bins.
        QCOMPARE(p->CWDec->Axes(1).Minimum(), 652.0);
        QCOMPARE(p->CWDec->Axes(1).Maximum(), 654.0);
        QCOMPARE(p->CWInt->Axes(1).Minimum(), 64.0 - 1);
        QCOMPARE(p->CWInt->Axes(1).Maximum(), 66.0 + 1);
        // Point counts equal the bin-count constants whatever the data.
        QCOMPARE(p->CWDec->pointCount(), Bins01dB);
        QCOMPARE(p->CWInt->pointCount(), Bins1dB);
        // LevelSeries is zero-based, so the fourth sample sits at index 3.
        QCOMPARE(liveState().SampleCount, 4);
        QCOMPARE(liveState().LevelSeries[3], 65.3);
    }

    void histogramSwitch()
    {
        stopTimers();
        liveState().SampleTick = 1;
        // 50.0 and 80.0 dB span 300 tenths and still keep the 0.1 dB histogram. 80.1 widens the
        // span to 301 tenths and switches to the 1 dB one.
        for (int tenths : {500, 800}) {
            setLevel(tenths);
            p->Timer2_Timer();
        }
        QVERIFY(!p->CWDec->isHidden());
        setLevel(801);
        p->Timer2_Timer();
        QVERIFY(p->CWDec->isHidden());
        QVERIFY(!p->CWInt->isHidden());
        // Refresh clears the range, so a single 65.0 reading afterwards brings the 0.1 dB
        // histogram back.
        p->Toolbar1_ButtonClick(QStringLiteral("Refresh"));
        setLevel(650);
        p->Timer2_Timer();
        QVERIFY(!p->CWDec->isHidden());
    }

    void refreshDuringRecording()
    {
        stopTimers();
        liveState().SampleTick = 1;
        setLevel(700);
        for (int i = 0; i < 3; ++i)
            p->Timer2_Timer();
        // Set directly rather than by starting a recording, so only Refresh's handling of
        // recording state is tested.
        recordingState().Recording = true; // as if started: the recording's statistics run
        LiveState& s = liveState();
        s.RecLeqCount = 5;
        // Five readings with 5·10^7 total energy average 10^7, that is 70.0 dB, consistent with
        // RecMaxText.
        s.RecLeqEnergy = 5e7;
        s.RecMaxText = QStringLiteral("70.0");
        s.LeqMax = 70;
        s.SampleTick = 1;
        const QString maxTime = s.MaxTime;
        const double series0 = s.LevelSeries[0];

        p->Toolbar1_ButtonClick(QStringLiteral("Refresh"));
        QCOMPARE(s.MaxLevel, 0.0);
        QCOMPARE(s.LeqCount, 0LL);
        QCOMPARE(s.LiveCount, 0LL);
        QCOMPARE(s.SampleCount, 0);
        // The minimum restarts at 150, so any first reading after Refresh falls below it.
        QCOMPARE(s.LevelMin1dB, 150.0);
        QCOMPARE(s.LevelMax01dB, 0.0);
        QCOMPARE(s.LiveCounts1dB[70], 0LL);
        for (FlexGrid* g : p->GridN)
            QCOMPARE(g->rows(), 1);
        for (Graph* g : {p->CWG, p->CWLeq, p->CWSEL, p->CWInt, p->CWDec})
            QCOMPARE(g->pointCount(), 0);
        // Kept.
        QVERIFY(recordingState().Recording);
        QCOMPARE(s.RecLeqCount, 5LL);
        QCOMPARE(s.RecMaxText, QStringLiteral("70.0"));
        QCOMPARE(s.MaxTime, maxTime);
        QCOMPARE(s.LeqMax, 70.0);
        QCOMPARE(s.SampleTick, 1);
        QCOMPARE(s.LevelSeries[0], series0);
        // Refresh leaves the timers off; stopTimers turned them off above.
        QVERIFY(!p->Timer1->enabled());
        // The boards keep their text until the next tick recomputes them.
        QCOMPARE(p->BoardLeq->caption(), QStringLiteral("70.0")); // until the next tick
        recordingState().Recording = false;
    }

    void renderAfterMinutesOfSamples()
    {
        // Five minutes of samples of a wandering level, shown as each trend
        // and as both histograms.
        stopTimers();
        p->show();
        int level = 650;
        quint32 seed = 7;
        auto wander = [&](int spread) {
            // A fixed seed and linear step give the same levels on every run, so the saved images
            // can be compared from run to run.
            seed = seed * 1103515245u + 12345u;
            // int(seed >> 16) is below 65536 and so never negative. % 31 − 15 gives a step of −15
            // to +15 tenths, clamped to 650 ± spread. A spread of 120 keeps the level between 53.0
            // and 77.0 dB.
            level = std::clamp(level + int(seed >> 16) % 31 - 15, 650 - spread, 650 + spread);
            setLevel(level);
            p->Timer2_Timer();
        };
        for (int i = 0; i < 300; ++i)
            wander(120);
        QCoreApplication::processEvents();
        const char* names[] = {"spl", "leq", "sel"};
        for (int option = 0; option < 3; ++option) {
            // SSOpt indexes match names: SPL, Leq and SEL trends in turn.
            p->SSOpt[option]->click();
            QCoreApplication::processEvents();
            QVERIFY(p->grab().save(
                renderFile(QStringLiteral("panel-samples-%1.png")).arg(names[option])));
        }
        QVERIFY(!p->CWDec->isHidden());
        for (int i = 0; i < 200; ++i)
            wander(260);
        // After the wider wander, a 38.0 dB reading is expected to leave the 1 dB histogram
        // showing.
        setLevel(380);
        p->Timer2_Timer();
        QVERIFY(!p->CWInt->isHidden());
        QCoreApplication::processEvents();
        QVERIFY(p->grab().save(renderFile(QStringLiteral("panel-samples-1db.png"))));
    }

    // ---- Dispatch and setting commands ----

    void dispatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("sent");
        // Each setting key sends one letter. Unknown keys and a key in the wrong case send
        // nothing, so matching is case-sensitive.
        QTest::newRow("AC") << "AC" << QByteArray("G");
        QTest::newRow("FSI") << "FSI" << QByteArray("D");
        QTest::newRow("Up") << "Up" << QByteArray("E");
        QTest::newRow("Down") << "Down" << QByteArray("F");
        QTest::newRow("unknown") << "Memo" << QByteArray();
        QTest::newRow("case counts") << "ac" << QByteArray();
    }
    void dispatch()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, sent);
        // PicSave is hidden by any toolbar click, even one that sends nothing.
        p->PicSave->show();
        // The letter leaves between the timers going off and coming on again.
        QList<QPair<qint64, bool>> switches;
        // Every enable change of either timer is logged with its monotonic time, in order.
        for (Timer* t : {p->Timer1, p->Timer2})
            connect(t, &Timer::enabledChanged, this, [&](bool on) {
                switches.append({steadyMs(), on});
            });
        // The count of received bytes when Timer2 turns off must be 0: the timers stop before the
        // letter goes out.
        int receivedAtOff = -1;
        connect(p->Timer2, &Timer::enabledChanged, this, [&](bool on) {
            if (!on) receivedAtOff = int(line.sim.received().size());
        });
        p->Toolbar1_ButtonClick(key);
        QVERIFY(p->PicSave->isHidden());
        // With nothing to send, a 100 ms wait shows that nothing arrives late.
        if (sent.isEmpty())
            QTest::qWait(100);
        else
            QVERIFY(line.sim.waitForReceived(sent.size(), 3000));
        QCOMPARE(line.sim.received(), sent);
        if (sent.isEmpty()) {
            QVERIFY(switches.isEmpty());
            return;
        }
        // Exactly two offs followed by two ons: one stop and one restart per click.
        QCOMPARE(switches.size(), 4);
        QCOMPARE(receivedAtOff, 0);
        QVERIFY(!switches[0].second && !switches[1].second && switches[2].second &&
                switches[3].second);
        const qint64 at = line.sim.commands().first().msecs;
        // The second timer went off no later than the simulator logged the command, and the timers
        // stayed off at least 19 ms.
        QVERIFY(switches[1].first <= at);
        QVERIFY(switches[2].first - switches[1].first >= 19);
        QVERIFY(p->Timer1->enabled() && p->Timer2->enabled());
    }

    void settingsChangeTheMeter()
    {
        p->Toolbar1_ButtonClick(QStringLiteral("AC"));
        // From weighting 0 set in init, "AC" shows "C" and "FSI" shows "SLOW". Two "Up" presses
        // reach "80-140", where toolbar button 6 is disabled and 7 enabled.
        QTRY_COMPARE_WITH_TIMEOUT(p->BoardCA->caption(), QStringLiteral("C"), 3000);
        p->Toolbar1_ButtonClick(QStringLiteral("FSI"));
        QTRY_COMPARE_WITH_TIMEOUT(p->BoardSFI->caption(), QStringLiteral("SLOW"), 3000);
        p->Toolbar1_ButtonClick(QStringLiteral("Up"));
        p->Toolbar1_ButtonClick(QStringLiteral("Up"));
        QTRY_COMPARE_WITH_TIMEOUT(p->BoardLevel->caption(), QStringLiteral("80-140"), 3000);
        QVERIFY(!p->Toolbar1->button(6)->isEnabled());
        QVERIFY(p->Toolbar1->button(7)->isEnabled());
        QCOMPARE(line.sim.received(), QByteArray("GDEE"));
    }

    void acTwice()
    {
        // Counts Timer1's switches: two presses give two full off/on cycles, so a second press is
        // not merged into the first.
        int offs = 0, ons = 0;
        connect(p->Timer1, &Timer::enabledChanged, this, [&](bool on) { ++(on ? ons : offs); });
        p->Toolbar1_ButtonClick(QStringLiteral("AC"));
        p->Toolbar1_ButtonClick(QStringLiteral("AC"));
        QVERIFY(line.sim.waitForReceived(2, 3000));
        QCOMPARE(line.sim.received(), QByteArray("GG"));
        QCOMPARE(offs, 2);
        QCOMPARE(ons, 2);
    }

    // ---- Failures told ----

    void failuresTold_data()
    {
        QTest::addColumn<QString>("command");
        // "refused": the line takes no byte; "gone": the meter was unplugged
        // and its port could not be opened again; "later": that happens while
        // the key "Up" waits for its handshake; "closed": the window went away
        // while the command waited for the line, which then refuses.
        QTest::addColumn<QString>("line");
        // 8 commands × 2 lines, plus 2 × 2 "later" rows, plus 3 "closed" rows: 23 rows in all.
        for (const char* c : {"AC", "FSI", "Up", "Down", "key", "erase", "clock", "Sampling"})
            for (const char* l : {"refused", "gone"})
                QTest::addRow("%s, %s", c, l) << c << l;
        for (const char* c : {"key", "AC"})
            for (const char* l : {"refused later", "gone later"})
                QTest::addRow("%s, %s", c, l) << c << l;
        for (const char* c : {"AC", "erase", "clock"})
            QTest::addRow("%s, window closed", c) << c << "closed";
    }
    void failuresTold()
    {
        // A command that could not go out says so once, with why; one whose
        // window went away says nothing. The line is scripted, time is the
        // test's own.
        QFETCH(QString, command);
        QFETCH(QString, line);
        // Replaces the simulator panel with one on a scripted port. With the step clock, timers
        // and waits move only when clock.advance is called.
        p.reset();
        StepClock clock;
        Clock::set(&clock);
        // The guard also runs when a failed check returns early, so the windows are unloaded and
        // the real clock is restored for the next row.
        const auto done = qScopeGuard([] {
            Windows::unloadAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Clock::set(nullptr);
        });
        ScriptedPort port(clock);
        startupState().PortNumber = 1;
        Panel w(&port);
        QVERIFY(w.Form_Load());
        // Timers off so that only the command under test talks to the port.
        w.setTimersEnabled(false);
        QPointer<Setup> setup;
        if (command == "erase") {
            QByteArray directory(22, '\0'); // one set
            directory[9] = 1;
            // Queued 50 ms ahead, so the directory read started by the Erase click finds it; the
            // combo then offers three entries.
            port.arrive(50, directory);
            w.Toolbar1_ButtonClick(QStringLiteral("Erase"));
            QCOMPARE(w.ComboErase->count(), 3);
        } else if (command == "clock") {
            setup = Windows::get<Setup>();
            // The clock window's own timer is off, so only its Set command talks to the line.
            setup->Timer1->setEnabled(false);
        }
        const bool later = line.endsWith("later");
        if (later) {
            // Btn_Click(9) is the key the messages name "Up". It waits for a handshake the
            // scripted port never gives, and the command under test is clicked while it waits.
            w.Btn_Click(9); // the meter does not answer yet
            if (command != "key") w.Toolbar1_ButtonClick(command);
        }
        if (line.startsWith("gone")) {
            // The live reading finds the meter gone and cannot open its port again.
            port.lostAtMs = clock.ms();
            w.Timer1->setEnabled(true);
            clock.advance(1500);
            w.Timer1->setEnabled(false);
            QCOMPARE(w.LblCOM->text(), QStringLiteral("No COM"));
        } else {
            port.refuseWrites = true;
            // The "later" rows advance 1000 ms, so the waiting command's next step runs into the
            // refusal.
            clock.advance(later ? 1000 : 0);
        }
        ClockTimer closer;
        if (line == "closed") {
            // The rest of an earlier reply is still coming when the window closes.
            w.link().drain(std::make_unique<Meter::ReplyReader>(64), 0, 1000, 5000);
            connect(&closer, &ClockTimer::timeout, this,
                    [&] { setup ? setup->CmdExit_Click() : void(w.close()); });
            closer.setSingleShot(true);
            closer.start(50);
        }
        // The sampling time's prompt is open while the line fails.
        Platform::setDialogSeam([&](const Platform::DialogRequest& r) {
            dialogs.asked.append(r);
            port.refuseWrites = line == "refused";
            return ScriptedDialogs::text(QStringLiteral("30"));
        });
        if (command == "Sampling") {
            // The "J" must go out, and the meter's two-byte answer is queued 5 ms later; the meter
            // option is chosen so the prompt follows.
            port.refuseWrites = false;
            port.arrive(5, QByteArray(2, '\x0A'));
            chooseSampling(1);
        }
        // Cleared so only bytes from the command under test are compared.
        port.sent.clear();
        if (command == "key" && !later)
            w.Btn_Click(9);
        else if (command == "erase")
            w.ComboErase_Click(2);
        else if (command == "clock")
            setup->CmdSetTime_Click();
        else if (!later)
            w.Toolbar1_ButtonClick(command);
        // Only "Sampling" on a refusing line sends anything: the "J" written before the prompt.
        QCOMPARE(port.sent, QByteArray(command == "Sampling" && line == "refused" ? "J" : ""));
        // Nothing was erased: the pop-up still offers the set, the timers off.
        if (command == "erase")
            QVERIFY((!w.PicErase->isHidden() || line == "closed") && w.ComboErase->count() == 3 &&
                    !w.Timer1->enabled() && !w.Timer2->enabled());
        // The text each message must contain. Others default to the quoted command, as "AC" gives
        // "\"AC\"".
        const QHash<QString, QString> names = {
            {"key", "\"Up\""}, {"erase", "Erase"}, {"clock", "clock"}, {"Sampling", "\"Sampling"}};
        const QString named = names.value(command, '"' + command + '"');
        QList<Platform::DialogRequest> told;
        for (const auto& r : dialogs.of(Platform::DialogRequest::Message))
            if (line == "closed" || r.text.contains(named)) told.append(r);
        QCOMPARE(told.size(), line == "closed" ? 0 : 1);
        if (told.isEmpty()) return;
        // Refused writes report "Input/output error"; a lost port reports that it is not open or
        // closed.
        const QRegularExpression why(line.startsWith("refused")
                                         ? QStringLiteral("Input/output error")
                                         : QStringLiteral("port is (not open|closed)"));
        QVERIFY2(told[0].text.contains(why), qPrintable(told[0].text));
        // Raised by a timer's step: told without holding it.
        QCOMPARE(told[0].modeless, later);
    }

    // ---- Sampling ----

    void samplingWindow()
    {
        SamplingChoice w(p.get());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(renderFile(QStringLiteral("sampling-choice.png"))));
        QVERIFY(w.MDLIT_opt->isChecked());
        QCOMPARE(w.windowTitle(), QStringLiteral("Sampling Rate"));
        // The window opens 67 pixels right of and below the panel's position.
        QCOMPARE(w.pos(), p->pos() + QPoint(67, 67));
        // The tab order: the first two options, "OK", then the third option.
        auto next = [](QWidget* from) {
            // Widgets that take no focus are skipped, so only what Tab actually reaches is
            // compared.
            QWidget* n = from->nextInFocusChain();
            while (n->focusPolicy() == Qt::NoFocus)
                n = n->nextInFocusChain();
            return n;
        };
        QCOMPARE(next(w.OptPC), static_cast<QWidget*>(w.OptMeter));
        QCOMPARE(next(w.OptMeter), static_cast<QWidget*>(w.CmdOK));
        QCOMPARE(next(w.CmdOK), static_cast<QWidget*>(w.MDLIT_opt));
    }

    void plainOkAsksForTheInterval()
    {
        // The default option leads to the interval prompt. 300 is above its 255 limit and is
        // stored as 255, and nothing goes to the meter.
        dialogs.answers.append(ScriptedDialogs::text(QStringLiteral("300")));
        chooseSampling(2);
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        const auto prompts = dialogs.of(Platform::DialogRequest::Input);
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts[0].text,
                 QStringLiteral("Enter the INTERVAL TIME in seconds\r\n(1 <= t <= 255 ) "));
        QCOMPARE(prompts[0].title, QStringLiteral("Input Interval Time"));
        QCOMPARE(prompts[0].defaultAnswer, QStringLiteral("1"));
        QCOMPARE(samplingState().DisplayStep, 255);
        QVERIFY(samplingState().SamplingByLoggerInterval);
        QVERIFY(!samplingState().SamplingByPc);
        QCOMPARE(line.sim.received(), QByteArray());
    }

    void escapeDoesNothing()
    {
        // The window closes only through "OK": Escape neither closes it nor
        // runs the command (the meter option would send "J").
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<SamplingChoice*>(QApplication::activeModalWidget());
            QVERIFY(w);
            w->OptMeter->setChecked(true);
            QTest::keyClick(w, Qt::Key_Escape);
            // Waiting inside the modal loop gives Escape time to take effect before the window is
            // checked.
            QTest::qWait(100);
            stillOpen = w->isVisible() && QApplication::activeModalWidget() == w;
            w->MDLIT_opt->setChecked(true);
            QTest::mouseClick(w->CmdOK, Qt::LeftButton);
        });
        // The interval prompt that follows "OK" is cancelled, so nothing is sent.
        dialogs.answers.append(ScriptedDialogs::cancel());
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        QVERIFY(stillOpen);
        QTest::qWait(50);
        QCOMPARE(line.sim.received(), QByteArray());
        QCOMPARE(dialogs.of(Platform::DialogRequest::Input).size(), 1); // the interval's prompt
    }

    void pcAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("timersOn");
        // Answers are clamped to 1..86400 and rounded half to even: 2.5 gives 2 and 3.5 gives 4.
        // Spaces are trimmed. Empty, non-numeric, nan, inf and the overflowing 1e999 keep 30 and
        // leave the timers off. 1e300 is finite and clamps to 86400.
        QTest::newRow("0") << "0" << 1 << true;
        QTest::newRow("-5") << "-5" << 1 << true;
        QTest::newRow("100000") << "100000" << 86400 << true;
        QTest::newRow("2.5") << "2.5" << 2 << true;
        QTest::newRow("3.5") << "3.5" << 4 << true;
        QTest::newRow("7") << " 7 " << 7 << true;
        QTest::newRow("empty") << "" << 30 << false;
        QTest::newRow("abc") << "abc" << 30 << false;
        QTest::newRow("nan") << "nan" << 30 << false;
        QTest::newRow("inf") << "inf" << 30 << false;
        QTest::newRow("1e999") << "1e999" << 30 << false;
        QTest::newRow("1e300") << "1e300" << 86400 << true;
    }
    void pcAnswers()
    {
        // The stored 30 becomes the prompt's default. SampleTick 9 makes the reset to 0 on an
        // accepted answer visible.
        samplingState().PcSamplingTime = 30;
        liveState().SampleTick = 9;
        stopTimers();
        dialogs.answers.append(ScriptedDialogs::text(fetch<QString>("answer")));
        chooseSampling(0);
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        const auto prompts = dialogs.of(Platform::DialogRequest::Input);
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts[0].text,
                 QStringLiteral("Enter the SAMPLING TIME in seconds\r\n(1 <= t <= 86400 ) "));
        QCOMPARE(prompts[0].title, QStringLiteral("Input Sampling Time"));
        QCOMPARE(prompts[0].defaultAnswer, QStringLiteral("30"));
        QTEST(samplingState().PcSamplingTime, "stored");
        QFETCH(bool, timersOn);
        QCOMPARE(p->Timer1->enabled(), timersOn);
        QCOMPARE(p->Timer2->enabled(), timersOn);
        QCOMPARE(liveState().SampleTick, timersOn ? 0 : 9);
        QCOMPARE(line.sim.received(), QByteArray());
    }

    void meterBranch()
    {
        line.sim.setSamplingTime(10);
        bool timersOffDuringPrompt = false;
        Platform::setDialogSeam([&](const Platform::DialogRequest& r) {
            dialogs.asked.append(r);
            // Checked while the prompt is open: both timers must be off for its whole duration.
            timersOffDuringPrompt = !p->Timer1->enabled() && !p->Timer2->enabled();
            return ScriptedDialogs::text(QStringLiteral("300"));
        });
        chooseSampling(1);
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        QCOMPARE(dialogs.asked.size(), 1);
        // The default comes from the meter's answer to "J" (10 here). 300 is clamped to 255 and
        // sent after "C" as the two bytes 0x00 0xFF.
        QCOMPARE(dialogs.asked[0].defaultAnswer, QStringLiteral("10"));
        QCOMPARE(dialogs.asked[0].text,
                 QStringLiteral("Enter the SAMPLING TIME in seconds\r\n(1 <= t <= 255 ) "));
        QVERIFY(timersOffDuringPrompt);
        // Two commands: the "J" read and the set.
        QVERIFY(line.sim.waitForCommands(2, 5000));
        QCOMPARE(line.sim.received(), QByteArray("J\x43\x00\xFF", 4));
        QCOMPARE(samplingState().MeterSamplingTime, std::optional<int>(255));
        QCOMPARE(line.sim.state().samplingTime, quint16(255));
        QVERIFY(p->Timer1->enabled() && p->Timer2->enabled());
    }

    void meterBranchCancelled()
    {
        line.sim.setSamplingTime(10);
        dialogs.answers.append(ScriptedDialogs::cancel());
        chooseSampling(1);
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        QVERIFY(line.sim.waitForReceived(1, 3000));
        QTest::qWait(50);
        // Cancelling after the read sends only "J", keeps the 10 read from the meter, and turns
        // the timers back on.
        QCOMPARE(line.sim.received(), QByteArray("J"));
        QCOMPARE(samplingState().MeterSamplingTime, std::optional<int>(10));
        QVERIFY(p->Timer1->enabled() && p->Timer2->enabled());
    }

    void meterReplyCutShort_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("nothing known") << false;
        QTest::newRow("last known time") << true;
    }
    void meterReplyCutShort()
    {
        if (fetch<bool>("known")) samplingState().MeterSamplingTime = 42;
        // Cuts short only replies to "J". The prompt then defaults to the last known time, or to
        // empty when none is known.
        line.sim.setReplyFaultFilter("J");
        line.sim.setFault(MeterSim::Fault::ShortReplies, true);
        dialogs.answers.append(ScriptedDialogs::cancel());
        chooseSampling(1);
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        const auto prompts = dialogs.of(Platform::DialogRequest::Input);
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts[0].defaultAnswer, fetch<bool>("known") ? QStringLiteral("42") : QString());
        QVERIFY(p->Timer1->enabled() && p->Timer2->enabled());
        // Reset at the end so later tests get full replies to "J".
        line.sim.setReplyFaultFilter({});
    }

    void sampleCountRestartsAfterSampling()
    {
        stopTimers();
        samplingState().PcSamplingTime = 5;
        setLevel(600);
        for (int i = 0; i < 3; ++i)
            p->Timer2_Timer();
        dialogs.answers.append(ScriptedDialogs::text(QStringLiteral("5")));
        chooseSampling(0);
        p->Toolbar1_ButtonClick(QStringLiteral("Sampling"));
        // Accepting the answer turns the timers back on, so they are stopped again to tick by
        // hand.
        stopTimers();
        QList<int> sampled;
        for (int t = 1; t <= 11; ++t) {
            const long long before = liveState().LiveCount;
            p->Timer2_Timer();
            if (liveState().LiveCount > before) sampled.append(t);
        }
        // After the choice the count restarts: with 5 s sampling, records fall on ticks 6 and 11,
        // five ticks apart, whatever the three ticks before it recorded.
        QCOMPARE(sampled, (QList<int>{6, 11}));
    }
};

// QTEST_MAIN builds the widget application and runs every private slot in order, with init and
// cleanup around each.
QTEST_MAIN(TestToolbar)
#include "test_toolbar.moc"
