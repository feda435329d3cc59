// The logger against the simulator: "Memory" and its directory, "Erase" and
// its pop-up, the download of a set into the set list, and their time limits.

#include "fixture.h"
#include "liveframe.h"
#include "meter/core/link.h"
#include "meter/core/logger.h"
#include "platform/grid.h"
#include "platform/windows.h"
#include "records/core/datafile.h"
#include "records/datalist.h"
#include "records/memory.h"
#include "testutil.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QWheelEvent>

namespace {

// The three sets the simulator starts with, by their first cells.
const QStringList SetDates = {"2024/05/14  09:30:00", "2024/05/14  11:00:00",
                              "2024/05/15  08:15:00"};

// Picks an item from the opened list of the combo with Enter.
void pick(QComboBox* combo, int index)
{
    // The list is opened with showPopup and the item is taken with Enter from the popup's own
    // view, as a user would pick it; the erase test relies on this, since a wheel or an arrow key
    // on the closed combo must not act.
    combo->showPopup();
    QAbstractItemView* v = combo->view();
    // QTRY_VERIFY keeps events running until the popup's view is visible, since it may not show at
    // once after showPopup.
    QTRY_VERIFY(v->isVisible());
    v->setCurrentIndex(v->model()->index(index, 0));
    QTest::keyClick(v, Qt::Key_Return);
}

// Returns the combo's item texts in order, so a test can compare the whole erase pop-up against
// one QStringList.
QStringList items(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

// Each test runs on a fresh panel built by init, on the simulator line that initTestCase opens
// once; dialogs records every dialog the program asks for, and messages() and dialogs.asked read
// those records back.
class TestLogger : public QObject
{
    Q_OBJECT
    SimLine line;
    // Keeps, in order, each dialog the program asks for, and supplies the scripted answers such as
    // the file path in wholeRoundWithLiveTicks.
    ScriptedDialogs dialogs;
    // Owned panel, rebuilt by init and dropped in cleanup after all windows are unloaded; tests
    // that close it leave it set but closed.
    std::unique_ptr<Panel> p;

    // Both timers must agree, so timersOn and timersOff are not opposites: a state with only one
    // timer on fails both checks.
    bool timersOn() const { return p->Timer1->enabled() && p->Timer2->enabled(); }
    bool timersOff() const { return !p->Timer1->enabled() && !p->Timer2->enabled(); }
    // Only the Message dialogs count, in the order they were asked; other kinds, such as the save
    // file dialog, are left out.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : dialogs.of(Platform::DialogRequest::Message))
            out << r.text;
        return out;
    }
    // Presses the toolbar's Memory key and returns the logger window if one opened; a refused
    // command or a failed directory read leaves it null.
    Memory* openMemory()
    {
        p->Toolbar1_ButtonClick(QStringLiteral("Memory"));
        return Windows::find<Memory>();
    }
    // Downloads set `row` of a freshly opened logger window.
    DataList* download(int row)
    {
        // Null when no logger window opened, so callers can QVERIFY the result.
        Memory* m = openMemory();
        if (!m) return nullptr;
        // The log is cleared after the directory read, so received() afterwards holds only the
        // download command, such as the three bytes checked in downloadListsTheSet.
        line.sim.clearLog();
        m->GridSet_Click(row);
        // Finds any list window, not only a new one; downloadFaults compares the result against
        // the window shown before for that reason.
        return Windows::find<DataList>();
    }

private slots:
    // The simulator line starts once for the whole case, on port 1; init only resets its settings
    // before each test.
    void initTestCase() { QVERIFY(line.start(1)); }
    void init()
    {
        // Every simulator setting a test may change is put back here: the default sets, no pacing,
        // and no filter on which replies faults touch.
        freshStart(line, dialogs);
        line.sim.setSets(MeterSim::defaultSets());
        line.sim.setPacing(false);
        line.sim.setReplyFaultFilter({});
        // The assignment sits inside QVERIFY, so the test stops if no panel loads.
        QVERIFY((p = loadedPanel(true)));
        p->show();
        // Clearing after show drops whatever loading the panel sent, so received() in each test
        // starts empty.
        line.sim.clearLog();
    }
    void cleanup()
    {
        // Every test must end with the link free; one that leaves an exchange or a drain running
        // fails here.
        QVERIFY(!p->link().busy());
        // Windows are unloaded before the panel goes, and deferred deletes are flushed, so the
        // next test's Windows::find sees none of them.
        Windows::unloadAll();
        p.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- "Memory" ----

    void memoryListsTheSets()
    {
        Memory* m = openMemory();
        QVERIFY(m);
        // The directory is read with the single command N and nothing else goes out.
        QCOMPARE(line.sim.received(), QByteArray("N"));
        QCOMPARE(m->windowTitle(), QStringLiteral("Data Logger"));
        QCOMPARE(m->LblSize->text(), QStringLiteral("65.5"));
        QCOMPARE(m->LblRemain->text(), QStringLiteral("65.3")); // 65255 kB left
        // Row 0 is the header, so three sets give four rows, and the loop checks rows 1 to 3.
        QCOMPARE(m->GridSet->rows(), 4);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(m->GridSet->textMatrix(k + 1, 0), QString::number(k + 1));
            QCOMPARE(m->GridSet->textMatrix(k + 1, 1), SetDates[k]);
            // Each set's address is kept in the logger state by index: 0x0100 plus the index for
            // the simulator's defaults.
            QCOMPARE(loggerState().SetAddress[size_t(k)], quint16(0x0100 + k));
        }
        QCOMPARE(m->GridSet->textMatrix(0, 2), QStringLiteral("Records"));
        // Row 3 is the third default set, which downloadEmptySetAndStep lists as 600 records.
        QCOMPARE(m->GridSet->textMatrix(3, 2), QStringLiteral("600"));
        QVERIFY(loggerState().MemoryFormOpen);
        QVERIFY(timersOn());
        // The window is docked where the panel places a window of that size.
        QCOMPARE(m->pos(), p->dockPlace(m->size()));
        m->close();
        // Closing the window clears the open flag, so Memory can be pressed again.
        QVERIFY(!loggerState().MemoryFormOpen);
    }

    // Commands held back: by a guard, saying nothing; by a line that is not
    // free now, saying why. Nothing goes out either way.
    void refused_data()
    {
        QTest::addColumn<QString>("command"); // a toolbar key, or a row of the logger window
        QTest::addColumn<QString>("why");
        // Each row is a command and a reason: "set" clicks row 1 and "title" clicks row 0 of an
        // opened logger window; the loops below add each toolbar command with the port taken and
        // with a key waiting.
        const char* rows[][2] = {{"Memory", "meter running"},
                                 {"Memory", "erase pop-up shows"},
                                 {"Memory", "logger window open"},
                                 {"set", "meter running"},
                                 {"title", "row"},
                                 {"set", "port held"}};
        for (const auto& r : rows)
            QTest::addRow("%s, %s", r[0], r[1]) << r[0] << r[1];
        // Six more rows: three commands, each with two reasons.
        for (const char* c : {"Memory", "Erase", "RTC"})
            for (const char* why : {"port held", "key waits"})
                QTest::addRow("%s, %s", c, why) << c << why;
    }
    void refused()
    {
        QFETCH(QString, command);
        QFETCH(QString, why);
        // "set" and "title" need the logger window open first; the other commands are toolbar
        // presses.
        const bool inWindow = command == "set" || command == "title";
        QPointer<Memory> m = inWindow ? openMemory() : nullptr;
        // The directory read done by openMemory is cleared, so only what the refused command might
        // send is checked.
        line.sim.clearLog();
        // The third byte is 0x04 for the meter-running rows and 0x10 for all others, the value
        // downloadListsTheSet marks as stopped.
        p->session().takeFrame(liveFrame(650, 0x02, why == "meter running" ? 0x04 : 0x10));
        if (why == "erase pop-up shows") p->PicErase->show();
        // The open flag is set by hand for "logger window open", so the Memory guard is tested
        // without a real window.
        loggerState().MemoryFormOpen = inWindow || why == "logger window open";
        // With the meter silent, key 9 keeps waiting for its handshake, so the line is not free
        // when the command comes.
        if (why == "key waits") {
            line.sim.setFault(MeterSim::Fault::Silence, true);
            p->Btn_Click(9);
        }
        Meter::PortToken held;
        // The token keeps the port taken while the command is tried; it is released only
        // afterwards.
        if (why == "port held") held = p->link().take();
        if (m)
            m->GridSet_Click(command == "title" ? 0 : 1);
        else
            p->Toolbar1_ButtonClick(command);
        // Releasing before the wait lets cleanup find the link free.
        held.release();
        // The wait gives any command that was wrongly queued time to reach the simulator.
        QTest::qWait(150);
        // The waiting key's handshake bytes "A" are removed, so any other byte left means the
        // refused command went out.
        QCOMPARE(QByteArray(line.sim.received()).replace('A', ""), QByteArray()); // keys' handshake
        // Every row leaves the timers running, the guarded ones included.
        QVERIFY(timersOn());
        QVERIFY(!Windows::find<DataList>());
        // The logger window stays only in the rows that opened it.
        QCOMPARE(bool(Windows::find<Memory>()), inWindow);
        // A line held by an exchange or by a key waiting for its handshake
        // is told; the guards keep quiet.
        const bool told = why == "port held" || why == "key waits";
        QCOMPARE(messages().size(), told ? 1 : 0);
        // The text tells the two reasons apart: one names another exchange, the other the waiting
        // key.
        QVERIFY(!told || messages()[0].contains(
                             why == "port held" ? QStringLiteral("Another exchange with the meter")
                                                : QStringLiteral("key waits")));
    }

    void noSets()
    {
        line.sim.setSets({});
        QVERIFY(!openMemory());
        // An empty memory is reported as information, and no window opens.
        QCOMPARE(messages(), QStringList{"No Data in Memory"});
        QCOMPARE(dialogs.asked[0].icon, Platform::Icon::Information);
        QVERIFY(!loggerState().MemoryFormOpen);
        QVERIFY(timersOn());
        // "Erase" offers "Exit" alone, the timers on.
        p->Toolbar1_ButtonClick(QStringLiteral("Erase"));
        QCOMPARE(items(p->ComboErase), QStringList{"Exit"});
        QVERIFY(!p->PicErase->isHidden());
        QVERIFY(timersOn());
        // Erase reports the empty memory with a second message, yet still shows its pop-up.
        QCOMPARE(messages().size(), 2);
    }

    // A first read of fewer than ten bytes, and directories that stall, stop
    // short, or come with bytes around them.
    void directoryRead_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<bool>("read");
        // Each fault row is added for both Memory and Erase, ten rows in all.
        const int stall = int(MeterSim::Fault::StalledReplies);
        for (const QString c : {"Memory", "Erase"}) {
            const QByteArray n = c.toLatin1();
            QTest::addRow("%s short first read", n.data())
                << c << int(MeterSim::Fault::TruncatedReplies) << 0 << false;
            QTest::addRow("%s stall 1 s", n.data()) << c << stall << 1000 << true;
            // stallMs 1 is no real stall here: directoryRead reads it as the signal to cut at 20
            // bytes instead of 5, past the first read.
            QTest::addRow("%s cut, frames go on", n.data())
                << c << int(MeterSim::Fault::TruncatedReplies) << 1 << false;
            QTest::addRow("%s frame before", n.data())
                << c << int(MeterSim::Fault::FrameBeforeReply) << 0 << true;
            QTest::addRow("%s extra bytes", n.data())
                << c << int(MeterSim::Fault::ExtraBytes) << 0 << true;
        }
    }
    void directoryRead()
    {
        QFETCH(QString, command);
        QFETCH(int, fault);
        QFETCH(int, stallMs);
        QFETCH(bool, read);
        const auto f = MeterSim::Fault(fault);
        line.sim.setFault(f, true);
        line.sim.setStall(20, stallMs);
        // Cut at 5 bytes, the first read is short of its ten; cut at 20, it passes and the list
        // itself stops short.
        line.sim.setTruncateAt(stallMs == 1 ? 20 : 5);
        QElapsedTimer t;
        t.start();
        p->Toolbar1_ButtonClick(command);
        const qint64 took = t.elapsed();
        // The whole command, a one-second stall included, must return within 2.9 s; the elapsed
        // time is printed when it does not.
        QVERIFY2(took < 2900, qPrintable(QString::number(took)));
        // A list that could not be read whole says so, and shows nothing of it.
        QCOMPARE(messages().size(), read ? 0 : 1);
        if (!read)
            QVERIFY2(messages()[0].startsWith('"' + command + "\": the list of the sets") &&
                         messages()[0].endsWith("Nothing was changed on the meter."),
                     qPrintable(messages()[0]));
        // Whatever the outcome, the port is free again once the command returns.
        QVERIFY(!p || !p->link().busy());
        if (command == QLatin1String("Memory")) {
            QCOMPARE(bool(Windows::find<Memory>()), read);
            QCOMPARE(loggerState().MemoryFormOpen, read);
            QVERIFY(timersOn());
            if (read) QCOMPARE(Windows::find<Memory>()->GridSet->rows(), 4);
        } else {
            // Erase shows its pop-up and stops the timers only after a whole read; a failed read
            // leaves the timers on.
            QCOMPARE(p->PicErase->isHidden(), !read);
            QCOMPARE(timersOn(), !read);
            if (read) QCOMPARE(items(p->ComboErase), (QStringList{"Exit", "All", "1", "2", "3"}));
        }
        // The third set's address comes from the directory: 0x0102 for the defaults.
        if (read) QCOMPARE(loggerState().SetAddress[2], quint16(0x0102));
    }

