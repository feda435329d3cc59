/*
 * Tests SerialPort: how a port number becomes a device path through COMn links in a ports folder,
 * how open failures are explained from facts about the device, and how an opened port takes in,
 * timestamps, writes and refuses bytes. Pty stands in for the meter: the test writes to and reads
 * from its master end, while SerialPort opens the slave end through a link that link() makes.
 * initTestCase points XDG_CONFIG_HOME at a temporary folder, so every link the tests make lands
 * there and not in the user's own configuration.
 */
#include "platform/serialport.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal, played by the test itself.
struct Pty
{
    // Stays -1 when the pseudo-terminal could not be made; slave then stays empty, which
    // bytesArriveWithoutEventLoop checks before going on.
    int master = -1;
    QString slave;
    Pty()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = QString::fromLatin1(ptsname(master));
        // The slave is opened once only to put it in raw mode, so echo and line editing do not
        // alter the bytes sent between the two ends.
        int s = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(s, &t);
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
        ::close(s);
    }
    ~Pty()
    {
        if (master >= 0) ::close(master);
    }
    void write(const QByteArray& b)
    {
        // On a short write QVERIFY records the failure and returns from this helper only; the
        // calling test then runs on.
        QVERIFY(::write(master, b.constData(), b.size()) == b.size());
    }
    // What arrived within ms milliseconds.
    QByteArray read(int ms)
    {
        QByteArray out;
        pollfd p{master, POLLIN, 0};
        // The first wait is the caller's ms; once anything has arrived the wait drops to 20 ms, so
        // read(500) on a 4-byte reply returns about 20 ms after the line goes quiet, not after 500
        // ms.
        while (::poll(&p, 1, ms) > 0) {
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
            ms = 20;
        }
        return out;
    }
};

} // namespace

// Needed so DeviceFacts can be the type of a QTest data column in reasons_data.
Q_DECLARE_METATYPE(SerialPort::DeviceFacts)

class TestSerial : public QObject
{
    Q_OBJECT
    QTemporaryDir config;

    void link(int n, const QString& target)
    {
        // The folder may not exist yet, and QFile::link fails when the path already exists, so any
        // old link is removed first; tests reuse numbers such as COM2.
        QDir().mkpath(SerialPort::portsFolder());
        const QString path = SerialPort::portsFolder() + QStringLiteral("/COM%1").arg(n);
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
    }

    // A port numbered n on the given pseudo-terminal, opened.
    std::unique_ptr<SerialPort> openOn(int n, const Pty& pty)
    {
        link(n, pty.slave);
        auto port = std::make_unique<SerialPort>();
        port->setCommPort(n);
        // Null when opening fails, so each caller can check it with QVERIFY(port).
        return port->setPortOpen(true) ? std::move(port) : nullptr;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // Guards the redirect: if portsFolder ignored XDG_CONFIG_HOME, later links would be
        // written into the real configuration.
        QVERIFY(SerialPort::portsFolder().startsWith(config.path()));
    }

