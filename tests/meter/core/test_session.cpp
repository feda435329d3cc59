// The live session on a clock of the test's own and a scripted line: the
// live reading, a lost and found meter, the statistics and sampling, and
// closing, all counted in the clock's time however late the timers fire.

#include "liveframe.h"
#include "meter/core/liveline.h"
#include "meter/core/livestats.h"
#include "meter/core/modulestate.h"
#include "meter/core/session.h"
#include "scriptedline.h"
#include "testutil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Meter::Session;

namespace {

// 65.3 dB in range 50-110, IMP: its twin two bytes on reads 77.0 in range
// 60-120, so only the line's rhythm tells where frames start.
const QByteArray Twin = QByteArray::fromHex("020302028D03");

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
    StepClock clock;
    std::unique_ptr<ScriptedPort> port;
    std::unique_ptr<Session> s;
    QStringList shown;  // every level decoded, in order
    QList<qint64> seen; // when each was decoded, ms

    // Frames every periodMs from fromMs for forMs, each in two pieces split
    // after `split` bytes, the second gapMs later.
    void frames(const QByteArray& f, int periodMs, int forMs, int fromMs = 0, int split = 6,
                int gapMs = 0)
    {
        for (int t = fromMs; t < fromMs + forMs; t += periodMs) {
            port->arrive(t, f.left(split));
            if (split < 6) port->arrive(t + gapMs, f.mid(split));
        }
    }
    Session& open()
    {
        s = std::make_unique<Session>(*port);
        QString why;
        if (!s->open(1, &why)) qFatal("%s", qPrintable(why));
        connect(s.get(), &Session::readingDecoded, this, [this] {
            shown.append(s->meter().LevelText);
            seen.append(clock.ms());
        });
        return *s;
    }
    // The longest stretch, within [from, to] ms, with no fresh reading.
    qint64 longestGap(qint64 from, qint64 to) const
    {
        qint64 last = from, worst = 0;
        for (qint64 t : seen)
            if (t >= from && t <= to) worst = std::max(worst, t - std::exchange(last, t));
        return std::max(worst, to - last);
    }

private slots:
    void init()
    {
        resetModuleState();
        clock.ns = 1'000'000'000;
        Clock::set(&clock);
        port = std::make_unique<ScriptedPort>(clock);
        shown.clear();
        seen.clear();
    }
    void cleanup()
    {
        s.reset();
        port.reset();
        resetModuleState();
    }

