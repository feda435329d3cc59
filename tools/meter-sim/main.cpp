// meter-sim: plays the sound level meter on a pseudo-terminal linked as COMn,
// where Dorvi looks for its ports, until SIGINT or SIGTERM.

#include "metersim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Self-pipe: the signal handler writes into element 1 and a QSocketNotifier on element 0 turns
// that byte into an event on the Qt loop, so the handler itself does no Qt work.
int signalPipe[2] = {-1, -1};

// Only an async-signal-safe write() of one byte happens here; its result is ignored because a full
// socket still leaves a byte unread and the notifier still fires.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// The socket pair is made before any handler is installed, so onSignal never writes to -1; if
// socketpair fails, no handler is installed at all. SA_RESTART lets system calls interrupted by
// SIGINT or SIGTERM resume instead of failing with EINTR.
bool watchSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

// Prints one line on stderr and gives 2, which main returns as the exit status for every bad
// option and for a failed start.
int failWith(const QString& text)
{
    std::fprintf(stderr, "meter-sim: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before the parser processes the arguments and before any
    // socket notifier is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meter-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays the sound level meter on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Link the line as COM<n> (1 to 16)."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    // The default folder lies under the platform's generic config location, so the COM links
    // appear without any option.
    const QCommandLineOption dirOption(
        QStringLiteral("ports-dir"), QStringLiteral("Folder of the COM links."),
        QStringLiteral("dir"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/dorvi/ports"));
    const QCommandLineOption periodOption(QStringLiteral("period"),
                                          QStringLiteral("Live frame period in ms."),
                                          QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("Send at 3840 bytes/s (38400 baud)."));
    // The option may be given several times; each name is mapped later by MeterSim::faultFromName
    // and switched on.
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("Switch on a fault: silence, noise, split, short, truncate, stall, extra, "
                       "frame, trickle (repeatable). trickle sends each frame byte by byte, "
                       "period / 6 ms apart: with frames such as --level 770 (02 00 04 03 02 03) "
                       "and a period that is a multiple of 6 ms, nothing on the line tells where "
                       "frames start."),
        QStringLiteral("name"));
    const QCommandLineOption splitAtOption(
        QStringLiteral("split-at"),
        QStringLiteral("With the split fault: bytes of a frame in its first write (1 to 5)."),
        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption splitGapOption(
        QStringLiteral("split-gap"),
        QStringLiteral("With the split fault: ms between a frame's two writes."),
        QStringLiteral("ms"), QStringLiteral("30"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("Start run, pause or stop."),
                                         QStringLiteral("state"), QStringLiteral("run"));
    const QCommandLineOption levelOption(
        QStringLiteral("level"), QStringLiteral("Hold the level at this many tenths of a dB."),
        QStringLiteral("tenths"));
    const QCommandLineOption frameOption(
        QStringLiteral("frame"),
        QStringLiteral("Send these six bytes as every frame, as they stand (e.g. 020302028D03: "
                       "65.3 with range byte 03 and mode byte 02)."),
        QStringLiteral("hex"));
    const QCommandLineOption adapterOption(
        QStringLiteral("adapter"),
        QStringLiteral("Send through a model of a USB-to-serial adapter whose latency timer runs "
                       "out every ms (e.g. 2, 16 or 40): every byte crosses the wire at 38400 "
                       "baud (0.26 ms a byte) into the adapter, which hands over all it holds "
                       "when its timer runs out, or at once when it holds a packet. Frames are "
                       "then cut or bunched as a real adapter does, replies too."),
        QStringLiteral("ms"));
    const QCommandLineOption packetOption(
        QStringLiteral("packet"),
        QStringLiteral("With --adapter: the adapter's packet size in bytes."),
        QStringLiteral("bytes"), QStringLiteral("62"));
    const QCommandLineOption stallsOption(
        QStringLiteral("host-stalls"),
        QStringLiteral("With --adapter: every 2 to 5 s the host takes nothing for 80 to 300 ms, "
                       "then gets it all in one piece."));
    const QCommandLineOption driftOption(
        QStringLiteral("drift"),
        QStringLiteral("The meter's clock is off by this many percent (e.g. 0.7: 100 ms frames "
                       "come every 100.7 ms)."),
        QStringLiteral("percent"), QStringLiteral("0"));
    parser.addOptions({portOption, dirOption, periodOption, paceOption, faultOption, splitAtOption,
                       splitGapOption, stateOption, levelOption, frameOption, adapterOption,
                       packetOption, stallsOption, driftOption});
    // process() handles --help and rejects unknown options itself, exiting before any check below.
    parser.process(app);

    bool ok = false;
    // The port is checked even with the default "1", so a bad --port stops the program before the
    // simulator is set up.
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 1 || port > 16) return failWith(QStringLiteral("--port takes 1 to 16"));
    const int period = parser.value(periodOption).toInt(&ok);
    if (!ok || period < 1)
        return failWith(QStringLiteral("--period takes a positive number of ms"));

    MeterSim sim;
    // 32767 is the largest value that fits below bit 15 of the level word, which the frame
    // reserves for the pause flag.
    if (parser.isSet(levelOption)) {
        const int level = parser.value(levelOption).toInt(&ok);
        if (!ok || level < 0 || level > 32767)
            return failWith(QStringLiteral("--level takes 0 to 32767 tenths of a dB"));
        sim.setLevel(level);
    }
    // The four middle bytes become raw overrides sent as they stand; the level word is bytes 3 and
    // 4 big-endian, e.g. 02 8D gives 0x028D = 653, shown as 65.3 dB. With --level as well, this
    // raw word replaces the held level in the frame.
    if (parser.isSet(frameOption)) {
        const QByteArray f = QByteArray::fromHex(parser.value(frameOption).toLatin1());
        if (f.size() != 6 || f[0] != '\x02' || f[5] != '\x03')
            return failWith(QStringLiteral("--frame takes six bytes in hex, 02 first and 03 last"));
        sim.setRawRangeByte(quint8(f[1]));
        sim.setRawModeByte(quint8(f[2]));
        sim.setRawLevelWord(quint16(quint8(f[3]) << 8 | quint8(f[4])));
    }
    // Split settings are read and checked even without the split fault; their defaults, 3 bytes
    // and 30 ms, match the simulator's own.
    const int splitAt = parser.value(splitAtOption).toInt(&ok);
    if (!ok || splitAt < 1 || splitAt > 5)
        return failWith(QStringLiteral("--split-at takes 1 to 5"));
    const int splitGap = parser.value(splitGapOption).toInt(&ok);
    if (!ok || splitGap < 0) return failWith(QStringLiteral("--split-gap takes 0 or more ms"));
    sim.setSplitAt(splitAt);
    sim.setSplitGap(splitGap);
    sim.setPeriod(period);
    sim.setPacing(parser.isSet(paceOption));
    // Latency must be 1 to 255 ms. stallEveryMs keeps its default of 3500, and with the 40 %
    // spread that gives the 2 to 5 s between stalls that the help text promises.
    if (parser.isSet(adapterOption)) {
        MeterSim::Adapter adapter;
        adapter.latencyMs = parser.value(adapterOption).toInt(&ok);
        if (!ok || adapter.latencyMs < 1 || adapter.latencyMs > 255)
            return failWith(QStringLiteral("--adapter takes 1 to 255 ms"));
        adapter.packetBytes = parser.value(packetOption).toInt(&ok);
        if (!ok || adapter.packetBytes < 1)
            return failWith(QStringLiteral("--packet takes a positive number of bytes"));
        adapter.hostStalls = parser.isSet(stallsOption);
        sim.setAdapter(adapter);
    } else if (parser.isSet(packetOption) || parser.isSet(stallsOption)) {
        return failWith(QStringLiteral("--packet and --host-stalls need --adapter"));
    }
    // The bounds are exclusive: 50 and -50 are refused, so the frame period can neither double nor
    // drop to half.
    const double drift = parser.value(driftOption).toDouble(&ok);
    if (!ok || drift <= -50 || drift >= 50)
        return failWith(QStringLiteral("--drift takes a percentage between -50 and 50"));
    sim.setDrift(drift);
    // One unknown name aborts the whole run before the line is made; the faults named before it do
    // not matter then.
    for (const QString& name : parser.values(faultOption)) {
        const std::optional<MeterSim::Fault> fault = MeterSim::faultFromName(name);
        if (!fault) return failWith(QStringLiteral("unknown fault %1").arg(name));
        sim.setFault(*fault, true);
    }
    // "run" needs no call because the simulator starts running; any other word than the three is
    // an error.
    const QString state = parser.value(stateOption);
    if (state == QLatin1String("pause"))
        sim.setRunState(MeterSim::RunState::Pause);
    else if (state == QLatin1String("stop"))
        sim.setRunState(MeterSim::RunState::Stop);
    else if (state != QLatin1String("run"))
        return failWith(QStringLiteral("--state takes run, pause or stop"));

    // Signals are watched before start(), so SIGINT or SIGTERM during start-up or after it quits
    // the loop and the link is still removed.
    if (!watchSignals()) return failWith(QStringLiteral("cannot watch signals"));
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app,
                     [] { QCoreApplication::quit(); });

    QString error;
    // start() creates the pseudo-terminal, links it as COMn in the folder and fills error when it
    // fails.
    if (!sim.start(parser.value(dirOption), port, &error)) return failWith(error);
    // The flush matters when stdout is a pipe, where it is fully buffered: a parent process
    // reading the paths would otherwise wait until exit.
    std::printf("device: %s\nlink: %s\n", qPrintable(sim.devicePath()), qPrintable(sim.linkPath()));
    std::fflush(stdout);

    // exec() returns only once the signal notifier calls quit(); stop() then ends the simulator's
    // thread and removes the link if it still points to this line.
    const int rc = app.exec();
    sim.stop();
    return rc;
}