    void resolution_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("device");
        // A linked number resolves to its link's target even if that does not exist; unlinked
        // numbers 1 to 16 fall back to /dev/ttyUSB(n-1), e.g. COM16 gives /dev/ttyUSB15, and 0, 17
        // and -1 give an empty string.
        QTest::newRow("link") << 3 << true << "/dev/pts/linked";
        QTest::newRow("fallback COM1") << 1 << false << "/dev/ttyUSB0";
        QTest::newRow("fallback COM16") << 16 << false << "/dev/ttyUSB15";
        QTest::newRow("zero") << 0 << false << "";
        QTest::newRow("seventeen") << 17 << false << "";
        QTest::newRow("negative") << -1 << false << "";
    }
    void resolution()
    {
        QFETCH(int, number);
        QFETCH(bool, linked);
        if (linked) link(number, QStringLiteral("/dev/pts/linked"));
        QTEST(SerialPort::deviceFor(number), "device");
    }

    void reasons_data()
    {
        using Type = SerialPort::DeviceFacts::Type;
        using In = SerialPort::DeviceFacts::InGroup;
        QTest::addColumn<SerialPort::DeviceFacts>("facts");
        QTest::addColumn<QString>("why");
        // Every row describes /dev/ttyUSB0 owned by root, with "Input/output error" as the
        // system's words; only the last row's expected text quotes them.
        const auto tty = [](Type type, const char* group, int mode, bool owned, In in,
                            QSerialPort::SerialPortError error) {
            return SerialPort::DeviceFacts{
                "/dev/ttyUSB0", type, "root", group, mode, owned, in, error, "Input/output error"};
        };
        const auto denied = [&](const char* group, int mode, bool owned, In in) {
            return tty(Type::Terminal, group, mode, owned, in, QSerialPort::PermissionError);
        };
        // failureText is called with 3, which is why every message names COM3.
        const QString port = QStringLiteral("COM3 stands for /dev/ttyUSB0, which ");
        QTest::newRow("no port") << SerialPort::DeviceFacts{} << "No port was chosen.";
        QTest::newRow("missing") << tty(Type::Missing, "", 0, false, In::No,
                                        QSerialPort::DeviceNotFoundError)
                                 << port + "is not there: is the meter plugged in?";
        // The rows show how the hint is chosen: the group may read and write (0660) but the user
        // is not in it, so the advice is to join the group.
        QTest::newRow("group, not joined")
            << denied("dialout", 0660, false, In::No)
            << port + "only its owner root and the group dialout may use: join the group (sudo "
                      "adduser $USER dialout), then log in again.";
        QTest::newRow("group, joined after login")
            << denied("uucp", 0660, false, In::AfterLogin)
            << port + "only its owner root and the group uucp may use: this user joined the "
                      "group after logging in, so log out and in again.";
        // With mode 600 the group has no rights, so the message says joining does not help instead
        // of giving the adduser advice.
        QTest::newRow("owner only")
            << denied("root", 0600, false, In::No)
            << port + "only its owner root may use: its group root may not read and write it "
                      "(mode 600), so joining a group does not help.";
        QTest::newRow("owner without write")
            << denied("dialout", 0466, true, In::Yes)
            << port + "this user may not read and write (owner root, group dialout, mode 466).";
        // When the user should be allowed, by group (0660, in the group) or by others (0606), a
        // refusal is put down to another program holding the port.
        QTest::newRow("allowed, yet refused")
            << denied("dialout", 0660, false, In::Yes) << port + "another program is using.";
        QTest::newRow("others may")
            << denied("root", 0606, false, In::No) << port + "another program is using.";
        QTest::newRow("refused, nothing known")
            << tty(Type::Unknown, "", 0, false, In::No, QSerialPort::PermissionError)
            << port + "another program is using.";
        QTest::newRow("regular file, refused")
            << tty(Type::File, "root", 0600, false, In::No, QSerialPort::PermissionError)
            << port + "is not a serial port.";
        QTest::newRow("no terminal settings")
            << tty(Type::NotTerminal, "root", 0666, false, In::No, QSerialPort::UnknownError)
            << port + "is not a serial port.";
        QTest::newRow("other, in the system's words")
            << tty(Type::Terminal, "dialout", 0660, false, In::Yes, QSerialPort::ResourceError)
            << port + "cannot be opened: Input/output error.";
    }
    void reasons()
    {
        QFETCH(SerialPort::DeviceFacts, facts);
        QTEST(SerialPort::failureText(3, facts), "why");
    }

    void reasonOfRealDevice_data()
    {
        QTest::addColumn<QString>("target"); // what COM5 links to
        QTest::addColumn<QString>("why");
        // A real regular file for a link to point at; the file stays on disk after QFile closes
        // it, so it still exists when the test rows run.
        QFile file(config.path() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString notSerial = QStringLiteral("COM5 stands for %1, which is not a serial port.");
        // The %1 in each expected text is filled with the link's target inside reasonOfRealDevice.
        QTest::newRow("missing")
            << config.path() + QStringLiteral("/no-such-device")
            << "COM5 stands for %1, which is not there: is the meter plugged in?";
        QTest::newRow("regular file") << file.fileName() << notSerial;
        QTest::newRow("/dev/null") << "/dev/null" << notSerial;
        QTest::newRow("folder") << config.path() << notSerial;
    }
    void reasonOfRealDevice()
    {
        QFETCH(QString, target);
        QFETCH(QString, why);
        link(5, target);
        SerialPort port;
        // open takes a settings string; a failed open must leave the port closed with an error
        // string set.
        QVERIFY(!port.open(5, QStringLiteral("38400,n,8,1")));
        QVERIFY(!port.portOpen());
        QVERIFY(!port.errorString().isEmpty());
        QCOMPARE(port.openFailureText(), why.arg(target));
    }

    void settings()
    {
        SerialPort port;
        // Only the "n" parity is accepted here; a rejected string leaves the earlier settings in
        // place, as the QCOMPARE shows.
        QVERIFY(port.setSettings(QStringLiteral("38400,n,8,1")));
        QVERIFY(!port.setSettings(QStringLiteral("38400,e,8,1")));
        QVERIFY(!port.setSettings(QStringLiteral("fast")));
        QCOMPARE(port.settings(), QStringLiteral("38400,n,8,1"));
    }

    void bytesArriveWithoutEventLoop()
    {
        Pty pty;
        QVERIFY(!pty.slave.isEmpty());
        auto port = openOn(2, pty);
        QVERIFY(port);
        QCOMPARE(port->inBufferCount(), 0);

        const QByteArray frame("\x02\x01\x04\x02\x8D\x03", 6);
        pty.write(frame);
        // No event loop runs here: the port must take the bytes in by itself.
        int waiting = 0;
        // Polls up to 200 times at 1 ms, about 0.2 s, for the six bytes to be counted without any
        // event loop running.
        for (int i = 0; i < 200 && waiting < 6; ++i) {
            usleep(1000);
            waiting = port->inBufferCount();
        }
        QCOMPARE(waiting, 6);
        pty.write(QByteArray("\xFF\x00", 2));
        usleep(20000);
        // input returns both writes joined and takes them out, so the count drops to 0 and a
        // second input returns nothing.
        QCOMPARE(port->input(), frame + QByteArray("\xFF\x00", 2));
        QCOMPARE(port->inBufferCount(), 0);
        QCOMPARE(port->input(), QByteArray());

        pty.write("junk");
        usleep(20000);
        // flush drops the four bytes of junk unread.
        port->flush();
        QCOMPARE(port->inBufferCount(), 0);
    }

    void piecesKeepWhenTheyCame()
    {
        // While the event loop runs, each piece the line brings keeps its
        // own time, however late it is read.
        Pty pty;
        auto port = openOn(2, pty);
        QVERIFY(port);
        const QList<QByteArray> sent{"\x02\x01\x04", "\x02\x8D\x03", "AB"};
        QEventLoop loop;
        // Writes at 0, 50 and 100 ms, and the loop quits at 200 ms, so each piece arrives while
        // events are processed.
        for (int i = 0; i < 3; ++i)
            QTimer::singleShot(50 * i, &loop, [&, i] { pty.write(sent[i]); });
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(port->inBufferCount(), 8); // counting takes nothing out
        const QList<MeterPort::Piece> pieces = port->inputPieces();
        QCOMPARE(pieces.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pieces[i].bytes, sent[i]);
        QVERIFY(pieces[0].ns < pieces[1].ns && pieces[1].ns < pieces[2].ns);
        // Pieces 0 and 2 were written 100 ms apart; asking for only 50 ms leaves room for timer
        // slack.
        QVERIFY(pieces[2].ns - pieces[0].ns >= 50'000'000);
        // With no event loop, what waits is one piece of the time it is read.
        pty.write("xyz");
        usleep(20000);
        const QList<MeterPort::Piece> later = port->inputPieces();
        QCOMPARE(later.size(), 1);
        QCOMPARE(later[0].bytes, QByteArray("xyz"));
        // "xyz" is read at least 20 ms after it was written, well after piece 2, so its time is at
        // least 20 ms later.
        QVERIFY(later[0].ns - pieces[2].ns >= 20'000'000);
    }

    void writesLeaveAtOnce()
    {
        Pty pty;
        auto port = openOn(4, pty);
        QVERIFY(port);
        QVERIFY(port->output(QByteArray("K\x00\x00\x09", 4)));
        QCOMPARE(pty.read(500), QByteArray("K\x00\x00\x09", 4));
        // A line that is gone takes nothing, and says so.
        port->setPortOpen(false);
        QVERIFY(!port->output(QByteArray("C\x00\xFF", 3)));
        QVERIFY(!port->errorString().isEmpty());
    }

    void busyPortFailsToOpen()
    {
        Pty pty;
        auto first = openOn(6, pty);
        QVERIFY(first);
        // A second port on the same link must fail to open while the first one holds the line.
        SerialPort second;
        second.setCommPort(6);
        QVERIFY(!second.setPortOpen(true));
        QVERIFY(!second.errorString().isEmpty());
    }

    void closedPortDoesNothing()
    {
        SerialPort port;
        QVERIFY(!port.portOpen());
        QCOMPARE(port.inBufferCount(), 0);
        QCOMPARE(port.input(), QByteArray());
        port.output(QByteArray("A"));
        // Closing a port that was never opened still reports success.
        QVERIFY(port.setPortOpen(false));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; no window is needed for a serial
// port.
QTEST_GUILESS_MAIN(TestSerial)
#include "test_serial.moc"
