// The live session on a clock of the test's own and a scripted line: the
// live reading, a lost and found meter, the statistics and sampling, keys
// and replies among the frames, and closing, all counted in the clock's
// time however late the timers fire.

#include "liveframe.h"
#include "meter/core/liveline.h"
#include "meter/core/livestats.h"
#include "meter/core/modulestate.h"
#include "meter/core/protocol.h"
#include "meter/core/session.h"
#include "scriptedline.h"
#include "testutil.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Meter::Session;

namespace {

// 65.3 dB in range 50-110, IMP: its twin two bytes on reads 77.0 in range
// 60-120, so only the line's rhythm tells where frames start.
const QByteArray Twin = QByteArray::fromHex("020302028D03");
const QByteArray F653 = liveFrame(653, 0x01);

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
    // Every reading shown is one of these.
    bool onlyShown(const QStringList& sent) const
    {
        return std::all_of(shown.begin(), shown.end(),
                           [&](const QString& t) { return sent.contains(t); });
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

    void firstReading_data()
    {
        // What comes on the line, in ms from the start; the first tick's
        // attempt begins at 200 ms.
        QTest::addColumn<Chunks>("line");
        QTest::addColumn<QString>("first"); // the first reading; empty: none, and "No COM"
        QTest::addColumn<int>("byMs");
        const QByteArray f = F653;
        QTest::newRow("bytes before a frame") << Chunks{{230, "\x41" + f}} << "65.3" << 240;
        QTest::newRow("a stray 02 after a frame")
            << Chunks{{230, f + "\x02"}, {380, liveFrame(700, 0x01)}} << "65.3" << 240;
        QTest::newRow("a frame in two pieces after a stray byte")
            << Chunks{{230, QByteArray("\x55") + f.left(3)}, {380, f.mid(3)}} << "65.3" << 390;
        QTest::newRow("a frame split across polls")
            << Chunks{{230, f.left(3)}, {380, f.mid(3)}} << "65.3" << 390;
        // Halves 30 ms apart, every tick's first look falling between two
        // halves: every six bytes that wait are a tail and a head.
        Chunks outOfStep{{10, f.mid(3)}};
        for (int t = 80; t < 3000; t += 100)
            outOfStep << qMakePair(qint64(t), f.left(3)) << qMakePair(qint64(t + 30), f.mid(3));
        QTest::newRow("halves out of step with the ticks") << outOfStep << "65.3" << 700;
        // Twins whose start only the pauses tell: read within a second of
        // the port's opening up to 200 ms frames, within two at 500 ms.
        for (const auto& [period, by] : {std::pair{20, 1000}, {200, 1000}, {500, 2000}}) {
            Chunks twins;
            for (int t = 0; t < 3000; t += period)
                twins << qMakePair(qint64(t), Twin);
            QTest::addRow("twins every %d ms", period) << twins << "65.3" << by;
        }
        // The same byte by byte, 10 ms apart and 8 ms between frames:
        // nothing tells where frames start.
        Chunks trickle;
        for (int t = 0; t < 3000; t += 58)
            for (int j = 0; j < 6; ++j)
                trickle << qMakePair(qint64(t + 10 * j), Twin.mid(j, 1));
        QTest::newRow("twins byte by byte") << trickle << "" << 3000;
    }
    void firstReading()
    {
        for (const auto& [ms, bytes] : fetch<Chunks>("line"))
            port->arrive(ms, bytes);
        open();
        QFETCH(QString, first);
        clock.advance(fetch<int>("byMs"));
        QCOMPARE(shown.value(0), first);
        if (!first.isEmpty()) return;
        // Not a level taken, not a row sampled.
        QVERIFY(s->resynchronising());
        QCOMPARE(liveState().LeqCount, 0LL);
        QCOMPARE(s->liveList().count(), 0);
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
        // Readings for a second, then the line under test for three. Live
        // ticks fall due every 200 ms meanwhile: none of them may start the
        // attempt's second afresh.
        QFETCH(QString, line);
        frames(F653, 100, 1000);
        if (line == "frames") frames(F653, 100, 3000, 1000);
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
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<int>("split"); // bytes in the first piece
        QTest::addColumn<int>("stepMs");
        QTest::newRow("20 ms") << F653 << 20 << 6 << 1;
        QTest::newRow("200 ms") << F653 << 200 << 6 << 1;
        QTest::newRow("100 ms, timers 120 ms late") << F653 << 100 << 6 << 120;
        QTest::newRow("twins split 4+2") << Twin << 100 << 4 << 1;
        QTest::newRow("twins split 2+4, timers 120 ms late") << Twin << 100 << 2 << 120;
    }
    void noReadingMissedForLong()
    {
        // Frames flow, whole or in two pieces 40 ms apart: "No COM" never
        // shows, every reading is the one sent, and no stretch without a
        // fresh reading is longer than a second and a tick.
        frames(fetch<QByteArray>("frame"), fetch<int>("periodMs"), 10000, 0, fetch<int>("split"),
               40);
        open();
        QSignalSpy lost(s.get(), &Session::meterLost);
        const int step = fetch<int>("stepMs");
        for (int t = 0; t < 10000; t += step)
            clock.advance(step);
        QVERIFY(lost.isEmpty());
        QVERIFY2(onlyShown({"65.3"}), qPrintable(shown.join(' ')));
        QVERIFY2(longestGap(clock.ms() - 9000, clock.ms()) <= 1200,
                 qPrintable(QString::number(longestGap(clock.ms() - 9000, clock.ms()))));
    }

    void alignmentHoldsThroughABusyHost()
    {
        // Twin frames every 20 ms, each handed over whole: the pauses tell
        // where they start. Then for two seconds the host takes the line in
        // late, bunched pieces of up to 62 bytes (cutting frames anywhere),
        // stamped up to 30 ms late: the alignment holds, every reading is
        // the frame sent, and no stretch without one is over a second and a tick.
        QRandomGenerator rng(29);
        QByteArray held;
        qint64 heldSince = -1;
        auto handOver = [&](qint64 at) {
            // One late piece after another, in the order the bytes came.
            for (qsizetype i = 0; i < held.size(); i += 62)
                port->arrive(at, held.mid(i, 62));
            held.clear();
            heldSince = -1;
        };
        for (int t = 0; t < 5000; t += 20) {
            if (t == 3500) handOver(3499);
            if (t < 1500 || t >= 3500) {
                port->arrive(t, Twin);
                continue;
            }
            held += Twin;
            if (heldSince < 0) heldSince = t;
            if (t - heldSince >= 80 + int(rng.bounded(220))) handOver(t + 1 + rng.bounded(30));
        }
        open();
        QSignalSpy lost(s.get(), &Session::meterLost);
        clock.advance(1500);
        QVERIFY(!shown.isEmpty());
        clock.advance(3500);
        QVERIFY(lost.isEmpty());
        QVERIFY2(onlyShown({"65.3"}), qPrintable(shown.join(' ')));
        QVERIFY2(longestGap(clock.ms() - 4500, clock.ms()) <= 1200,
                 qPrintable(QString::number(longestGap(clock.ms() - 4500, clock.ms()))));
    }

    void readingsAroundAReply_data()
    {
        // The meter's answer to "J" (its sampling time, 300 s) as it came.
        QTest::addColumn<Chunks>("reply");
        const QByteArray r = QByteArray::fromHex("012C");
        QTest::newRow("whole") << Chunks{{5, r}};
        QTest::newRow("short") << Chunks{{5, r.left(1)}};
        QTest::newRow("stalled") << Chunks{{5, r.left(1)}, {300, r.mid(1)}};
        QTest::newRow("extra bytes") << Chunks{{5, r + QByteArray::fromHex("5502AA")}};
        QTest::newRow("a frame's head after it") << Chunks{{5, r + F653.left(4)}};
    }
    void readingsAroundAReply()
    {
        // The meter holds its frames 500 ms after a command, then sends a
        // new level: no "No COM", and no reading made of the reply's bytes.
        frames(F653, 100, 2000);
        frames(liveFrame(812, 0x01), 100, 2000, 2500);
        open();
        QSignalSpy lost(s.get(), &Session::meterLost);
        clock.advance(2000);
        for (const auto& [ms, bytes] : fetch<Chunks>("reply"))
            port->arrive(ms, bytes);
        (void)s->readMeterSamplingTime();
        clock.advance(1500);
        QVERIFY(lost.isEmpty());
        QCOMPARE(shown.last(), QStringLiteral("81.2"));
        QVERIFY2(onlyShown({"65.3", "81.2"}), qPrintable(shown.join(' ')));
    }

    void keyAmongFrames_data()
    {
        QTest::addColumn<int>("answerMs"); // the meter answers the handshake
        QTest::addColumn<int>("handshakes");
        QTest::newRow("answered at once") << 50 << 1;
        QTest::newRow("answered after a second") << 1050 << 6;
    }
    void keyAmongFrames()
    {
        // Frames flow on while a key waits for its answer: the answer is no
        // reading, readings and samples go on, the key goes out once and a
        // setting asked for meanwhile follows it.
        frames(F653, 100, 2000);
        frames(liveFrame(712, 0x01), 100, 4000, 2000);
        open();
        clock.advance(1950);
        const long long samples = liveState().LiveCount;
        QVERIFY(s->pressKey(9));
        QFETCH(int, answerMs);
        port->arrive(answerMs, QByteArray(Meter::HandshakeReply, 6));
        QVERIFY(s->setting(Meter::CmdRangeUp));
        long long samplesAtKey = -1;
        connect(&s->link(), &Meter::Link::keySent, this,
                [&] { samplesAtKey = liveState().LiveCount; });
        clock.advance(3000);
        QVERIFY2(!shown.contains(QStringLiteral("3276.7*")), qPrintable(shown.join(' ')));
        QCOMPARE(shown.last(), QStringLiteral("71.2"));
        QCOMPARE(port->sent, QByteArray(fetch<int>("handshakes"), 'A') +
                                 Meter::RemoteKeyCommand(9) + Meter::CmdRangeUp);
        QVERIFY(samplesAtKey - samples >= answerMs / 1000);
        QVERIFY(!s->resynchronising());
    }

    void lostAndFound_data()
    {
        QTest::addColumn<bool>("unplugged"); // else silent
        QTest::addColumn<int>("lostWithinMs");
        QTest::newRow("silent") << false << 1200;
        QTest::newRow("unplugged and plugged in again") << true << 210;
    }
    void lostAndFound()
    {
        // A recording runs, the list and statistics hold samples; the meter
        // goes silent or away at 4 s: the recording's file is written, the
        // live state cleared and the statistics off; frames, split, again
        // from 7 s: statistics on.
        QFETCH(bool, unplugged);
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        frames(F653, 100, 4000);
        frames(liveFrame(700, 0x01), 100, 2000, 7000, 3, 30);
        if (unplugged) port->lostAtMs = clock.ms() + 4000;
        open();
        QSignalSpy notices(s.get(), &Session::notice);
        qint64 lostAt = -1;
        connect(s.get(), &Session::meterLost, this, [&] { lostAt = clock.ms(); });
        QVERIFY(s->startRecording(work.filePath("rec.dvrk"), false).isEmpty());
        clock.advance(3990);
        const LiveState& l = liveState();
        QVERIFY(l.LiveCount >= 2);
        QVERIFY(l.LeqCount >= 2);
        const double levelMax = l.LevelMax01dB;
        clock.advance(1500);
        QVERIFY(s->resynchronising());
        QVERIFY2(lostAt - seen.last() <= fetch<int>("lostWithinMs"),
                 qPrintable(QString::number(lostAt - seen.last())));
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
        if (unplugged) {
            QVERIFY(port->reopened >= 2); // tried now and then, under its name
            port->lostAtMs = -1;
        }
        QSignalSpy found(s.get(), &Session::meterFound);
        clock.advance(1000);
        QCOMPARE(found.size(), 1);
        QVERIFY(s->Timer2->enabled());
        QVERIFY(!s->resynchronising());
        QCOMPARE(shown.last(), QStringLiteral("70.0"));
        QDir::setCurrent(QDir::tempPath());
    }

    void samplesOnlyFreshReadings_data()
    {
        QTest::addColumn<bool>("held"); // else the timers are off
        QTest::newRow("the timers off") << false;
        QTest::newRow("a live attempt held up 1.5 s") << true;
    }
    void samplesOnlyFreshReadings()
    {
        // Before the first frame, and with a reading left standing 1.5 s, a
        // statistics tick counts nothing. (The first silent second loses
        // the meter; the statistics start when found.) The meter holds its
        // frames at 4 s; the list's numbers run on afterwards.
        frames(liveFrame(653, 0x01, 0x04, true), 100, 2500, 1500);
        frames(F653, 100, 4000, 4300);
        open();
        s->Timer2_Timer();
        QCOMPARE(liveState().LeqCount, 0LL);
        clock.advance(4250);
        QVERIFY(s->link().live().polling());
        const long long counted = liveState().LeqCount, listed = liveState().LiveCount;
        QVERIFY(listed >= 1);
        QCOMPARE(s->liveList().text(1, 2), QStringLiteral("65.3*"));
        const bool held = fetch<bool>("held");
        const auto was = held ? MainWindow::Timers{true, true} : s->pauseTimers();
        if (held)
            clock.pause(1'500'000'000); // nothing fires meanwhile
        else
            clock.advance(1500);
        s->Timer2_Timer();
        QCOMPARE(liveState().LeqCount, counted);
        QCOMPARE(liveState().LiveCount, listed);
        s->resumeTimers(was);
        clock.advance(2000);
        const long long n = liveState().LiveCount;
        QVERIFY(n > listed);
        QCOMPARE(s->liveList().text(int(n), 0), QString::number(n));
        QCOMPARE(s->liveList().text(int(n), 2), QStringLiteral("65.3"));
    }

    void alignmentLostWithAnExchange()
    {
        // Twin frames split 2 + 4, whose start only the rhythm tells. An
        // exchange holds the line 300 ms, the live ticks leaving every byte
        // to it, and takes 20 bytes off: where frames start must be found
        // anew, never read two bytes off (77.0).
        frames(Twin, 100, 6000, 0, 2, 30);
        open();
        clock.advance(1505);
        QVERIFY(shown.contains(QStringLiteral("65.3")));
        {
            Meter::PortToken token = s->link().take();
            QVERIFY(token);
            const qsizetype readings = shown.size();
            clock.advance(300);
            QCOMPARE(shown.size(), readings);
            QCOMPARE(token.port()->input().size(), 20);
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
