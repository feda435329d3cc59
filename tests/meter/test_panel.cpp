// The main window: load online and offline, the start-up error, the list
// grids, the caption toggle, the launch-delay prompt, and how it looks.

#include "common/timer.h"
#include "fixture.h"
#include "gridutil.h"
#include "liveframe.h"
#include "meter/core/link.h"
#include "meter/core/scriptedline.h"
#include "meter/panel.h"
#include "platform/graph.h"
#include "platform/grid.h"
#include "platform/recordlistview.h"
#include "platform/toolbar.h"
#include "testutil.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

// Qt Test case that drives Panel windows against a simulated serial line, started once in
// initTestCase, and a scripted dialog seam that is handed to freshStart before each test. Each
// slot builds its own Panel, either directly or through loadedPanel, and then calls Form_Load or
// event handlers. It checks widgets, timers, the shared state objects (startupState, liveState,
// samplingState) and the dialog requests that dialogs records. Data-driven slots pair a _data
// function with QFETCH or fetch so one body runs once per row. renderLooks saves screenshots of an
// offline window and of an online window fed by a scripted port on a stepped clock.
class TestPanel : public QObject
{
    Q_OBJECT
    SimLine line;
    ScriptedDialogs dialogs;

    // Shorthand for loadedPanel(true), used by slots that need a Panel past Form_Load with its
    // port open, as onlineLoad confirms through link().portOpen().
    static std::unique_ptr<Panel> online() { return loadedPanel(true); }

private slots:
    // The simulator starts on port 1, the same port that onlineLoad expects to see as "COM1" in
    // LblCOM; the whole test case fails if it cannot start.
    void initTestCase() { QVERIFY(line.start(1)); }
    void init() { freshStart(line, dialogs); }

    void offlineLook()
    {
        // The flag must be set before Form_Load, because the load reads it to skip opening the
        // port, as the portOpen check below shows.
        startupState().OfflineModeFlag = true;
        Panel p;
        QVERIFY(p.Form_Load());
        QVERIFY(!p.Timer1->enabled());
        QVERIFY(!p.Timer2->enabled());
        // Toolbar numbering is 1-based; offline, only button 2 stays visible, which designState
        // shows is "Open" ("Open File To Read").
        for (int n = 1; n <= 11; ++n)
            QCOMPARE(p.Toolbar1->button(n)->isHidden(), n != 2);
        QVERIFY(!p.OfflineSSPL->isHidden());
        QCOMPARE(p.OfflineSSPL->caption(), QStringLiteral("Offline Mode"));
        QCOMPARE(p.LblCOM->text(), QStringLiteral("No COM"));
        QVERIFY(p.PicErase->isHidden());
        QVERIFY(!p.link().portOpen());
        // Commands that switch the timers on again after their work leave them off.
        p.setTimersEnabled(true);
        QVERIFY(!p.Timer1->enabled());
        QVERIFY(!p.Timer2->enabled());
        runFor(300);
        QVERIFY(!p.Timer1->enabled());
    }

    void missingPortEndsTheProgram_data()
    {
        // Each row gives a port number for the startup state and the expected second line of the
        // message; a %1 in that line is replaced by the device behind COM1.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("why"); // the message's second line
        QTest::newRow("no such device")
            << 7 << "COM7 stands for /dev/ttyUSB6, which is not there: is the meter plugged in?";
        QTest::newRow("no port chosen") << 0 << "No port was chosen.";
        QTest::newRow("in use") << 1 << "COM1 stands for %1, which another program is using.";
    }
    void missingPortEndsTheProgram()
    {
        startupState().PortNumber = fetch<int>("port");
        // In the "in use" row only, this port holds COM1 open so that the panel finds COM1 taken.
        SerialPort other; // another program's hold on COM1
        other.setCommPort(1);
        if (fetch<int>("port") == 1) QVERIFY(other.setPortOpen(true));
        SerialPort line;
        // The panel is given its own fresh SerialPort, so Form_Load has to open the port itself
        // and fails in every row.
        Panel p(&line);
        QSignalSpy ended(&p, &Panel::unloaded);
        QVERIFY(!p.Form_Load());
        // A failed load emits unloaded exactly once and shows one critical message titled "Dorvi",
        // with both timers left off.
        QCOMPARE(ended.size(), 1);
        const auto messages = dialogs.of(Platform::DialogRequest::Message);
        QCOMPARE(messages.size(), 1);
        // The expected text is the fixed first line, a CRLF, and then the row's reason, e.g. "No
        // port was chosen." for port 0.
        QCOMPARE(messages[0].text,
                 QStringLiteral("No device found, try again!\r\n") +
                     fetch<QString>("why").replace("%1", SerialPort::deviceFor(1)));
        QCOMPARE(messages[0].title, QStringLiteral("Dorvi"));
        QCOMPARE(messages[0].icon, Platform::Icon::Critical);
        QVERIFY(!p.Timer1->enabled());
        QVERIFY(!p.Timer2->enabled());
    }