    void lostAfterOneSecondOfClock_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("stepMs"); // how late a busy machine runs the timers
        QTest::addColumn<bool>("lost");
        QTest::newRow("silence") << "silence" << 1 << true;
        QTest::newRow("silence, timers 150 ms late") << "silence" << 150 << true;
        QTest::newRow("noise") << "noise" << 1 << true;
        QTest::newRow("frames") << "frames" << 1 << false;
        QTest::newRow("frames, timers 150 ms late") << "frames" << 150 << false;
        QTest::newRow("silence while a key waits") << "key" << 1 << false;
    }
    void lostAfterOneSecondOfClock()
    {
        // Readings for a second, then the line under test for three.
        QFETCH(QString, line);
        frames(liveFrame(653, 0x01), 100, 1000);
        if (line == "frames") frames(liveFrame(653, 0x01), 100, 3000, 1000);
        if (line == "noise")
            for (int t = 1000; t < 4000; t += 7)
                port->arrive(t, QByteArray("\x55\x02", 2));
        open();
        QSignalSpy lost(s.get(), &Session::meterLost);
        qint64 lostAt = -1;
        connect(s.get(), &Session::meterLost, this, [&] { lostAt = clock.ms(); });
        clock.advance(1000);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last(), QStringLiteral("65.3"));
        if (line == "key") QVERIFY(s->pressKey(9));
        const int step = fetch<int>("stepMs");
        for (int t = 0; t < 3000; t += step)
            clock.advance(step);
        QTEST(!lost.isEmpty(), "lost");
        QTEST(s->resynchronising(), "lost");
        if (lost.isEmpty()) return;
        // "No COM" within a second and a tick of the last reading, however
        // late the timers ran.
        QVERIFY2(lostAt - seen.last() <= 1200 + 2 * step,
                 qPrintable(QString::number(lostAt - seen.last())));
        QVERIFY(!s->Timer2->enabled());
        QCOMPARE(s->liveList().count(), 0);
        QVERIFY(!s->meter().DecodedNs);
    }

    void noReadingMissedForLong_data()
    {
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<int>("stepMs");
        QTest::newRow("20 ms") << 20 << 1;
        QTest::newRow("200 ms") << 200 << 1;
        QTest::newRow("100 ms, timers 120 ms late") << 100 << 120;
    }
    void noReadingMissedForLong()
    {
        // Frames flow: "No COM" never shows, and no stretch without a fresh
        // reading is longer than a second and a tick.
        QFETCH(int, periodMs);
        frames(liveFrame(653, 0x01), periodMs, 10000);
        open();
        QSignalSpy lost(s.get(), &Session::meterLost);
        const int step = fetch<int>("stepMs");
        for (int t = 0; t < 10000; t += step)
            clock.advance(step);
        QVERIFY(lost.isEmpty());
        QVERIFY2(longestGap(clock.ms() - 9000, clock.ms()) <= 1200,
                 qPrintable(QString::number(longestGap(clock.ms() - 9000, clock.ms()))));
    }

    void lostAndFound()
    {
        // A recording runs, the list and statistics hold samples; the meter
        // goes silent: the recording's file is written, the live state
        // cleared and the statistics off; frames again: statistics on.
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        frames(liveFrame(653, 0x01), 100, 4000);
        frames(liveFrame(700, 0x01), 100, 2000, 7000);
        open();
        QSignalSpy notices(s.get(), &Session::notice);
        QVERIFY(s->startRecording(work.filePath("rec.dvrk"), false).isEmpty());
        clock.advance(3990);
        const LiveState& l = liveState();
        QVERIFY(l.LiveCount >= 2);
        QVERIFY(l.LeqCount >= 2);
        const double levelMax = l.LevelMax01dB;
        clock.advance(1500);
        QVERIFY(s->resynchronising());
        QVERIFY(!s->isRecording());
        QVERIFY(QFile::exists(work.filePath("rec.dvrk")));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][0].toString().contains("stopped answering"));
        QCOMPARE(l.LiveCount, 0LL);
        QCOMPARE(l.LeqCount, 0LL);
        QCOMPARE(l.SampleCount, 0);
        QCOMPARE(l.LevelMax01dB, levelMax); // the extremes stay
        QCOMPARE(s->liveList().count(), 0);
        QVERIFY(!s->Timer2->enabled());
        // Nothing is sampled while "No COM" shows.
        clock.advance(1400);
        QCOMPARE(l.LiveCount, 0LL);
        QSignalSpy found(s.get(), &Session::meterFound);
        clock.advance(1000);
        QCOMPARE(found.size(), 1);
        QVERIFY(s->Timer2->enabled());
        QVERIFY(!s->resynchronising());
        QCOMPARE(shown.last(), QStringLiteral("70.0"));
        QDir::setCurrent(QDir::tempPath());
    }

    void samplesOnlyFreshReadings()
    {
        // Before the first frame, and with a reading left standing by a
        // silent second, a statistics tick counts nothing. (The first
        // silent second loses the meter; the statistics start when found.)
        frames(liveFrame(653, 0x01, 0x04, true), 100, 3000, 1500);
        open();
        s->Timer2_Timer();
        QCOMPARE(liveState().LeqCount, 0LL);
        clock.advance(3700);
        QVERIFY(liveState().LiveCount >= 1);
        QCOMPARE(s->liveList().text(1, 2), QStringLiteral("65.3*"));
        const long long counted = liveState().LeqCount;
        s->pauseTimers(); // nothing polls: the reading grows old
        clock.advance(1200);
        s->Timer2_Timer();
        QCOMPARE(liveState().LeqCount, counted);
    }

    void alignmentLostWithAnExchange()
    {
        // Twin frames split 2 + 4, whose start only the rhythm tells; an
        // exchange takes the 2 bytes of a head off the line: where frames
        // start must be found anew, never read two bytes off (77.0).
        frames(Twin, 100, 6000, 0, 2, 30);
        open();
        clock.advance(1505);
        QVERIFY(shown.contains(QStringLiteral("65.3")));
        {
            Meter::PortToken token = s->link().take();
            QVERIFY(token);
            QCOMPARE(token.port()->input().size(), 2);
        }
        clock.advance(4000);
        QVERIFY2(!shown.contains(QStringLiteral("77.0")), qPrintable(shown.join(' ')));
        QCOMPARE(shown.last(), QStringLiteral("65.3"));
    }

    void closingStopsEveryTimer_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("the live attempt") << "attempt";
        QTest::newRow("the listening") << "listening";
        QTest::newRow("a key's handshake") << "key";
        QTest::newRow("the rest of a reply") << "drain";
    }
    void closingStopsEveryTimer()
    {
        QFETCH(QString, during);
        open();
        if (during == "attempt") {
            clock.advance(250);
            QVERIFY(s->link().live().polling());
        } else if (during == "listening") {
            clock.advance(1500);
            QVERIFY(s->link().live().listening());
        } else if (during == "key") {
            QVERIFY(s->pressKey(5));
        } else {
            port->arrive(100, QByteArray(400, '\x11'));
            QByteArray dump;
            const Meter::Outcome o =
                s->link().dump(0x1000, 1, dump, {}, [&] { return clock.ms() > 1050; });
            QCOMPARE(o.end, Meter::End::Interrupted);
            QVERIFY(s->link().draining());
        }
        s->end();
        QCOMPARE(clock.armedCount(), 0);
        const QByteArray sent = port->sent;
        clock.advance(3000);
        QCOMPARE(port->sent, sent);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