    void closedWhileReadingTheDirectory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Memory") << "Memory";
        QTest::newRow("Erase") << "Erase";
    }
    void closedWhileReadingTheDirectory()
    {
        // The program closes while the directory's head is awaited: the read
        // ends, the port is free, and nothing is shown.
        line.sim.setFault(MeterSim::Fault::Silence, true);
        // The close is queued 50 ms ahead and runs inside the command's wait, since the silent
        // meter never answers.
        QTimer::singleShot(50, p.get(), [this] { p->close(); });
        p->Toolbar1_ButtonClick(fetch<QString>("command"));
        // Closing the panel marks the program as ending, which the wait must notice.
        QVERIFY(Program::ending());
        QVERIFY(!p->link().busy());
        QVERIFY(messages().isEmpty());
        QVERIFY(!Windows::find<Memory>());
        // The ending flag is global and is cleared so later tests run normally.
        Program::setEnding(false);
    }

    // ---- "Erase" ----

    void erase_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("sent");
        // Item 0, Exit, sends nothing; item 1, All, sends H; item 3 is set 2, sent as P with its
        // address 0x0101.
        QTest::newRow("Exit") << 0 << QByteArray();
        QTest::newRow("All") << 1 << QByteArray("H");
        QTest::newRow("set 2") << 3 << QByteArray("P\x01\x01", 3);
    }
    void erase()
    {
        QFETCH(int, item);
        QFETCH(QByteArray, sent);
        QVERIFY(openMemory());
        p->Toolbar1_ButtonClick(QStringLiteral("Erase"));
        // Flushing deferred deletes removes the closed logger window from Windows::find.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Windows::find<Memory>()); // "Erase" closed the logger window
        QVERIFY(!loggerState().MemoryFormOpen);
        QCOMPARE(items(p->ComboErase), (QStringList{"Exit", "All", "1", "2", "3"}));
        QCOMPARE(p->ComboErase->currentIndex(), 0);
        // While the pop-up shows, both timers are off.
        QVERIFY(timersOff());
        line.sim.clearLog();
        // A wheel or an arrow key over the closed combo erases nothing.
        QWheelEvent wheel(QPointF(5, 5), p->ComboErase->mapToGlobal(QPointF(5, 5)), {},
                          QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        // On a plain QComboBox a wheel step or the Down key changes the current item; here the
        // index must stay at Exit and nothing be sent.
        QCoreApplication::sendEvent(p->ComboErase, &wheel);
        QTest::keyClick(p->ComboErase, Qt::Key_Down);
        QCOMPARE(p->ComboErase->currentIndex(), 0);
        QVERIFY(timersOff());
        pick(p->ComboErase, item);
        QVERIFY(line.sim.waitForReceived(sent.size(), 3000));
        // The short wait after the expected bytes catches any extra byte sent behind them.
        QTest::qWait(50);
        QCOMPARE(line.sim.received(), sent);
        QVERIFY(p->PicErase->isHidden());
        QVERIFY(timersOn());
        // Erasing set 2 leaves two sets in the simulator, which may take a moment after the
        // command.
        if (item == 3) QTRY_COMPARE_WITH_TIMEOUT(line.sim.sets().size(), 2, 3000);
    }

    void eraseByAddressAndTwice()
    {
        // One set at address 0x1234, so its erase command shows the order of the address bytes on
        // the line.
        MeterSim::Set s =
            MeterSim::makeSet(0x1234, QDateTime(QDate(2016, 3, 23), QTime(10, 0)), 1, 1);
        line.sim.setSets({s});
        p->Toolbar1_ButtonClick(QStringLiteral("Erase"));
        // A second Erase while the pop-up shows must not add the items twice.
        p->Toolbar1_ButtonClick(QStringLiteral("Erase"));
        QCOMPARE(items(p->ComboErase), (QStringList{"Exit", "All", "1"}));
        // 4660 is 0x1234, the address read from the directory.
        QCOMPARE(loggerState().SetAddress[0], quint16(4660));
        line.sim.clearLog();
        pick(p->ComboErase, 2);
        QVERIFY(line.sim.waitForReceived(3, 5000));
        // 0x50 is P, then the address low byte 0x34 before the high byte 0x12.
        QCOMPARE(line.sim.received(), QByteArray::fromHex("503412"));
        QTRY_VERIFY_WITH_TIMEOUT(line.sim.sets().isEmpty(), 3000);
    }

    // ---- The download ----

    void downloadListsTheSet()
    {
        p->session().takeFrame(liveFrame(425, 0x00, 0x10)); // stopped
        DataList* d = download(1);
        QVERIFY(d);
        // O with set 1's address 0x0100, low byte first, as in the erase command.
        QCOMPARE(line.sim.received(), QByteArray("O\x00\x01", 3));
        Memory* m = Windows::find<Memory>();
        QCOMPARE(m->Process_lbl->text(), QStringLiteral("100.0% Completed"));
        QVERIFY(m->GridSet->isEnabled());
        QCOMPARE(d->windowTitle(), QStringLiteral("100.0% Completed"));
        // Twelve records, from 09:30:00 in row 1 to 09:30:11 in row 12, one second apart with
        // interval 1.
        QCOMPARE(d->list().count(), 12);
        QCOMPARE(d->BoardCA->caption(), QStringLiteral("A"));
        QCOMPARE(d->BoardSFI->caption(), QStringLiteral("FAST"));
        QCOMPARE(d->BoardLevel->caption(), QStringLiteral("40-100"));
        QCOMPARE(loggerState().LoggerInterval, QStringLiteral("1"));
        QCOMPARE(d->list().text(1, 1), QStringLiteral("2024/05/14 09:30:00"));
        QCOMPARE(d->list().text(12, 0), QStringLiteral("12"));
        QCOMPARE(d->list().text(12, 1), QStringLiteral("2024/05/14 09:30:11"));
        QVERIFY(d->list().text(4, 2).endsWith('*')); // record 4 is paused
        QVERIFY(!d->list().text(3, 2).endsWith('*'));
        QCOMPARE(p->session().meter().RecordLevel, 42.5); // the live reading is not touched
        QVERIFY(timersOn());
        QVERIFY(dialogs.asked.isEmpty());
        // The two windows are saved as pictures under renderFile; the test checks only that the
        // saves succeed.
        QVERIFY(d->grab().save(renderFile(QStringLiteral("datalist.png"))));
        QVERIFY(m->grab().save(renderFile(QStringLiteral("memory.png"))));
    }

    void downloadEmptySetAndStep()
    {
        DataList* d = download(2); // no records: 359 bytes
        QVERIFY(d);
        // An empty set leaves the window its plain title, with no percentage.
        QCOMPARE(d->windowTitle(), QStringLiteral("Data List"));
        QCOMPARE(d->list().count(), 0);
        QCOMPARE(d->BoardCA->caption(), QStringLiteral("C"));
        QCOMPARE(d->BoardSFI->caption(), QStringLiteral("SLOW"));
        QCOMPARE(loggerState().LoggerInterval, QStringLiteral("5"));
        // Windows are unloaded so the next download opens a fresh logger window.
        Windows::unloadAll();
        samplingState().DisplayStep = 7;
        // With one record in seven listed, 600 records give 86 rows, since 85 steps of 7 reach
        // record 596.
        d = download(3); // 600 records, every 7th listed
        QVERIFY(d);
        QCOMPARE(d->list().count(), 86LL);
        QCOMPARE(d->list().text(2, 1), QStringLiteral("2024/05/15 08:15:14"));
    }

    void unreadableIntervalSaysSo()
    {
        QList<MeterSim::Set> sets = MeterSim::defaultSets();
        // Set 1's header is patched at 20 with "?"; the list must still show its twelve records,
        // each at the time it carries, with one message.
        sets[0].headerPatches[20] = "?";
        line.sim.setSets(sets);
        DataList* d = download(1);
        QVERIFY(d);
        QCOMPARE(d->list().count(), 12);
        QCOMPARE(d->list().text(12, 1), QStringLiteral("2024/05/14 09:30:11")); // its own time
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages()[0].contains(QStringLiteral("own time")));
    }

    // Downloads that stall, stop short, come with bytes around them, or end
    // with the window; a failed one keeps the set list already shown.
    void downloadFaults_data()
    {
        QTest::addColumn<int>("fault"); // -1: Memory closed meanwhile
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<bool>("listed");
        const int stall = int(MeterSim::Fault::StalledReplies);
        // Each fault touches only replies to O, the download command, through the filter set in
        // downloadFaults.
        QTest::newRow("stall 1 s") << stall << 1000 << true;
        QTest::newRow("cut, frames go on") << int(MeterSim::Fault::TruncatedReplies) << 0 << false;
        QTest::newRow("frame before") << int(MeterSim::Fault::FrameBeforeReply) << 0 << true;
        QTest::newRow("extra bytes") << int(MeterSim::Fault::ExtraBytes) << 0 << true;
        // "window closed" turns into a 3 s stall, with the logger window closed 200 ms in.
        QTest::newRow("window closed") << -1 << 0 << false;
    }
    void downloadFaults()
    {
        QFETCH(int, fault);
        QFETCH(bool, listed);
        // A first good download of set 2 gives a list window to compare with; a failed second
        // download must leave that window in place.
        QVERIFY(download(2)); // the set list shows set 2
        QPointer<DataList> shown = Windows::find<DataList>();
        QPointer<Memory> m = Windows::find<Memory>();
        QFETCH(int, stallMs);
        line.sim.setReplyFaultFilter("O");
        line.sim.setTruncateAt(0);
        if (fault < 0) {
            // The dump stalls; the window is closed meanwhile.
            stallMs = 3000;
            fault = int(MeterSim::Fault::StalledReplies);
            // With m as the context, the close runs only if the window still exists.
            QTimer::singleShot(200, m, [m] { m->close(); });
        }
        line.sim.setFault(MeterSim::Fault(fault), true);
        line.sim.setStall(300, stallMs);
        // Row 1 is set 1 with its twelve records, so a new list window has 12 rows.
        m->GridSet_Click(1);
        // The QPointer turns null when the window was deleted during the click.
        const bool closed = !m;
        // A new list window appears only when the download went through.
        QCOMPARE(Windows::find<DataList>() != shown.data(), listed);
        if (listed) {
            QCOMPARE(Windows::find<DataList>()->list().count(), 12);
            QVERIFY(dialogs.asked.isEmpty());
        } else {
            // A failed download leaves the earlier list of set 2, whose caption is C.
            QCOMPARE(shown->BoardCA->caption(), QStringLiteral("C"));
            // A closed window ends the download quietly; the other failures give one message and
            // enable the grid again.
            QCOMPARE(messages().size(), closed ? 0 : 1);
            if (!closed) QVERIFY(m->GridSet->isEnabled());
        }
        QVERIFY(timersOn());
        // The rest of a dump whose window closed is still taken off the line.
        QCOMPARE(p->link().draining(), closed);
        // The drain may go on after the checks above; the link must be free within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!p->link().busy(), 10000);
    }

    void noDownloadWhileTheListSaves()
    {
        QVERIFY(download(1));
        Memory* m = Windows::find<Memory>();
        DataList* d = Windows::find<DataList>();
        line.sim.clearLog();
        // A set clicked while the save dialog is open is refused.
        Platform::setDialogSeam([&](const Platform::DialogRequest&) {
            m->GridSet_Click(2);
            Platform::DialogAnswer a;
            a.accepted = false;
            return a;
        });
        d->Toolbar1_ButtonClick(QStringLiteral("Save"));
        QTest::qWait(100);
        // No download command reached the simulator.
        QCOMPARE(line.sim.received(), QByteArray());
        // The same list window stays; no new download replaced it.
        QCOMPARE(Windows::find<DataList>(), d);
    }

    // The whole round with the live ticks running, as a user goes through it.
    void wholeRoundWithLiveTicks()
    {
        line.sim.setRunState(MeterSim::RunState::Stop);
        // The stop is awaited through the panel's stop label, which is shown once the live frames
        // report it.
        QTRY_VERIFY_WITH_TIMEOUT(p->LblStop->isVisible(), 3000);
        Memory* m = openMemory();
        QVERIFY(m);
        // The number of a set's row downloads it too.
        QHeaderView* numbers = m->GridSet->verticalHeader();
        // The click lands 3 px into the first row's header section.
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                          QPoint(numbers->width() / 2, numbers->sectionViewportPosition(0) + 3));
        // The grid is disabled while a download runs, so a list window plus an enabled grid means
        // the download ended.
        QTRY_VERIFY_WITH_TIMEOUT(Windows::find<DataList>() && m->GridSet->isEnabled(), 3000);
        DataList* d = Windows::find<DataList>();
        QCOMPARE(d->list().count(), 12);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.dvrk"));
        // The scripted file answer gives the save dialog this path; reading the file back must
        // give every record in the list.
        dialogs.answers.append(ScriptedDialogs::file(path, 1));
        d->Toolbar1_ButtonClick(QStringLiteral("Save"));
        const DataFile::ReadResult back = DataFile::readFile(path);
        QVERIFY(back.complete());
        QVERIFY(back.rows == d->list().records());
        p->Toolbar1_ButtonClick(QStringLiteral("Erase"));
        QVERIFY(!p->PicErase->isHidden());
        QVERIFY(p->grab().save(renderFile(QStringLiteral("panel-erase.png"))));
        // Item 2 is set 1, so two sets remain.
        pick(p->ComboErase, 2);
        QTRY_COMPARE_WITH_TIMEOUT(line.sim.sets().size(), 2, 2000);
        QVERIFY(timersOn());
        // Frames keep coming and are shown again.
        QTRY_VERIFY_WITH_TIMEOUT(p->LblCOM->text() == QLatin1String("COM1"), 3000);
    }

    void closedWhileDownloading_data()
    {
        QTest::addColumn<bool>("main");    // the main window rather than the logger window
        QTest::addColumn<QString>("then"); // clicked at once after the close
        QTest::newRow("logger window, then Memory") << false << "Memory";
        QTest::newRow("logger window, then Erase") << false << "Erase";
        // Closing the main window ends the program, so no command follows.
        QTest::newRow("main window") << true << "";
    }
    void closedWhileDownloading()
    {
        // A real click on a set of 200 records, 2 s on the line; a window
        // closed meanwhile ends the download, and nothing runs on it after.
        // The meter still sends the rest: the next command waits for it and
        // reads the meter's own list of sets, never the rest of the dump.
        auto sets = MeterSim::defaultSets();
        // Set 1 is replaced by one of 200 records at the same address and start time.
        sets[0] = MeterSim::makeSet(0x0100, QDateTime(QDate(2024, 5, 14), QTime(9, 30)), 1, 200);
        line.sim.setSets(sets);
        QPointer<Memory> m = openMemory();
        QVERIFY(m);
        // Pacing makes the line take time, so the close at 300 ms lands mid-download.
        line.sim.setPacing(true);
        QFETCH(bool, main);
        bool closed = false;
        // The lambda captures closed and main by reference; both live until the QTRY below sees
        // closed.
        QTimer::singleShot(300, this, [&] {
            // The link still being busy at 300 ms shows the download is still running.
            QVERIFY(p->link().busy());
            closed = true;
            // Clearing here leaves received() with only what is sent after the close.
            line.sim.clearLog();
            if (main)
                p->close();
            else
                m->close();
        });
        // A real mouse click on the first set's cell, not a direct GridSet_Click call.
        QTest::mouseClick(m->GridSet->viewport(), Qt::LeftButton, {},
                          m->GridSet->visualRect(m->GridSet->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The logger window was deleted by its close.
        QVERIFY(!m);
        QVERIFY(!Windows::find<DataList>());
        if (main) {
            QVERIFY(!p->link().busy());
            Program::setEnding(false);
            return;
        }
        // With only the logger window closed, the link keeps taking the rest of the dump off the
        // line.
        QVERIFY(p->link().draining());
        QVERIFY(timersOn());
        const QString then = fetch<QString>("then");
        // The command runs while the drain goes on; it must wait for it and then read a fresh
        // directory.
        p->Toolbar1_ButtonClick(then);
        QVERIFY(messages().isEmpty());
        // Set 1's address is still 0x0100, read from the meter's own list, not from dump bytes.
        QCOMPARE(loggerState().SetAddress[0], quint16(0x0100));
        if (then == QLatin1String("Memory")) {
            m = Windows::find<Memory>();
            QVERIFY(m);
            QCOMPARE(m->GridSet->rows(), 4);
            for (int k = 0; k < 3; ++k)
                QCOMPARE(m->GridSet->textMatrix(k + 1, 1), SetDates[k]);
            // The replaced first set shows its 200 records.
            QCOMPARE(m->GridSet->textMatrix(1, 2), QStringLiteral("200"));
            // Only N went out after the close.
            QCOMPARE(line.sim.received(), QByteArray("N"));
            return;
        }
        QCOMPARE(items(p->ComboErase), (QStringList{"Exit", "All", "1", "2", "3"}));
        pick(p->ComboErase, 2);
        QVERIFY(line.sim.waitForReceived(4, 3000));
        // The Erase press sends its directory read N before the erase command.
        QCOMPARE(line.sim.received(), QByteArray("NP\x00\x01", 4)); // set 1's own address
        QTRY_COMPARE_WITH_TIMEOUT(line.sim.sets().size(), 2, 3000);
        // The first set left is the old second one, at 0x0101.
        QCOMPARE(line.sim.sets().first().address, quint16(0x0101));
    }

    void meterUnpluggedMidDownload()
    {
        Memory* m = openMemory();
        line.sim.setPacing(true); // 600 records take 6 s on the line
        // The simulator stops half a second in, while the paced download of set 3 is running.
        QTimer::singleShot(500, [this] { line.sim.stop(); });
        QElapsedTimer t;
        t.start();
        m->GridSet_Click(3);
        // The click must return within 1.5 s of starting, long before the 6 s dump would end.
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        // A single message, and no list window opens.
        QCOMPARE(messages().size(), 1);
        QVERIFY(!Windows::find<DataList>());
        // The line is started again for the later tests.
        QVERIFY(line.start(1));
    }
};

// QTEST_MAIN builds a full application object, needed because these tests show widgets.
QTEST_MAIN(TestLogger)
#include "test_logger.moc"