    void onlineLoad()
    {
        // Both values are seeded away from their defaults so the later checks prove that an online
        // load resets LeqCount to 0 and PcSamplingTime to 1.
        liveState().LeqCount = 99;
        samplingState().PcSamplingTime = 30;
        auto p = online();
        QCOMPARE(p->LblCOM->text(), QStringLiteral("COM1"));
        QCOMPARE(p->windowTitle(), QStringLiteral("PANEL   V10.05"));
        QVERIFY(p->Timer1->enabled());
        QVERIFY(p->Timer2->enabled());
        QVERIFY(p->OfflineSSPL->isHidden());
        const char* titles[] = {"No.s", "Date Time", "dB"};
        // Each of the three grids holds only its header row, and only the dB grid (index 2)
        // reports scroll bars.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(p->GridN[i]->rows(), 1);
            QCOMPARE(p->GridN[i]->textMatrix(0, 0), QString::fromLatin1(titles[i]));
            QCOMPARE(p->GridN[i]->scrollBars(), i == 2 ? 2 : 0);
        }
        // The "Date Time" column is as wide as its template, wider than the others.
        QVERIFY(p->GridN[1]->colWidth(0) > p->GridN[2]->colWidth(0));
        QCOMPARE(liveState().LeqCount, 0LL);
        QCOMPARE(samplingState().PcSamplingTime, 1);
        QCOMPARE(liveState().LevelMin01dB, 1450.0);
        QCOMPARE(liveState().LevelMin1dB, 145.0);
        QCOMPARE(liveState().LeqMin, 145.0);
        QVERIFY(p->link().portOpen());
        // Both timers were enabled when the window was created.
        Panel fresh;
        QVERIFY(fresh.Timer1->enabled());
        QVERIFY(fresh.Timer2->enabled());
    }

    void designState()
    {
        // This panel is never loaded, so the checks describe the window exactly as constructed.
        Panel p;
        QVERIFY(p.PicSave->isHidden());
        QVERIFY(p.PicErase->isHidden());
        QVERIFY(p.LblValue->isHidden());
        QVERIFY(!p.CWInt->isHidden());
        QVERIFY(p.CWDec->isHidden());
        QVERIFY(p.LblRec->isHidden());
        QCOMPARE(p.ShownLCD->text(), QStringLiteral("140.0"));
        QCOMPARE(p.CWG->Axes(2).caption(), QStringLiteral("SPL (dB)"));
        QCOMPARE(p.CWLeq->Axes(2).caption(), QStringLiteral("Leq (dB)"));
        QCOMPARE(p.CWSEL->Axes(2).caption(), QStringLiteral("SEL (dB)"));
        QCOMPARE(p.CWInt->Axes(1).caption(), QStringLiteral("dB"));
        QCOMPARE(p.CWDec->Axes(2).caption(), QStringLiteral("Frequency (Times)"));
        QCOMPARE(p.size(), QSize(625, 652));
        const char* keys[] = {"Save", "Open", "Sampling", "AC",    "FSI",    "Up",
                              "Down", "RTC",  "Memory",   "Erase", "Refresh"};
        const char* tips[] = {
            "Save As",     "Open File To Read", "Sampling Rate", "Frequency Weight",
            "Time Weight", "Level Up",          "Level Down",    "Real Time Clock",
            "Data Logger", "Erase Memory",      "Refresh"};
        QCOMPARE(p.Toolbar1->count(), 11);
        // keys and tips are 0-based arrays, while toolbar buttons are numbered 1 to 11, hence the
        // n - 1 index.
        for (int n = 1; n <= 11; ++n) {
            QCOMPARE(p.Toolbar1->key(n), QString::fromLatin1(keys[n - 1]));
            QCOMPARE(p.Toolbar1->button(n)->toolTip(), QString::fromLatin1(tips[n - 1]));
        }
        // The meter keys and CmdL lie beyond the right edge and are not reached by Tab.
        for (QPushButton* b : p.Btn) {
            QVERIFY(b->geometry().left() >= p.width());
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QVERIFY(p.CmdL->geometry().left() >= p.width());
        QCOMPARE(p.CmdL->focusPolicy(), Qt::NoFocus);
    }

    void gridsScrollTogether_data()
    {
        // Each grid is scrolled in three ways, and the scroll bar is tried only on grid 2, the
        // only grid that onlineLoad finds with scroll bars.
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("how");
        for (int g = 0; g < 3; ++g) {
            QTest::addRow("grid %d top row", g) << g << "top";
            QTest::addRow("grid %d wheel", g) << g << "wheel";
            QTest::addRow("grid %d keys", g) << g << "keys";
        }
        QTest::addRow("dB scroll bar") << 2 << "bar";
    }
    void gridsScrollTogether()
    {
        QFETCH(int, grid);
        QFETCH(QString, how);
        auto p = online();
        // The timers are switched off so that no tick adds rows or dumps the list while the test
        // scrolls.
        p->Timer1->setEnabled(false);
        p->Timer2->setEnabled(false);
        p->show();
        // Sixty rows are more than the view shows at once, so each grid can scroll; every grid
        // gets one column of each record.
        for (int r = 1; r <= 60; ++r)
            p->liveRecords().append(QString::number(r), QString::number(r * 2),
                                    QString::number(r * 3));
        QCoreApplication::processEvents(); // the view lays out its new rows, as it would on screen
        FlexGrid* g = p->GridN[grid];
        // The amount is 20 for "bar" and "top" and 25 for "wheel" and "keys"; in the "top" case
        // the row reached is checked to be 21 below.
        scrollGrid(g, how, how == "bar" ? 20 : how == "top" ? 20 : 25);
        const int top = g->topRow();
        QVERIFY(top > 1);
        // Every grid, the scrolled one included, must report the same top row.
        for (FlexGrid* other : p->GridN)
            QCOMPARE(other->topRow(), top);
        if (how == "top") QCOMPARE(top, 21);
    }

    void captionToggle()
    {
        Panel p;
        // Each click on LblCOM flips the caption between the short form and the form carrying the
        // build number, so three clicks return to the short one.
        const QStringList expected = {"Panel   V10.05", "Panel   V10.05   20160323.01",
                                      "Panel   V10.05"};
        for (const QString& e : expected) {
            QTest::mouseClick(p.LblCOM, Qt::LeftButton);
            QCOMPARE(p.windowTitle(), e);
        }
        // A caption in lower case is not taken as the long form, and the click replaces it with
        // the short caption.
        p.setWindowTitle(QStringLiteral("panel   v10.05"));
        p.LblCOM_Click();
        QCOMPARE(p.windowTitle(), QStringLiteral("Panel   V10.05"));
    }

    void launchDelayPrompt_data()
    {
        // Columns: the answers typed into successive input prompts, and how many prompts and error
        // messages are expected. An empty answer stands for Cancel.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("messages");
        QTest::newRow("bad then good") << QStringList{"0010", "00:01:00"} << 2 << 1;
        QTest::newRow("good") << QStringList{"00:00:10"} << 1 << 0;
        QTest::newRow("cancel") << QStringList{""} << 1 << 0;
        QTest::newRow("bad twice then cancel") << QStringList{"1", "x", ""} << 3 << 2;
    }
    void launchDelayPrompt()
    {
        QFETCH(QStringList, answers);
        for (const QString& a : answers)
            dialogs.answers.append(ScriptedDialogs::text(a));
        // A message takes an answer from the queue too: give it one.
        QList<Platform::DialogAnswer> queue;
        // A message consumes an answer from the same queue as the prompts, so each answer that
        // will be rejected is followed by an empty answer for its message.
        for (const QString& a : answers) {
            queue.append(ScriptedDialogs::text(a));
            // The rejection test matches the rows: a non-empty answer without a colon, such as
            // "0010", "1" or "x", is rejected, while "00:00:10" and the empty cancel are not.
            if (!a.isEmpty() && !a.contains(':')) queue.append(Platform::DialogAnswer());
        }
        dialogs.answers = queue;
        Panel p;
        p.CmdL_Click();
        const auto prompts = dialogs.of(Platform::DialogRequest::Input);
        // Every rejection shows one message and asks again. "bad twice then cancel" therefore
        // gives 3 prompts and 2 messages.
        QCOMPARE(prompts.size(), fetch<int>("prompts"));
        QCOMPARE(prompts[0].text,
                 QStringLiteral("Set up the willing time period to launch. \r\n (hh:nn:ss) "));
        QCOMPARE(prompts[0].title, QStringLiteral("Set up the willing time period"));
        QCOMPARE(prompts[0].defaultAnswer, QStringLiteral("00:00:10"));
        const auto messages = dialogs.of(Platform::DialogRequest::Message);
        QCOMPARE(messages.size(), fetch<int>("messages"));
        for (const auto& m : messages) {
            QCOMPARE(m.text, QStringLiteral("Invalid, comply with the data format properly\r\n"));
            QCOMPARE(m.icon, Platform::Icon::Critical);
        }
        // Whatever the answers, CmdL_Click leaves the caption in the upper-case form that an
        // online load also sets.
        QCOMPARE(p.windowTitle(), QStringLiteral("PANEL   V10.05"));
    }

    void trendChoice_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("shown");
        QTest::newRow("SPL") << 0 << "CWG";
        QTest::newRow("Leq") << 1 << "CWLeq";
        QTest::newRow("SEL") << 2 << "CWSEL";
    }
    void trendChoice()
    {
        Panel p;
        QFETCH(int, option);
        // Option n is 0 for SPL, 1 for Leq and 2 for SEL, and each option shows the graph whose
        // objectName is the row's "shown".
        p.SSOpt[option]->click();
        QFETCH(QString, shown);
        // The check runs both ways: the chosen graph is visible and the other two are hidden.
        for (Graph* g : {p.CWG, p.CWLeq, p.CWSEL})
            QCOMPARE(!g->isHidden(), g->objectName() == shown);
    }

    void closeEndsTheProgram()
    {
        auto p = online();
        QSignalSpy ended(p.get(), &Panel::unloaded);
        p->show();
        // Closing an online panel emits unloaded once, marks Program as ending and stops both
        // timers.
        QVERIFY(p->close());
        QCOMPARE(ended.size(), 1);
        QVERIFY(Program::ending());
        QVERIFY(!p->Timer1->enabled());
        QVERIFY(!p->Timer2->enabled());
    }

    void renderLooks()
    {
        {
            startupState().OfflineModeFlag = true;
            Panel p;
            p.Form_Load();
            p.show();
            QVERIFY(p.grab().save(renderFile(QStringLiteral("panel-offline.png"))));
        }
        // A minute of a street, on a clock of the test's own.
        resetModuleState();
        dialogs.install();
        StepClock clock;
        Clock::set(&clock);
        ScriptedPort street(clock);
        // 600 frames are queued, one every 100 ms over 60000 ms, with a level of 620 +
        // 60·sin(t/9000) + (t/100 mod 7); at t = 100 this gives int(620 + 0.67 + 1) = 621.
        for (int t = 0; t < 60000; t += 100)
            street.arrive(t, liveFrame(int(620 + 60 * std::sin(t / 9000.0) + t / 100 % 7), 0x02));
        auto p = loadedPanel(true, &street);
        p->show();
        // Advancing the step clock by the full minute lets the panel take every queued frame, so
        // more than 50 rows reach the dB grid.
        clock.advance(60000);
        QVERIFY(p->GridN[2]->rows() > 50);
        QVERIFY(p->grab().save(renderFile(QStringLiteral("panel-online.png"))));
        // The panel is destroyed while the step clock is still installed and before clock and
        // street go out of scope.
        p.reset();
        Clock::set(nullptr);
    }
};

QTEST_MAIN(TestPanel)
#include "test_panel.moc"
