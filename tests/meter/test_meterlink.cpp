// The handshake and the key command through the link: what the meter hears
// and when, on a scripted line and a clock of the test's own; and every key
// through the real port to the simulator on a pseudo-terminal.

#include "fixture.h"
#include "meter/core/link.h"
#include "meter/core/protocol.h"
#include "meter/core/scriptedline.h"

class TestMeterLink : public QObject
{
    Q_OBJECT
    StepClock clock;
    std::unique_ptr<ScriptedPort> port;
    std::unique_ptr<Meter::Link> link;

private slots:
    void init()
    {
        resetModuleState();
        clock.ns = 1'000'000'000;
        Clock::set(&clock);
        port = std::make_unique<ScriptedPort>(clock);
        link = std::make_unique<Meter::Link>(*port);
    }
    void cleanup()
    {
        link.reset();
        port.reset();
        resetModuleState();
    }

    void handshake_data()
    {
        QTest::addColumn<QByteArray>("first");  // answer to the first "A"
        QTest::addColumn<QByteArray>("second"); // answer to the second "A" (empty: the real reply)
        QTest::addColumn<int>("handshakes");    // "A" sent before the key
        const QByteArray reply(Meter::HandshakeReply, 6);
        const QByteArray frame("\x02\x01\x04\x02\x8D\x03", 6);
        QTest::newRow("bytes before the reply")
            << QByteArray("\x41\x42") + reply << QByteArray() << 1;
        // Live frames may follow the reply at once, and the start of one.
        QTest::newRow("a frame after the reply") << reply + frame << QByteArray() << 1;
        QTest::newRow("the start of a frame after it") << reply + "\x02" << QByteArray() << 1;
        QTest::newRow("a byte no frame starts with after it")
            << reply + "\x41" << QByteArray() << 2;
        QTest::newRow("a frame is no reply") << frame << QByteArray() << 2;
        // Five bytes are too few: "A" goes again without a new start, so the
        // sixth byte arriving alone completes the reply.
        QTest::newRow("five bytes, then the last") << reply.left(5) << QByteArray("\x03", 1) << 2;
    }
    void handshake()
    {
        QFETCH(QByteArray, second);
        port->arrive(50, fetch<QByteArray>("first"));
        port->arrive(250, second.isEmpty() ? QByteArray(Meter::HandshakeReply, 6) : second);
        QVERIFY(link->pressKey(9));
        clock.advance(1000);
        QVERIFY(!link->keyWaiting());
        QCOMPARE(port->sent,
                 QByteArray(fetch<int>("handshakes"), 'A') + Meter::RemoteKeyCommand(9));
    }

    void handshakeWaitsForSilentMeter()
    {
        // Without an answer "A" goes again every 0.2 s; meanwhile a second
        // key and any exchange are refused, and a setting follows the key.
        QVERIFY(link->pressKey(9));
        clock.advance(300);
        QVERIFY(!link->pressKey(1));
        QVERIFY(!link->take());
        QVERIFY(link->setting(Meter::CmdRangeDown));
        port->arrive(450, QByteArray(Meter::HandshakeReply, 6));
        clock.advance(1000);
        QCOMPARE(port->sent, "AAAA" + Meter::RemoteKeyCommand(9) + "F");
        QCOMPARE(port->sentAtMs.mid(3, 3), (QList<qint64>{1600, 1800, 1820}));
    }

    void refusedWhilePortHeld()
    {
        {
            Meter::PortToken other = link->take();
            QVERIFY(other);
            QVERIFY(link->busy());
            QVERIFY(!link->pressKey(1));
            QVERIFY(!link->take());
        }
        QVERIFY(!link->busy());
        clock.advance(500);
        QCOMPARE(port->sent, QByteArray());
    }

    void closedPortOrEndingProgramSendsNothing()
    {
        port->isOpen = false;
        QVERIFY(!link->pressKey(9));
        port->isOpen = true;
        Program::setEnding(true);
        QVERIFY(!link->pressKey(9));
        Program::setEnding(false);
        // The program ends while a key waits: the handshake stops.
        QVERIFY(link->pressKey(9));
        Program::setEnding(true);
        clock.advance(500);
        QVERIFY(!link->keyWaiting());
        QCOMPARE(port->sent, QByteArray("A"));
    }

    void everyKeyThroughThePort()
    {
        // The real port and a meter that answers: bounds for a busy
        // machine, waiting for what the meter hears.
        link.reset();
        resetModuleState();
        SimLine line;
        QVERIFY(line.start(1));
        line.sim.setLiveFrames(false);
        line.sim.setRangeCode(2);
        SerialPort serial;
        serial.setCommPort(1);
        QVERIFY(serial.setPortOpen(true));
        Meter::Link real(serial);
        for (int code = 1; code <= 10; ++code) {
            line.sim.clearLog();
            QVERIFY(real.pressKey(code));
            QTRY_VERIFY_WITH_TIMEOUT(line.sim.received().endsWith(Meter::RemoteKeyCommand(code)),
                                     20000);
            QCOMPARE(line.sim.commands().last().bytes, Meter::RemoteKeyCommand(code));
        }
        QTRY_COMPARE_WITH_TIMEOUT(line.sim.state().rangeCode, 2, 20000); // up then down
    }
};

QTEST_GUILESS_MAIN(TestMeterLink)
#include "test_meterlink.moc"
