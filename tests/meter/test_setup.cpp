// The clock window: reading and setting the meter's clock against the
// simulator, its tries on a scripted line, and what it does to the main
// window's timers.

#include "fixture.h"
#include "meter/core/link.h"
#include "meter/core/scriptedline.h"
#include "meter/setup.h"
#include "platform/windows.h"
#include "testutil.h"

#include <QApplication>
#include <QTimer>

namespace {

QDateTime fixedNow;
// Only the date and time are fixed; waits run on the real clock.
struct FixedNow : Clock
{
    QDateTime now() override { return fixedNow; }
} fixedClock;

int count(const QByteArray& bytes, char c)
{
    return int(bytes.count(c));
}

// A scripted line whose meter answers every "I" 5 ms later with reply.
struct ClockLine : ScriptedPort
{
    using ScriptedPort::ScriptedPort;
    QByteArray reply;
    bool output(const QByteArray& bytes) override
    {
        const bool ok = ScriptedPort::output(bytes);
        if (ok && bytes == "I" && !reply.isEmpty()) arrive(5, reply);
        return ok;
    }
};

} // namespace

class TestSetup : public QObject
{
    Q_OBJECT
    SimLine line;
    ScriptedDialogs dialogs;
    std::unique_ptr<Panel> p;
    QPointer<Setup> w;

