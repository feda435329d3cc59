// The front panel as the view of the live reading: the display of a decoded
// frame, what "No COM" clears and keeps, and the port back when found, on a
// clock of the test's own; and one reading the whole way, from the
// simulator on a pseudo-terminal through the real port.

#include "fixture.h"
#include "liveframe.h"
#include "meter/core/scriptedline.h"
#include "platform/graph.h"
#include "platform/grid.h"
#include "platform/threed.h"
#include "platform/toolbar.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

class TestLiveReading : public QObject
{
    Q_OBJECT
    StepClock clock;
    ScriptedDialogs dialogs;

    // The indicators shown, by name.
    static QString lights(const Panel& p)
    {
        const std::pair<QLabel*, const char*> all[] = {
            {p.LblOver, "OVER"},   {p.LblUnder, "UNDER"}, {p.LblFast, "FAST"},
            {p.LblSlow, "SLOW"},   {p.LblIMP, "IMP"},     {p.LblRun, "RUN"},
            {p.LblPause, "PAUSE"}, {p.LblStop, "STOP"},   {p.LblCA, "CA"}};
        QStringList on;
        for (const auto& [label, name] : all)
            if (!label->isHidden()) on << QString::fromLatin1(name);
        return on.join(' ');
    }

private slots:
    void init()
    {
        resetModuleState();
        dialogs = {};
        dialogs.install();
        clock.ns = 1'000'000'000;
        Clock::set(&clock);
    }
    void cleanup() { resetModuleState(); }