    bool panelTimersOn() const { return p->Timer1->enabled() && p->Timer2->enabled(); }

private slots:
    void initTestCase() { QVERIFY(line.start(1)); }
    void init()
    {
        freshStart(line, dialogs);
        QVERIFY((p = loadedPanel(true)));
        w = Windows::get<Setup>();
        w->Timer1->setEnabled(false); // ticks by hand
        line.sim.clearLog();
    }
    void cleanup()
    {
        Windows::unloadAll();
        p.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void layout()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->grab().save(renderFile(QStringLiteral("setup.png"))));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        const QRect f = p->frameGeometry();
        QCOMPARE(w->pos(), QPoint(f.left() + (f.width() - w->width()) / 2, f.top() + 67));
        QCOMPARE(w->LblPCTime->text(), QStringLiteral("PC System Time"));
        QCOMPARE(w->LblMeterTime->text(), QStringLiteral("Meter Time"));
    }

    void readsTheMeterClock_data()
    {
        QTest::addColumn<int>("fault"); // -1: none
        QTest::newRow("plain") << -1;
        QTest::newRow("frame before the reply") << int(MeterSim::Fault::FrameBeforeReply);
        QTest::newRow("extra bytes") << int(MeterSim::Fault::ExtraBytes);
    }
    void readsTheMeterClock()
    {
        QFETCH(int, fault);
        if (fault >= 0) line.sim.setFault(MeterSim::Fault(fault), true);
        line.sim.setClock(QDateTime(QDate(2016, 3, 23), QTime(10, 5, 9)));
        // Two clicks before a tick: nothing is read.
        w->LblMeterTime_Click();
        w->LblMeterTime_Click();
        w->Timer1_Timer();
        QCOMPARE(w->LblMeterTime->text(), QStringLiteral("Meter Time"));
        QCOMPARE(line.sim.received(), QByteArray());
        QVERIFY(panelTimersOn()); // untouched until the first read
        w->LblMeterTime_Click();
        w->Timer1_Timer();
        QVERIFY(w->LblMeterTime->text().startsWith(QStringLiteral("2016/03/23 10:05:")));
        // "I" again every 0.02 s until a reply is in: a loaded machine may need two.
        const QByteArray asked = line.sim.received();
        QVERIFY(!asked.isEmpty() && asked.count('I') == asked.size());
        QVERIFY(!p->Timer1->enabled() && !p->Timer2->enabled());
        // Switching the read-out off leaves Panel's timers off.
        w->LblPCTime_Click();
        fixedNow = QDateTime(QDate(2016, 3, 23), QTime(10, 5, 9));
        Clock::set(&fixedClock);
        w->Timer1_Timer();
        QCOMPARE(w->LblPCTime->text(), QStringLiteral("2016/03/23 10:05:09"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->grab().save(renderFile(QStringLiteral("setup-times.png"))));
        w->LblMeterTime_Click();
        w->Timer1_Timer();
        QCOMPARE(w->LblMeterTime->text(), QStringLiteral("Meter Time"));
        QVERIFY(!p->Timer1->enabled());
        w->CmdExit_Click();
        QVERIFY(panelTimersOn());
        QVERIFY(w->isHidden());
    }

    // Reads on a scripted line, on a clock of the test's own.
    void readOnTheTestsClock_data()
    {
        QTest::addColumn<QByteArray>("reply"); // to each "I"
        QTest::addColumn<QString>("at100ms");  // clicked 100 ms into the read
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("shown");
        const QString none = Setup::noAnswerText();
        QTest::newRow("silence") << QByteArray() << "" << QByteArray(25, 'I') << none;
        QTest::newRow("short replies")
            << QByteArray::fromHex("0905102303") << "" << QByteArray(25, 'I') << none;
        QTest::newRow("Exit") << QByteArray() << "Exit" << QByteArray(5, 'I') << "Meter Time";
        // "Set" waits for the read, which an answer then ends.
        QTest::newRow("Set") << QByteArray() << "Set" << QByteArray("IIIIIIB")
                             << "2016/03/23 10:05:09";
    }
    void readOnTheTestsClock()
    {
        Windows::unloadAll();
        p.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StepClock clock;
        Clock::set(&clock);
        ClockLine port(clock);
        port.reply = fetch<QByteArray>("reply");
        startupState().PortNumber = 1;
        Panel main(&port);
        QVERIFY(main.Form_Load());
        const auto unload = qScopeGuard([] {
            Windows::unloadAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Clock::set(nullptr);
        });
        QPointer<Setup> s = Windows::get<Setup>();
        QFETCH(QString, at100ms);
        ClockTimer click;
        click.setSingleShot(true);
        connect(&click, &ClockTimer::timeout, this, [&] {
            if (at100ms == "Exit") s->CmdExit_Click();
            if (at100ms != "Set") return;
            port.reply = QByteArray::fromHex("090510230316");
            s->CmdSetTime_Click();
        });
        if (!at100ms.isEmpty()) click.start(100);
        s->LblMeterTime_Click();
        // Its own timer ticks while one waits, and does nothing.
        s->Timer1_Timer();
        clock.advance(100); // nothing more goes out
        QFETCH(QByteArray, sent);
        QCOMPARE(port.sent.left(sent.size()), sent);
        QCOMPARE(port.sent.size(), sent.size() + (at100ms == "Set" ? 6 : 0)); // the PC's clock
        QTEST(s->LblMeterTime->text(), "shown");
        QVERIFY(!main.link().busy());
        // Panel's timers stay off from the first read until the window closes.
        QCOMPARE(main.Timer1->enabled(), at100ms == "Exit");
        QCOMPARE(main.Timer2->enabled(), at100ms == "Exit");
    }

    void setsTheMeterClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("2016") << QDateTime(QDate(2016, 3, 23), QTime(10, 5, 9))
                              << QByteArray::fromHex("42090510230316");
        QTest::newRow("2005") << QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5))
                              << QByteArray::fromHex("42050403020105");
    }
    void setsTheMeterClock()
    {
        fixedNow = fetch<QDateTime>("now");
        Clock::set(&fixedClock);
        w->Timer1->setEnabled(true);
        w->CmdSetTime_Click();
        QVERIFY(line.sim.waitForReceived(7, 5000));
        QTEST(line.sim.received(), "sent");
        QCOMPARE(line.sim.commands().size(), 1); // in one piece
        QVERIFY(w->Timer1->enabled());
        QVERIFY(!p->Timer1->enabled() && !p->Timer2->enabled());
        QCOMPARE(line.sim.clock().date(), fixedNow.date());
    }

    void liveStateKeptWhileOpen_data()
    {
        QTest::addColumn<bool>("closeMain"); // the main window closed while the window reads
        QTest::newRow("closed by its Exit") << false;
        QTest::newRow("main window closed") << true;
    }
    void liveStateKeptWhileOpen()
    {
        // Real timers, a meter that holds its frames after every "I": reading
        // the clock clears nothing of the live state, the statistics stay
        // off from the first read until the window closes, and closing the
        // program meanwhile ends everything cleanly.
        Windows::unload<Setup>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(liveState().LiveCount >= 2, 4000);
        const bool closeMain = fetch<bool>("closeMain");
        long long fewest = liveState().LiveCount;
        bool timer2While = false;
        int reads = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* s = qobject_cast<Setup*>(QApplication::activeModalWidget());
            if (!p) return;
            fewest = std::min(fewest, liveState().LiveCount);
            if (!s) return;
            if (!s->MeterTimeShown) s->LblMeterTime_Click();
            reads = count(line.sim.received(), 'I');
            timer2While = timer2While || (reads > 0 && p->Timer2->enabled());
            if (reads >= 12) {
                if (closeMain)
                    p->close();
                else
                    s->CmdExit->click();
            }
        });
        watch.start(20);
        p->Toolbar1_ButtonClick(QStringLiteral("RTC"));
        QVERIFY(!timer2While);
        QVERIFY(fewest >= 2);
        // A read cut short by the close leaves the rest of its reply to the link.
        QTRY_VERIFY_WITH_TIMEOUT(!p || !p->link().busy(), 2000);
        if (closeMain) {
            QVERIFY(Program::ending());
            Program::setEnding(false);
        } else {
            QVERIFY(panelTimersOn());
        }
    }

    void rtcShowsTheWindowModally()
    {
        Windows::unload<Setup>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool modal = false;
        QTimer::singleShot(100, [&] {
            auto* s = qobject_cast<Setup*>(QApplication::activeModalWidget());
            QVERIFY(s);
            modal = true;
            s->CmdExit->click();
        });
        p->Toolbar1_ButtonClick(QStringLiteral("RTC"));
        QVERIFY(modal);
        QVERIFY(panelTimersOn());
    }
};

QTEST_MAIN(TestSetup)
#include "test_setup.moc"