    void display_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames"); // decoded in turn
        // Range board; bar labels: bar minimum maximum value; range keys
        // enabled; lights; LblCA and BoardCA; BoardSFI; the figure; LblCA
        // shown after each frame.
        QTest::addColumn<QString>("shown");
        using F = QList<QByteArray>;
        const auto row = [](const char* name, const F& frames, const char* shown) {
            QTest::newRow(name) << frames << QString::fromLatin1(shown);
        };
        row("70-130, FAST A running", {liveFrame(653, 0x01)},
            "70-130; 70 130: 700 1300 700; Up Down; FAST RUN CA; A A; FAST; 65.3; 1");
        row("80-140: no Up", {liveFrame(900, 0x00)},
            "80-140; 80 140: 800 1400 900; Down; FAST RUN CA; A A; FAST; 90.0; 1");
        row("30-90: no Down", {liveFrame(500, 0x05)},
            "30-90; 30 90: 300 900 500; Up; FAST RUN CA; A A; FAST; 50.0; 1");
        row("above the range, over", {liveFrame(1500, 0x80)},
            "80-140; 80 140: 800 1400 1400; Down; OVER FAST RUN CA; A A; FAST; 150.0; 1");
        row("below the range", {liveFrame(300, 0x03)},
            "50-110; 50 110: 500 1100 500; Up Down; FAST RUN CA; A A; FAST; 30.0; 1");
        row("code 6 keeps the range", {liveFrame(900, 0x00), liveFrame(653, 0x06)},
            "80-140; 80 140: 800 1400 800; Down; FAST RUN CA; A A; FAST; 65.3; 11");
        row("no range before the first range code", {liveFrame(653, 0x87)},
            "80-140; 70 130: 0 1000 0; Up Down; OVER FAST RUN CA; A A; FAST; 65.3; 1");
        row("SLOW C paused", {liveFrame(653, 0x02, 0x29)},
            "60-120; 60 120: 600 1200 653; Up Down; SLOW PAUSE CA; C C; SLOW; 65.3; 1");
        row("IMP Z stopped, under", {liveFrame(653, 0x02, 0xD2)},
            "60-120; 60 120: 600 1200 653; Up Down; UNDER IMP STOP CA; Z Z; IMP; 65.3; 1");
        // The filter letter blinks; no time weighting leaves the lights be.
        const QByteArray filter = liveFrame(653, 0x02, 0x67);
        row("20-200 Hz filter, no time weighting",
            {liveFrame(653, 0x02, 0x05), filter, filter, filter, filter},
            "60-120; 60 120: 600 1200 653; Up Down; SLOW RUN CA; A 20-200Hz Filter; ; 65.3; "
            "10101");
    }
    void display()
    {
        Panel p;
        QString caSeen;
        for (const QByteArray& f : fetch<QList<QByteArray>>("frames")) {
            p.session().takeFrame(f);
            caSeen += p.LblCA->isHidden() ? '0' : '1';
        }
        QStringList keys;
        for (const char* key : {"Up", "Down"})
            if (p.Toolbar1->button(QString::fromLatin1(key))->isEnabled())
                keys << QString::fromLatin1(key);
        const QProgressBar* bar = p.SoundBar;
        QTEST(QStringList({p.BoardLevel->caption(),
                           QStringLiteral("%1 %2: %3 %4 %5")
                               .arg(p.LblBarMin->text(), p.LblBarMax->text())
                               .arg(bar->minimum())
                               .arg(bar->maximum())
                               .arg(bar->value()),
                           keys.join(' '), lights(p), p.LblCA->text() + ' ' + p.BoardCA->caption(),
                           p.BoardSFI->caption(), p.ShownLCD->text(), caSeen})
                  .join("; "),
              "shown");
        QCOMPARE(p.LblValue->text(), p.ShownLCD->text());
    }

    void meterLostAndFound()
    {
        // Samples in the list and the graphs, then a silent meter: "No COM"
        // clears the list and the level and histogram graphs, and keeps the
        // figure, the indicators and the Leq and SEL graphs; frames again
        // bring the port back. Closing while it listens stops every timer.
        ScriptedPort port(clock);
        for (int t = 0; t < 5000; t += 100)
            port.arrive(t, liveFrame(653, 0x02));
        for (int t = 8000; t < 9500; t += 100)
            port.arrive(t, liveFrame(700, 0x02));
        auto p = loadedPanel(true, &port);
        QVERIFY(p);
        int points = 0;
        connect(&p->session(), &Meter::Session::sampled, this,
                [&] { points = p->CWLeq->pointCount(); });
        clock.advance(4990);
        QVERIFY(points >= 3);
        QCOMPARE(p->GridN[2]->rows(), points + 1);
        for (Graph* g : {p->CWG, p->CWInt, p->CWDec})
            QVERIFY(g->pointCount() > 0);
        QVERIFY(clock.advanceUntil([&] { return p->LblCOM->text() == "No COM"; }, 1500));
        QCOMPARE(p->LblValue->text(), QString());
        QCOMPARE(p->ShownLCD->text(), QStringLiteral("65.3"));
        QCOMPARE(p->BoardLevel->caption(), QStringLiteral("60-120"));
        QCOMPARE(lights(*p), QStringLiteral("FAST RUN CA"));
        for (int g = 0; g < 3; ++g) {
            QCOMPARE(p->GridN[g]->rows(), 1);
            QCOMPARE(p->GridN[g]->scrollBars(), g == 2 ? 2 : 0);
        }
        for (Graph* g : {p->CWG, p->CWInt, p->CWDec})
            QCOMPARE(g->pointCount(), 0);
        QCOMPARE(p->CWLeq->pointCount(), points);
        QCOMPARE(p->CWSEL->pointCount(), points);
        QVERIFY(clock.advanceUntil([&] { return p->LblCOM->text() == "COM1"; }, 4000));
        QVERIFY(clock.advanceUntil([&] { return p->ShownLCD->text() == "70.0"; }, 500));
        QVERIFY(clock.advanceUntil([&] { return p->LblCOM->text() == "No COM"; }, 3000));
        QVERIFY(p->close());
        QVERIFY(Program::ending());
        QCOMPARE(clock.armedCount(), 0);
    }

    void readingThroughTheSimulator()
    {
        // The whole way on the real clock: bounds for a busy machine, and
        // waits for what shows, not for how long it takes.
        SimLine line;
        QVERIFY(line.start(1));
        freshStart(line, dialogs);
        line.sim.setLevel(653);
        auto p = loadedPanel(true);
        QVERIFY(p);
        QTRY_COMPARE_WITH_TIMEOUT(p->ShownLCD->text(), QStringLiteral("65.3"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(p->GridN[2]->rows() > 1, 20000);
        QCOMPARE(p->GridN[2]->textMatrix(1, 0), QStringLiteral("65.3"));
        QTRY_COMPARE_WITH_TIMEOUT(p->LblCOM->text(), QStringLiteral("COM1"), 20000);
        QCOMPARE(p->BoardLevel->caption(), QStringLiteral("60-120"));
    }
};

QTEST_MAIN(TestLiveReading)
#include "test_livereading.moc"
