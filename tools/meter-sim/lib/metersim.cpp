/*
 * Simulates a serial sound-level meter on a Unix pseudo-terminal so a host program can be tested
 * against it. start opens the pty pair, sets the slave side raw at 38400 baud, can place a COMn
 * symlink to it, then runs a worker QThread in which Private::setup builds socket notifiers and
 * timers. On that thread the frame timer produces six-byte frames, the read notifier parses host
 * bytes into commands whose replies join the same chunk queue, and pump drains that queue to the
 * master, either paced by a token bucket or through a simulated adapter with wire timing, packets,
 * latency and host stalls. Public setters change shared fields under one mutex and usually post
 * applyConfig to the worker. Static helpers build the directory and dump replies from stored
 * logging sets.
 */
#include "metersim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// nextAddress never returns less than this, so with no stored sets the first logged set starts
// here.
constexpr quint16 FirstAddress = 0x0100;
// Used only by directory, which reports free space as MemoryKb minus ReservedBlocks minus used
// blocks, or 0 when that would not be positive.
constexpr quint32 MemoryKb = 65536;
constexpr quint32 ReservedBlocks = 256;
// Caps the stored sets: toggleLogging refuses a new one, and setSets and directory keep only the
// first 255; directory writes the count into a single byte.
constexpr int MaxSets = 255;
// onLoggerTick stops logging once the active set holds this many records.
constexpr int MaxLoggedRecords = 100000;
// Refill rate of the pacing bucket: 3.84 bytes per ms is 3840 bytes per second, the same rate as
// WireByteNs.
constexpr double PacedBytesPerMs = 3.84;
// Bucket capacity, so after an idle spell at most 64 bytes go out in one write.
constexpr double PacingBurst = 64;
// Key 8 cycles the integration setting through 0 to 8.
constexpr int IntegrationTimes = 9;

// Indexed by timeWeighting & 3; each text is four wide to fill dump's four-character field
// exactly.
const char* const TimeWeightingTexts[] = {"FAST", "SLOW", "IMP ", "    "};
// Indexed by frequencyWeighting & 3.
const char FrequencyLetters[] = {'A', 'C', 'Z', 'A'};
// Indexed by rangeCode 0 to 5; each text spans rangeLow to rangeHigh of its code and is padded to
// dump's six-character field.
const char* const RangeTexts[] = {"80-140", "70-130", "60-120", "50-110", "40-100", "30-90 "};
// Sent for 'A' unless setHandshakeReply has an override in force.
const QByteArray HandshakeReply("\x02\xFF\xFF\xFF\xFF\x03", 6);
// Under and over texts are five wide like levelText, so records keep one layout; parseTenths
// rejects both, so dump leaves them out of its statistics.
const QByteArray UnderText("  -- ");
const QByteArray OverText("  OL ");

// Steady clock, so hold-off, due times and pacing ignore wall-clock changes.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Nanosecond version for the frame schedule and the adapter wire, where millisecond steps would
// accumulate error.
qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// A byte on the serial wire at 38400 baud: start bit, eight bits, stop bit.
constexpr qint64 WireByteNs = 1'000'000'000 / 3840;
// The host's stalls behind an adapter.
constexpr int StallMinMs = 80;
// onStall draws each stall length uniformly from StallMinMs to StallMaxMs inclusive.
constexpr int StallMaxMs = 300;

// Rounds up to whole milliseconds so a timer never fires before the instant; a past instant gives
// 0. Example: 1,000,001 ns ahead gives 2 ms.
int msUntil(qint64 ns, qint64 now)
{
    return int(std::max<qint64>(0, (ns - now + 999'999) / 1'000'000));
}

// Always 19 characters, the width of every time field in dump.
QByteArray timeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
}

// Keeps only the last two decimal digits; 59 gives 0x59 and 123 gives 0x23.
quint8 toBcd(int v)
{
    return quint8((v / 10 % 10) << 4 | (v % 10));
}

// Returns -1 when either nibble exceeds 9, so 0x3A gives -1; setClockFromBcd rejects the whole
// clock on that.
int fromBcd(quint8 b)
{
    const int hi = b >> 4, lo = b & 15;
    return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}

// Little-endian into bytes index to index+3; the caller must have sized the array.
void put32(QByteArray& a, int index, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        a[index + i] = char((v >> (8 * i)) & 0xFF);
}

// Fixed-width field; longer texts are cut so the layout never shifts.
void putField(QByteArray& a, int position, const QByteArray& text, int width)
{
    // Positions are 1-based, hence position - 1; the caller must keep position - 1 + width inside
    // a.
    const QByteArray t = text.leftJustified(width, ' ', true);
    std::memcpy(a.data() + position - 1, t.constData(), size_t(width));
}

// Clamps to 0 to 999.9 and prints one decimal; 653 with width 5 gives " 65.3". Widths 5 and 6
// always hold the clamped text, so nothing is cut.
QByteArray tenthsText(int tenths, int width)
{
    tenths = std::clamp(tenths, 0, 9999);
    return (QByteArray::number(tenths / 10) + '.' + QByteArray::number(tenths % 10))
        .rightJustified(width, ' ');
}

// Inverse of tenthsText: " 65.3" gives 653. Texts that do not parse, such as UnderText and
// OverText, and negative values give nullopt.
std::optional<int> parseTenths(const QByteArray& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < 0) return std::nullopt;
    return int(std::lround(v * 10));
}

// Counts started 1024-byte blocks of s.size(), with at least one even for an empty set; 1025 gives
// 2.
quint32 blocksOf(const MeterSim::Set& s)
{
    return std::max<quint32>(1, (s.size() + 1023) / 1024);
}

// Range bounds in whole dB; frameBytes and presentLevelText compare tenths against them times 10.
// Code 2 gives 60 to 120.
int rangeLow(int code)
{
    return 80 - 10 * code;
}
int rangeHigh(int code)
{
    return 140 - 10 * code;
}

} // namespace

// Everything behind the public class: fields above the worker section are shared and read or
// written under mutex, fields below belong to the worker thread.
class MeterSim::Private
{
public:
    // One piece of output waiting for the master. Frame is the first piece of a meter frame and
    // FrameTail the pieces after it, which enqueueReply can drop together; Reply and Raw are never
    // dropped. endsFrame counts a frame in framesSent once this piece is fully written.
    struct Chunk
    {
        enum Kind { Frame, FrameTail, Reply, Raw };
        QByteArray bytes;
        Kind kind = Raw;
        bool endsFrame = false;
        int delay = 0; // before the first byte, counted when it reaches the front
        // -1 until the chunk reaches the front of the queue; pump then sets it to now plus delay.
        qint64 due = -1;
        // Bytes of this chunk already written or put on the wire.
        qsizetype offset = 0;
    };

    // Shared with the callers' threads; guarded by mutex.
    mutable QMutex mutex;
    // Woken whenever log or commands grow; waitForCommands and waitForReceived sleep on it.
    mutable QWaitCondition logChanged;
    int periodMs = 100;
    // Frames are withheld until this long after the last accepted command byte.
    int holdOffMs = 500;
    // onFrameTick drops a new frame that would push queued past this; enqueueReply evicts
    // unstarted frames when over it.
    int queueCap = 4096;
    // An incomplete command older than this is discarded at the next read; 0 keeps it forever.
    int partialTimeoutMs = 2000;
    // Requested by callers; applyConfig copies it into pacingActive for the worker.
    bool pacing = false;
    // When false, frame ticks send nothing, though commands are still answered.
    bool live = true;
    // Requested adapter; applyConfig hands it to applyAdapter, which keeps the worker's copy in
    // adapterOn.
    std::optional<Adapter> adapter;
    double driftPercent = 0;
    State st;
    // When set, stepLevel holds the level here instead of walking it.
    std::optional<int> fixedLevel;
    // Each raw override replaces its computed byte or word wholesale in frameBytes, range and
    // pause flags included.
    std::optional<quint8> rawRange;
    std::optional<quint8> rawMode;
    std::optional<quint16> rawLevel;
    // The meter clock is clockBase plus the time elapsed since clockRun last restarted, so setting
    // it restarts clockRun.
    QDateTime clockBase;
    QElapsedTimer clockRun;
    QList<Set> sets;
    // The set that logging appends to and the seconds between records.
    quint16 loggingAddress = 0;
    int loggingInterval = 1;
    // Bit n set means Fault n is on.
    quint32 faults = 0;
    // Parameters of the reply faults and split frames, copied by execute and onFrameTick under the
    // mutex.
    int shortBy = 1;
    int truncateAt = 0;
    int stallAt = 0;
    int stallMs = 1000;
    int splitGap = 30;
    int splitAt = 3;
    // Appended to replies when ExtraBytes is on.
    QByteArray extra = QByteArray("\x55\xAA", 2);
    QByteArray faultFilter;
    QByteArray handshake;
    // Positive counts the overriding handshake replies left, negative keeps the override forever,
    // 0 sends HandshakeReply.
    int handshakeTimes = 0;
    // Every byte read from the host, complete command or not.
    QByteArray log;
    QList<Command> commands;
    qint64 framesSent = 0;
    qint64 bytesWritten = 0;
    // Seeded once from the global generator; stepLevel and planStall use it under the mutex.
    QRandomGenerator rng{QRandomGenerator::global()->generate()};
    // While false, post drops work instead of queueing it for a thread that is gone.
    bool running = false;
    QString device;
    QString link;

    // Owned by the simulator's thread while it runs.
    int master = -1;
    int slave = -1;
    QThread* thread = nullptr;
    QObject* context = nullptr;
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    QTimer* frameTimer = nullptr;
    QTimer* writeTimer = nullptr;
    QTimer* loggerTimer = nullptr;
    std::deque<Chunk> queue;
    // Unsent bytes over the whole queue: whole chunks are added when queued and pump subtracts
    // what it writes.
    qsizetype queued = 0;
    // Bytes of the command now being received and the millisecond its first byte arrived.
    QByteArray partial;
    qint64 partialSince = 0;
    qint64 holdUntil = 0;
    bool pacingActive = false;
    // Pacing bucket level and the time it was last refilled.
    double tokens = 0;
    qint64 tokensAt = 0;
    qint64 framePeriodNs = 0; // as scheduled; 0: not yet
    // Absolute due time of the next frame, advanced by one period each tick.
    qint64 nextFrameNs = 0;

    // The adapter, while one is set.
    struct WireByte
    {
        qint64 ns; // when it has reached the adapter
        char byte;
    };
    std::optional<Adapter> adapterOn;
    // Bytes in flight to the adapter, in arrival order.
    std::deque<WireByte> wire;
    // When the last byte in flight finishes crossing, so new bytes queue behind it.
    qint64 wireFreeNs = 0;
    QByteArray held;   // in the adapter
    QByteArray toHost; // handed over, not yet taken by the line
    // While true the host takes nothing and handed-over bytes pile up in toHost.
    bool stalled = false;
    QTimer* latencyTimer = nullptr;
    QTimer* packetTimer = nullptr;
    QTimer* stallTimer = nullptr;

    // The clock starts at the current local time and sets start from defaultSets, so a fresh
    // simulator already has stored data.
    Private()
    {
        clockBase = QDateTime::currentDateTime();
        clockRun.start();
        sets = defaultSets();
    }

    bool has(Fault f) const { return faults & (1u << int(f)); }

    QDateTime clockNow() const { return clockBase.addMSecs(clockRun.elapsed()); }

    // Callers hold the mutex.
    void post(std::function<void()> f)
    {
        if (running && context)
            QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
    }

    void poke()
    {
        post([this] { applyConfig(); });
    }

    // Builds the six-byte frame from st; the caller holds the mutex. Range byte: code, bit 7 when
    // over range. Mode byte: time weighting in bits 0 to 1, frequency weighting in bits 5 to 6,
    // one of bits 2, 3, 4 for run, pause, stop, bit 7 when under range. Level is big-endian in
    // bytes 3 and 4, top bit on pause. Example: code 2, level 1250 tenths is over 1200, so the
    // range byte is 0x82.
    QByteArray frameBytes() const
    {
        const int code = st.rangeCode;
        const int level = st.level;
        quint8 range = quint8(code);
        if (level > rangeHigh(code) * 10) range |= 0x80;
        quint8 mode = quint8(st.timeWeighting & 3) | quint8((st.frequencyWeighting & 3) << 5);
        mode |= st.runState == RunState::Run ? 0x04 : st.runState == RunState::Pause ? 0x08 : 0x10;
        if (level < rangeLow(code) * 10) mode |= 0x80;
        quint16 word = quint16(level & 0x7FFF);
        if (st.runState == RunState::Pause) word |= 0x8000;
        if (rawRange) range = *rawRange;
        if (rawMode) mode = *rawMode;
        if (rawLevel) word = *rawLevel;
        QByteArray f(6, '\0');
        f[0] = 0x02;
        f[1] = char(range);
        f[2] = char(mode);
        f[3] = char(word >> 8);
        f[4] = char(word & 0xFF);
        f[5] = 0x03;
        return f;
    }

    // Random walk of -5 to +5 tenths per frame, reflected at 45.0 and 85.0 dB: 448 with a step of
    // -4 gives 444, reflected to 456. The clamp catches levels left outside by a released fixed
    // level.
    void stepLevel()
    {
        if (fixedLevel) {
            st.level = *fixedLevel;
            return;
        }
        int l = st.level + rng.bounded(-5, 6);
        if (l < 450) l = 900 - l;
        if (l > 850) l = 1700 - l;
        st.level = std::clamp(l, 450, 850);
    }

    // What a logged record shows: the over or under text outside the current range, otherwise the
    // level in tenths.
    QByteArray presentLevelText() const
    {
        if (st.level > rangeHigh(st.rangeCode) * 10) return OverText;
        if (st.level < rangeLow(st.rangeCode) * 10) return UnderText;
        return levelText(st.level);
    }

    // A set with no records, starting now cut to whole seconds, labelled with the current
    // weightings and range; also the dump answer for an unknown address.
    Set blankSet(quint16 address) const
    {
        Set s;
        s.address = address;
        QDateTime t = clockNow();
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        s.start = t;
        s.interval = 1;
        s.frequencyWeighting = FrequencyLetters[st.frequencyWeighting & 3];
        s.timeWeighting = TimeWeightingTexts[st.timeWeighting & 3];
        s.range = RangeTexts[st.rangeCode];
        return s;
    }

    // One past the highest block any set occupies, capped at 0xFFFF; sets at 0x0100 of one block
    // and 0x0102 of two blocks give 0x0104.
    quint16 nextAddress() const
    {
        quint32 end = FirstAddress;
        for (const Set& s : sets)
            end = std::max(end, quint32(s.address) + blocksOf(s));
        return quint16(std::min<quint32>(end, 0xFFFF));
    }

    // Stops logging if on; otherwise opens a new set at nextAddress with the sampling time clamped
    // to 1 to 9 seconds. At MaxSets nothing happens and logging stays off. The logger timer
    // follows in applyConfig, which onReadable runs after each read.
    void toggleLogging()
    {
        if (st.logging) {
            st.logging = false;
            return;
        }
        if (sets.size() >= MaxSets) return;
        Set s = blankSet(nextAddress());
        loggingInterval = std::clamp<int>(st.samplingTime, 1, 9);
        s.interval = loggingInterval;
        sets.append(s);
        loggingAddress = s.address;
        st.logging = true;
    }

    // Key codes other than those listed, 7 among them, do nothing. Frequency weighting cycles
    // through four values but time weighting through three, so keys never reach the blank
    // time-weighting text. Keys 9 and 10 step the range code down and up, held within 0 to 5.
    void pressKey(quint8 code)
    {
        switch (code) {
        case 1:
            st.frequencyWeighting = (st.frequencyWeighting + 1) % 4;
            break;
        case 2:
            st.timeWeighting = (st.timeWeighting + 1) % 3;
            break;
        case 3:
            st.display = (st.display + 1) % 3;
            break;
        case 4:
            st.hold = (st.hold + 1) % 3;
            break;
        case 5:
            st.runState = st.runState == RunState::Run     ? RunState::Pause
                          : st.runState == RunState::Pause ? RunState::Stop
                                                           : RunState::Run;
            break;
        case 6:
            toggleLogging();
            break;
        case 8:
            st.integration = (st.integration + 1) % IntegrationTimes;
            break;
        case 9:
            st.rangeCode = std::max(0, st.rangeCode - 1);
            break;
        case 10:
            st.rangeCode = std::min(5, st.rangeCode + 1);
            break;
        default:
            break;
        }
    }

    // Expects six BCD bytes ordered as clockBytes writes them: second, minute, hour, day, month,
    // two-digit year after 2000. Any byte that is not BCD, or a date or time that is not valid,
    // leaves the clock unchanged.
    void setClockFromBcd(const QByteArray& b)
    {
        int v[6];
        for (int i = 0; i < 6; ++i) {
            v[i] = fromBcd(quint8(b[i]));
            if (v[i] < 0) return;
        }
        const QDate date(2000 + v[5], v[4], v[3]);
        const QTime time(v[2], v[1], v[0]);
        if (!date.isValid() || !time.isValid()) return;
        const QDateTime t(date, time);
        if (!t.isValid()) return;
        clockBase = t;
        clockRun.restart();
    }

    // Worker thread from here on.

    void setup()
    {
        // Runs on the worker through start's blocking call, so every object here is created in
        // that thread and parented to context.
        readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, context);
        QObject::connect(readNotifier, &QSocketNotifier::activated, context,
                         [this] { onReadable(); });
        writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, context);
        // Off until a write returns EAGAIN; on firing it turns itself off again and resumes
        // whichever path was blocked.
        writeNotifier->setEnabled(false);
        QObject::connect(writeNotifier, &QSocketNotifier::activated, context, [this] {
            writeNotifier->setEnabled(false);
            if (adapterOn)
                flushHost();
            else
                pump();
        });
        frameTimer = new QTimer(context);
        frameTimer->setSingleShot(true);
        frameTimer->setTimerType(Qt::PreciseTimer);
        // Schedules before handling the tick, so the next due time follows from this due time and
        // not from how long the tick took.
        QObject::connect(frameTimer, &QTimer::timeout, context, [this] {
            scheduleFrame(false);
            onFrameTick();
        });
        // Repeating, so every latencyMs the adapter hands the host whatever it holds, even short
        // of a packet.
        latencyTimer = new QTimer(context);
        latencyTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(latencyTimer, &QTimer::timeout, context, [this] { onLatency(); });
        packetTimer = new QTimer(context);
        packetTimer->setSingleShot(true);
        packetTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(packetTimer, &QTimer::timeout, context, [this] { serviceAdapter(); });
        stallTimer = new QTimer(context);
        stallTimer->setSingleShot(true);
        QObject::connect(stallTimer, &QTimer::timeout, context, [this] { onStall(); });
        writeTimer = new QTimer(context);
        writeTimer->setSingleShot(true);
        writeTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(writeTimer, &QTimer::timeout, context, [this] { pump(); });
        loggerTimer = new QTimer(context);
        QObject::connect(loggerTimer, &QTimer::timeout, context, [this] { onLoggerTick(); });
        // Starts the first frame, the logger and the adapter with the configuration set before
        // start.
        applyConfig();
    }

    // Runs on the worker, where these objects live; unsent output and adapter contents are
    // discarded and schedules reset so a later start begins clean.
    void teardown()
    {
        delete readNotifier;
        delete writeNotifier;
        delete frameTimer;
        delete writeTimer;
        delete loggerTimer;
        delete latencyTimer;
        delete packetTimer;
        delete stallTimer;
        readNotifier = writeNotifier = nullptr;
        frameTimer = writeTimer = loggerTimer = latencyTimer = packetTimer = stallTimer = nullptr;
        queue.clear();
        queued = 0;
        adapterOn.reset();
        wire.clear();
        held.clear();
        toHost.clear();
        stalled = false;
        framePeriodNs = 0;
        partial.clear();
        holdUntil = 0;
    }

    // Does nothing before setup. Copies the shared settings under the mutex and acts on them
    // without it. The logger timer restarts only when off or when its interval changed, so
    // frequent calls from onReadable do not keep delaying its next tick.
    void applyConfig()
    {
        if (!frameTimer) return;
        bool pace, logging;
        int interval;
        std::optional<Adapter> a;
        {
            QMutexLocker lock(&mutex);
            pace = pacing;
            logging = st.logging;
            interval = loggingInterval;
            a = adapter;
        }
        scheduleFrame(true);
        applyAdapter(a);
        if (!logging)
            loggerTimer->stop();
        else if (!loggerTimer->isActive() || loggerTimer->interval() != interval * 1000)
            loggerTimer->start(interval * 1000);
        // Switching pacing on starts with an empty bucket, so the first write waits for a refill.
        if (pace && !pacingActive) {
            tokens = 0;
            tokensAt = nowMs();
        }
        pacingActive = pace;
        pump();
    }

    // Reads until the nonblocking master has nothing more, retrying on EINTR; 0 or another error
    // also ends the loop.
    void onReadable()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                take(QByteArray(buf, n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        // Commands may have changed logging, the sampling time or fault settings, so configuration
        // is applied again.
        applyConfig();
    }

    // Logs the raw bytes for waiters, then assembles commands. With no command under way, bytes
    // for which commandLength gives 0 are skipped. Once a command has started, every byte counts
    // as its argument whatever its value. Example: 'O', then two address bytes, completes at three
    // bytes and is executed.
    void take(const QByteArray& bytes)
    {
        const qint64 now = nowMs();
        int hold, partialTimeout;
        {
            QMutexLocker lock(&mutex);
            log.append(bytes);
            hold = holdOffMs;
            partialTimeout = partialTimeoutMs;
            logChanged.wakeAll();
        }
        // Staleness is checked once per read against the first byte of the pending command.
        if (!partial.isEmpty() && partialTimeout > 0 && now - partialSince > partialTimeout)
            partial.clear();
        for (const char b : bytes) {
            if (partial.isEmpty()) {
                if (!commandLength(b)) continue;
                partialSince = now;
            }
            partial.append(b);
            // Each accepted byte extends the hold-off, so frames stay quiet while the host is
            // talking.
            holdUntil = std::max(holdUntil, now + hold);
            if (partial.size() == commandLength(partial[0])) {
                execute(partial);
                partial.clear();
            }
        }
    }

    // Under the mutex: records the command, changes state, builds the reply and snapshots the
    // fault settings. Outside it: applies faults and queues the output. Only A, J, I, N and O
    // produce replies.
    void execute(const QByteArray& cmd)
    {
        QByteArray reply;
        bool answers = false;
        bool silent, applies;
        bool shortened, truncated, stalled, extended, framed;
        int cutBy, cutAt, pauseAt, pauseMs;
        QByteArray tail, frame;
        {
            QMutexLocker lock(&mutex);
            commands.append({nowMs(), cmd});
            logChanged.wakeAll();
            const auto byte = [&cmd](int i) { return quint8(cmd[i]); };
            switch (cmd[0]) {
            case 'A':
                answers = true;
                if (handshakeTimes != 0) {
                    reply = handshake;
                    if (handshakeTimes > 0) --handshakeTimes;
                } else {
                    reply = HandshakeReply;
                }
                break;
            case 'K':
                pressKey(byte(3));
                break;
            case 'G':
                pressKey(1);
                break;
            case 'D':
                pressKey(2);
                break;
            case 'E':
                pressKey(9);
                break;
            case 'F':
                pressKey(10);
                break;
            case 'J':
                answers = true;
                // Two bytes, big-endian.
                reply.append(char(st.samplingTime >> 8)).append(char(st.samplingTime & 0xFF));
                break;
            case 'C':
                // Big-endian from bytes 1 and 2, as J returns it.
                st.samplingTime = quint16(byte(1) << 8 | byte(2));
                break;
            case 'I':
                answers = true;
                reply = clockBytes(clockNow());
                break;
            case 'B':
                setClockFromBcd(cmd.mid(1));
                break;
            case 'N':
                answers = true;
                reply = directory(sets);
                break;
            case 'O': {
                answers = true;
                // O and P carry the address little-endian in bytes 1 and 2.
                const quint16 address = quint16(byte(1) | byte(2) << 8);
                const auto it = std::find_if(sets.cbegin(), sets.cend(), [address](const Set& s) {
                    return s.address == address;
                });
                reply = dump(it != sets.cend() ? *it : blankSet(address));
                break;
            }
            case 'H':
                sets.clear();
                st.logging = false;
                break;
            case 'P': {
                const quint16 address = quint16(byte(1) | byte(2) << 8);
                // Deleting the set being logged also stops logging.
                if (st.logging && loggingAddress == address) st.logging = false;
                sets.removeIf([address](const Set& s) { return s.address == address; });
                break;
            }
            default:
                break;
            }
            silent = has(Fault::Silence);
            // An empty filter lets reply faults hit every command; otherwise only commands whose
            // letter appears in it.
            applies = faultFilter.isEmpty() || faultFilter.contains(cmd[0]);
            shortened = applies && has(Fault::ShortReplies);
            truncated = applies && has(Fault::TruncatedReplies);
            stalled = applies && has(Fault::StalledReplies);
            extended = applies && has(Fault::ExtraBytes);
            framed = applies && has(Fault::FrameBeforeReply);
            cutBy = shortBy;
            cutAt = truncateAt;
            pauseAt = stallAt;
            pauseMs = stallMs;
            tail = extra;
            if (framed) frame = frameBytes();
        }
        // Silence drops the reply, but the command's state changes above still took effect.
        if (!answers || silent) return;
        // Applied in this order: a 6-byte reply with shortBy 1 and truncateAt 0 is chopped to 5,
        // truncated to 2, then given the two default extra bytes, giving 4.
        if (shortened) reply.chop(std::max(0, cutBy));
        if (truncated) reply.truncate(cutAt > 0 ? cutAt : reply.size() / 2);
        if (extended) reply.append(tail);
        QList<Chunk> parts;
        // Raw with endsFrame, so it counts as a frame but enqueueReply's eviction, which only
        // takes Frame chunks, never removes it.
        if (!frame.isEmpty()) parts.append({frame, Chunk::Raw, true, 0});
        // The split point is clamped to 1 to size - 1 so both halves are non-empty; a 6-byte reply
        // with stallAt 0 splits 3 and 3, the second half waiting stallMs.
        if (stalled && reply.size() > 1) {
            const qsizetype at = std::clamp<qsizetype>(pauseAt > 0 ? pauseAt : reply.size() / 2, 1,
                                                       reply.size() - 1);
            parts.append({reply.left(at), Chunk::Reply, false, 0});
            parts.append({reply.mid(at), Chunk::Reply, false, std::max(0, pauseMs)});
        } else {
            parts.append({reply, Chunk::Reply, false, 0});
        }
        enqueueReply(parts);
    }

    // Hold-off, Silence or a paused live flag skip the tick, and the level does not step either.
    // Noise replaces the frame with six random bytes that never include 3, and noisy frames do not
    // count in framesSent.
    void onFrameTick()
    {
        if (nowMs() < holdUntil) return;
        QByteArray frame;
        bool split, noise, trickle;
        int gap, at, period;
        {
            QMutexLocker lock(&mutex);
            if (has(Fault::Silence) || !live) return;
            stepLevel();
            noise = has(Fault::Noise);
            if (noise) {
                frame.resize(6);
                for (char& c : frame) {
                    int b = rng.bounded(255);
                    c = char(b >= 3 ? b + 1 : b);
                }
            } else {
                frame = frameBytes();
            }
            split = has(Fault::SplitFrames);
            trickle = has(Fault::Trickle);
            gap = splitGap;
            at = splitAt;
            period = periodMs;
            // A program that does not read must not make us hoard frames.
            if (queued + frame.size() > queueCap) return;
        }
        // Trickle sends six one-byte chunks spaced period / 6 ms apart, 16 ms at a 100 ms period;
        // a split sends two chunks cut at splitAt with the tail after splitGap ms.
        if (trickle) {
            const int spacing = std::max(1, period / 6);
            queue.push_back({frame.left(1), Chunk::Frame, false, 0});
            for (int j = 1; j < 6; ++j)
                queue.push_back({frame.mid(j, 1), Chunk::FrameTail, j == 5 && !noise, spacing});
        } else if (split) {
            queue.push_back({frame.left(at), Chunk::Frame, false, 0});
            queue.push_back({frame.mid(at), Chunk::FrameTail, !noise, std::max(0, gap)});
        } else {
            queue.push_back({frame, Chunk::Frame, !noise, 0});
        }
        queued += frame.size();
        pump();
    }

    // Appends one record per timer tick under the mutex. Logging stops if its set was removed or
    // is full.
    void onLoggerTick()
    {
        QMutexLocker lock(&mutex);
        if (!st.logging) return;
        const auto it = std::find_if(sets.begin(), sets.end(),
                                     [this](const Set& s) { return s.address == loggingAddress; });
        if (it == sets.end() || it->records.size() >= MaxLoggedRecords) {
            st.logging = false;
            return;
        }
        it->records.append({presentLevelText(), st.runState == RunState::Pause});
    }

    // Frame tails already queued lose their delay, so a split frame completes at once ahead of the
    // reply. When the queue is over its cap, each unstarted frame is dropped along with its tails;
    // partly written frames stay so the host never sees half a frame. The reply parts are then
    // added whatever the cap.
    void enqueueReply(const QList<Chunk>& parts)
    {
        const qint64 now = nowMs();
        for (Chunk& c : queue) {
            if (c.kind == Chunk::FrameTail) {
                c.delay = 0;
                if (c.due >= 0) c.due = now;
            }
        }
        int cap;
        {
            QMutexLocker lock(&mutex);
            cap = queueCap;
        }
        if (queued > cap) {
            for (auto it = queue.begin(); it != queue.end();) {
                if (it->kind == Chunk::Frame && it->offset == 0) {
                    queued -= it->bytes.size();
                    it = queue.erase(it);
                    while (it != queue.end() && it->kind == Chunk::FrameTail) {
                        queued -= it->bytes.size();
                        it = queue.erase(it);
                    }
                } else {
                    ++it;
                }
            }
        }
        for (const Chunk& c : parts) {
            queue.push_back(c);
            queued += c.bytes.size();
        }
        pump();
    }

    // Injected bytes bypass the cap and are never evicted.
    void pushRaw(const QByteArray& bytes)
    {
        queue.push_back({bytes, Chunk::Raw, false, 0});
        queued += bytes.size();
        pump();
    }

    // Works only on the front chunk, so a chunk's delay counts from when it reaches the front.
    // With an adapter, the rest of the chunk goes on the wire at once. Otherwise bytes go to the
    // master, paced or not. EAGAIN hands over to writeNotifier and pacing shortfalls to
    // writeTimer.
    void pump()
    {
        if (master < 0 || !writeTimer) return;
        while (!queue.empty()) {
            Chunk& c = queue.front();
            const qint64 now = nowMs();
            if (c.due < 0) c.due = now + c.delay;
            if (c.due > now) {
                writeTimer->start(int(c.due - now));
                return;
            }
            qsizetype want = c.bytes.size() - c.offset;
            ssize_t n = 0;
            if (adapterOn) {
                // A host that takes nothing fills the line: the queue waits
                // behind it, so its cap drops new frames.
                if (toHost.size() > queueCapNow()) return;
                putOnWire(QByteArrayView(c.bytes).sliced(c.offset));
                n = want;
            } else {
                // Refills the bucket by elapsed ms times 3.84, up to 64. Below one token it waits
                // for about eight: 0.5 tokens waits ceil(7.5 / 3.84) = 2 ms. Otherwise it writes
                // at most the whole tokens.
                if (want > 0 && pacingActive) {
                    tokens =
                        std::min(PacingBurst, tokens + double(now - tokensAt) * PacedBytesPerMs);
                    tokensAt = now;
                    if (tokens < 1) {
                        writeTimer->start(int(std::ceil((8 - tokens) / PacedBytesPerMs)));
                        return;
                    }
                    want = std::min(want, qsizetype(tokens));
                }
                if (want > 0) {
                    n = ::write(master, c.bytes.constData() + c.offset, size_t(want));
                    if (n < 0) {
                        if (errno == EINTR) continue;
                        if (errno == EAGAIN || errno == EWOULDBLOCK) {
                            writeNotifier->setEnabled(true);
                            return;
                        }
                        n = want; // the line is gone; drop rather than loop
                    }
                }
                if (pacingActive) tokens -= double(n);
            }
            c.offset += n;
            queued -= n;
            const bool done = c.offset >= c.bytes.size();
            {
                QMutexLocker lock(&mutex);
                bytesWritten += n;
                if (done && c.endsFrame) ++framesSent;
            }
            // An empty chunk is also popped here, having nothing to write.
            if (done) queue.pop_front();
        }
    }

    // pump runs on the worker without the mutex, so it reads the cap through this.
    int queueCapNow() const
    {
        QMutexLocker lock(&mutex);
        return queueCap;
    }

    // The meter's frame clock: each frame falls due one period (stretched by
    // the drift) after the last fell due, however late the thread ran it.
    void scheduleFrame(bool onConfig)
    {
        qint64 period;
        {
            QMutexLocker lock(&mutex);
            period = std::llround(std::max(1, periodMs) * 1e6 * (1 + driftPercent / 100));
        }
        period = std::max<qint64>(period, 1'000'000);
        const qint64 now = nowNs();
        if (onConfig) {
            if (period == framePeriodNs && frameTimer->isActive()) return;
            nextFrameNs = now + period;
        } else {
            nextFrameNs += period;
            if (nextFrameNs <= now) nextFrameNs = now + period; // missed frames are not made up
        }
        framePeriodNs = period;
        frameTimer->start(msUntil(nextFrameNs, now));
    }

    // Removing the adapter sends everything it held, then everything still in flight, straight to
    // the host in order. Setting it restarts the latency timer only when new or changed. Turning
    // stalls on plans one; turning them off ends any stall and flushes the backlog.
    void applyAdapter(const std::optional<Adapter>& a)
    {
        if (!a) {
            if (!adapterOn) return;
            // Whatever the adapter held goes on now, in order.
            for (const WireByte& w : wire)
                held.append(w.byte);
            toHost += held;
            wire.clear();
            held.clear();
            adapterOn.reset();
            stalled = false;
            latencyTimer->stop();
            packetTimer->stop();
            stallTimer->stop();
            flushHost();
            return;
        }
        const bool was = adapterOn.has_value();
        const Adapter before = adapterOn.value_or(Adapter{});
        adapterOn = a;
        if (!was || before.latencyMs != a->latencyMs)
            latencyTimer->start(std::max(1, a->latencyMs));
        if (a->hostStalls && (!was || !before.hostStalls)) {
            planStall();
        } else if (!a->hostStalls) {
            stallTimer->stop();
            if (std::exchange(stalled, false)) flushHost();
        }
        serviceAdapter();
    }

    // Each byte arrives one WireByteNs after the previous, starting no earlier than now or than
    // the last byte already in flight. On an idle wire six bytes land at now + 260,416 ns and so
    // on up to now + 1,562,496 ns.
    void putOnWire(QByteArrayView bytes)
    {
        qint64 at = std::max(wireFreeNs, nowNs());
        for (const char b : bytes) {
            at += WireByteNs;
            wire.push_back({at, b});
        }
        wireFreeNs = at;
        schedulePacket();
    }

    // Takes in what has crossed the wire; a full packet goes at once.
    void serviceAdapter()
    {
        if (!adapterOn) return;
        const qsizetype packet = std::max(1, adapterOn->packetBytes);
        const qint64 now = nowNs();
        while (!wire.empty() && wire.front().ns <= now) {
            held.append(wire.front().byte);
            wire.pop_front();
            // Each time held reaches packetBytes exactly that many go to the host; any remainder
            // waits for more bytes or the latency timer.
            if (held.size() >= packet) {
                handOver(held.left(packet));
                held.remove(0, packet);
            }
        }
        schedulePacket();
    }

    // Times packetTimer for the arrival of the byte that completes a packet: packetBytes 64 with
    // 60 held needs 4 more, so it fires at wire[3].ns. With too few in flight it stops, and the
    // latency timer covers the rest.
    void schedulePacket()
    {
        if (!adapterOn) return;
        const qsizetype need = std::max<qsizetype>(1, adapterOn->packetBytes - held.size());
        if (qsizetype(wire.size()) >= need)
            packetTimer->start(msUntil(wire[size_t(need - 1)].ns, nowNs()));
        else
            packetTimer->stop();
    }

    // Pulls in bytes that have arrived first, so they go out with this handover.
    void onLatency()
    {
        serviceAdapter();
        if (held.isEmpty()) return;
        handOver(held);
        held.clear();
    }

    void handOver(const QByteArray& bytes)
    {
        toHost += bytes;
        if (!stalled) flushHost();
    }

    // The next stall begins between 60% and 140% of stallEveryMs, at least 10: 3500 gives 2100 to
    // 4900 ms. rng is shared, hence the lock.
    void planStall()
    {
        int every;
        {
            QMutexLocker lock(&mutex);
            every = std::max(10, adapterOn ? adapterOn->stallEveryMs : 3500);
            every = rng.bounded(every * 6 / 10, every * 14 / 10 + 1);
        }
        stallTimer->start(every);
    }

    // Alternates: the first firing starts a stall of 80 to 300 ms, the next ends it, flushes the
    // backlog and plans the next stall.
    void onStall()
    {
        if (!stalled) {
            stalled = true;
            QMutexLocker lock(&mutex);
            stallTimer->start(rng.bounded(StallMinMs, StallMaxMs + 1));
            return;
        }
        stalled = false;
        flushHost();
        planStall();
    }

    // Hands the host what waits for it, in one write when the line takes it.
    void flushHost()
    {
        // Partial writes remove only what was taken; EAGAIN waits for writeNotifier; a zero return
        // or any other error discards the backlog.
        while (!toHost.isEmpty()) {
            const ssize_t n = ::write(master, toHost.constData(), size_t(toHost.size()));
            if (n > 0) {
                toHost.remove(0, n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writeNotifier->setEnabled(true);
                return;
            } else {
                toHost.clear(); // the line is gone
            }
        }
        // pump may have stopped because toHost was over the cap, so it resumes here.
        pump();
    }
};

MeterSim::MeterSim() : d(std::make_unique<Private>()) {}

// Stopping here means a running simulator tears down its thread, descriptors and link before
// Private goes.
MeterSim::~MeterSim()
{
    stop();
}

// Port 0 opens only the pseudo-terminal; 1 to 16 also makes portsDir/COMn point at it. Every
// failure closes what was opened and reports through error when given.
bool MeterSim::start(const QString& portsDir, int port, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (isRunning()) return fail(QStringLiteral("already running"));
    if (port != 0 && (port < 1 || port > 16))
        return fail(QStringLiteral("port %1 is not 1 to 16").arg(port));

    // The master is made nonblocking after grantpt and unlockpt, so the worker never blocks on it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return fail(
            QStringLiteral("posix_openpt: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        const int e = errno;
        ::close(master);
        return fail(
            QStringLiteral("pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(e))));
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave < 0) {
        const int e = errno;
        ::close(master);
        return fail(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(name),
                                                 QString::fromLocal8Bit(std::strerror(e))));
    }
    // Raw mode at 38400 on the slave side, the side a host program opens.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B38400);
    ::cfsetospeed(&t, B38400);
    ::tcsetattr(slave, TCSANOW, &t);
    const QString device = QString::fromLocal8Bit(name);

    QString link;
    if (port != 0) {
        QDir dir(portsDir);
        if (portsDir.isEmpty() || !dir.mkpath(QStringLiteral("."))) {
            ::close(slave);
            ::close(master);
            return fail(QStringLiteral("cannot create the folder %1").arg(portsDir));
        }
        link = dir.absoluteFilePath(QStringLiteral("COM%1").arg(port));
        const QByteArray linkName = QFile::encodeName(link);
        struct stat st
        {
        };
        // lstat examines the link itself; an existing symlink is replaced, anything else there
        // refuses the start.
        if (::lstat(linkName.constData(), &st) == 0) {
            if (!S_ISLNK(st.st_mode) || ::unlink(linkName.constData()) != 0) {
                ::close(slave);
                ::close(master);
                return fail(QStringLiteral("%1 exists and is no link of ours").arg(link));
            }
        }
        if (::symlink(name, linkName.constData()) != 0) {
            const int e = errno;
            ::close(slave);
            ::close(master);
            return fail(
                QStringLiteral("%1: %2").arg(link, QString::fromLocal8Bit(std::strerror(e))));
        }
    }

    d->master = master;
    d->slave = slave;
    // context lives on the worker thread, so every object parented to it by setup runs there.
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("meter-sim"));
    d->context = new QObject;
    d->context->moveToThread(d->thread);
    d->thread->start();
    {
        QMutexLocker lock(&d->mutex);
        d->device = device;
        d->link = link;
        // Set before setup is queued, so setters may post from here; an applyConfig that runs
        // before setup returns early and setup applies the configuration itself.
        d->running = true;
    }
    QMetaObject::invokeMethod(
        d->context, [this] { d->setup(); }, Qt::BlockingQueuedConnection);
    return true;
}

// Clears running first so no more work is posted, tears down on the worker with a blocking call,
// ends the thread, then closes both descriptors.
void MeterSim::stop()
{
    QString link, device;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->running) return;
        d->running = false;
        link = d->link;
        device = d->device;
        d->link.clear();
    }
    QMetaObject::invokeMethod(
        d->context, [this] { d->teardown(); }, Qt::BlockingQueuedConnection);
    d->thread->quit();
    d->thread->wait();
    delete d->context;
    delete d->thread;
    d->context = nullptr;
    d->thread = nullptr;
    ::close(d->master);
    ::close(d->slave);
    d->master = d->slave = -1;
    // The link is removed only while it still points at this device, so a replacement made by
    // someone else stays.
    if (!link.isEmpty() && QFileInfo(link).symLinkTarget() == QFileInfo(device).absoluteFilePath())
        QFile::remove(link);
}

bool MeterSim::isRunning() const
{
    QMutexLocker lock(&d->mutex);
    return d->running;
}

QString MeterSim::devicePath() const
{
    QMutexLocker lock(&d->mutex);
    return d->device;
}

QString MeterSim::linkPath() const
{
    QMutexLocker lock(&d->mutex);
    return d->link;
}

void MeterSim::setPeriod(int msecs)
{
    QMutexLocker lock(&d->mutex);
    // Posted so the frame schedule picks up the new period at once.
    d->periodMs = std::max(1, msecs);
    d->poke();
}

int MeterSim::period() const
{
    QMutexLocker lock(&d->mutex);
    return d->periodMs;
}

void MeterSim::setHoldOff(int msecs)
{
    QMutexLocker lock(&d->mutex);
    // Not posted; take reads it on the next command byte.
    d->holdOffMs = std::max(0, msecs);
}

int MeterSim::holdOff() const
{
    QMutexLocker lock(&d->mutex);
    return d->holdOffMs;
}

void MeterSim::setPacing(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->pacing = on;
    d->poke();
}

bool MeterSim::pacing() const
{
    QMutexLocker lock(&d->mutex);
    return d->pacing;
}

void MeterSim::setQueueCap(int bytes)
{
    QMutexLocker lock(&d->mutex);
    // At least one six-byte frame always fits.
    d->queueCap = std::max(6, bytes);
}

void MeterSim::setPartialTimeout(int msecs)
{
    QMutexLocker lock(&d->mutex);
    d->partialTimeoutMs = std::max(0, msecs);
}

void MeterSim::setLiveFrames(bool on)
{
    QMutexLocker lock(&d->mutex);
    // Read on each frame tick, so no post is needed.
    d->live = on;
}

bool MeterSim::liveFrames() const
{
    QMutexLocker lock(&d->mutex);
    return d->live;
}

void MeterSim::setAdapter(const std::optional<Adapter>& adapter)
{
    QMutexLocker lock(&d->mutex);
    d->adapter = adapter;
    d->poke();
}

std::optional<MeterSim::Adapter> MeterSim::adapter() const
{
    QMutexLocker lock(&d->mutex);
    return d->adapter;
}

void MeterSim::setDrift(double percent)
{
    QMutexLocker lock(&d->mutex);
    // Limited to ±50%, so the period stays between half and one and a half times periodMs.
    d->driftPercent = std::clamp(percent, -50.0, 50.0);
    d->poke();
}

double MeterSim::drift() const
{
    QMutexLocker lock(&d->mutex);
    return d->driftPercent;
}

void MeterSim::setLevel(std::optional<int> tenths)
{
    QMutexLocker lock(&d->mutex);
    // Clamped to the 15 bits the level word carries and applied at once; nullopt resumes the
    // random walk from the current level.
    d->fixedLevel = tenths ? std::optional<int>(std::clamp(*tenths, 0, 0x7FFF)) : std::nullopt;
    if (d->fixedLevel) d->st.level = *d->fixedLevel;
}

void MeterSim::setRawRangeByte(std::optional<quint8> byte)
{
    QMutexLocker lock(&d->mutex);
    d->rawRange = byte;
}

void MeterSim::setRawModeByte(std::optional<quint8> byte)
{
    QMutexLocker lock(&d->mutex);
    d->rawMode = byte;
}

void MeterSim::setRawLevelWord(std::optional<quint16> word)
{
    QMutexLocker lock(&d->mutex);
    d->rawLevel = word;
}

QByteArray MeterSim::currentFrame() const
{
    QMutexLocker lock(&d->mutex);
    return d->frameBytes();
}

qint64 MeterSim::framesSent() const
{
    QMutexLocker lock(&d->mutex);
    return d->framesSent;
}

qint64 MeterSim::bytesWritten() const
{
    QMutexLocker lock(&d->mutex);
    return d->bytesWritten;
}

MeterSim::State MeterSim::state() const
{
    QMutexLocker lock(&d->mutex);
    return d->st;
}

void MeterSim::setRangeCode(int code)
{
    QMutexLocker lock(&d->mutex);
    d->st.rangeCode = std::clamp(code, 0, 5);
}

void MeterSim::setFrequencyWeighting(int code)
{
    QMutexLocker lock(&d->mutex);
    d->st.frequencyWeighting = code & 3;
}

void MeterSim::setTimeWeighting(int code)
{
    QMutexLocker lock(&d->mutex);
    d->st.timeWeighting = code & 3;
}

void MeterSim::setRunState(RunState run)
{
    QMutexLocker lock(&d->mutex);
    d->st.runState = run;
}

void MeterSim::setSamplingTime(quint16 seconds)
{
    QMutexLocker lock(&d->mutex);
    d->st.samplingTime = seconds;
}

void MeterSim::setClock(const QDateTime& dateTime)
{
    QMutexLocker lock(&d->mutex);
    d->clockBase = dateTime;
    d->clockRun.restart();
}

QDateTime MeterSim::clock() const
{
    QMutexLocker lock(&d->mutex);
    return d->clockNow();
}

void MeterSim::setSets(const QList<Set>& sets)
{
    QMutexLocker lock(&d->mutex);
    // Keeps at most MaxSets and stops logging, and the post lets applyConfig stop the logger
    // timer.
    d->sets = sets.first(std::min<qsizetype>(sets.size(), MaxSets));
    d->st.logging = false;
    d->poke();
}

QList<MeterSim::Set> MeterSim::sets() const
{
    QMutexLocker lock(&d->mutex);
    return d->sets;
}

void MeterSim::setFault(Fault fault, bool on)
{
    QMutexLocker lock(&d->mutex);
    if (on)
        d->faults |= 1u << int(fault);
    else
        d->faults &= ~(1u << int(fault));
}

bool MeterSim::fault(Fault fault) const
{
    QMutexLocker lock(&d->mutex);
    return d->has(fault);
}

void MeterSim::clearFaults()
{
    QMutexLocker lock(&d->mutex);
    d->faults = 0;
}

void MeterSim::setShortBy(int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->shortBy = std::max(0, bytes);
}

void MeterSim::setTruncateAt(int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->truncateAt = std::max(0, bytes);
}

void MeterSim::setStall(int atByte, int msecs)
{
    QMutexLocker lock(&d->mutex);
    d->stallAt = std::max(0, atByte);
    d->stallMs = std::max(0, msecs);
}

void MeterSim::setSplitGap(int msecs)
{
    QMutexLocker lock(&d->mutex);
    d->splitGap = std::max(0, msecs);
}

void MeterSim::setSplitAt(int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->splitAt = std::clamp(bytes, 1, 5);
}

void MeterSim::setExtraBytes(const QByteArray& bytes)
{
    QMutexLocker lock(&d->mutex);
    d->extra = bytes;
}

void MeterSim::setReplyFaultFilter(const QByteArray& commands)
{
    QMutexLocker lock(&d->mutex);
    d->faultFilter = commands;
}

void MeterSim::setHandshakeReply(const QByteArray& reply, int times)
{
    QMutexLocker lock(&d->mutex);
    d->handshake = reply;
    // See handshakeTimes for the meaning of positive, negative and zero.
    d->handshakeTimes = times;
}

void MeterSim::clearHandshakeReply()
{
    QMutexLocker lock(&d->mutex);
    d->handshake.clear();
    d->handshakeTimes = 0;
}

void MeterSim::inject(const QByteArray& bytes)
{
    QMutexLocker lock(&d->mutex);
    // Dropped when the simulator is not running.
    d->post([this, bytes] { d->pushRaw(bytes); });
}

QByteArray MeterSim::received() const
{
    QMutexLocker lock(&d->mutex);
    return d->log;
}

QList<MeterSim::Command> MeterSim::commands() const
{
    QMutexLocker lock(&d->mutex);
    return d->commands;
}

void MeterSim::clearLog()
{
    QMutexLocker lock(&d->mutex);
    d->log.clear();
    d->commands.clear();
}

bool MeterSim::waitForCommands(int count, int msecs) const
{
    QMutexLocker lock(&d->mutex);
    // Waits on logChanged until enough commands have arrived or the deadline passes, rechecking
    // the count after a timeout.
    const QDeadlineTimer deadline(msecs);
    while (d->commands.size() < count) {
        if (!d->logChanged.wait(&d->mutex, deadline)) return d->commands.size() >= count;
    }
    return true;
}

bool MeterSim::waitForReceived(qsizetype bytes, int msecs) const
{
    QMutexLocker lock(&d->mutex);
    const QDeadlineTimer deadline(msecs);
    while (d->log.size() < bytes) {
        if (!d->logChanged.wait(&d->mutex, deadline)) return d->log.size() >= bytes;
    }
    return true;
}

// Total command length including the letter; 0 means the byte cannot start a command, and take
// skips it.
int MeterSim::commandLength(char first)
{
    switch (first) {
    case 'A':
    case 'G':
    case 'D':
    case 'E':
    case 'F':
    case 'J':
    case 'I':
    case 'N':
    case 'H':
        return 1;
    case 'C':
    case 'O':
    case 'P':
        return 3;
    case 'K':
        return 4;
    case 'B':
        return 7;
    default:
        return 0;
    }
}

// Packs years since 1980 (0 to 127) in bits 25 to 31, month in 21 to 24, day in 16 to 20, hour in
// 11 to 15, minute in 5 to 10 and seconds / 2 in 0 to 4; 09:30:10 gives 9 << 11 | 30 << 5 | 5 in
// the low half. An invalid time gives 0.
quint32 MeterSim::packDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) return 0;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const quint32 year = quint32(std::clamp(date.year() - 1980, 0, 127));
    return year << 25 | quint32(date.month()) << 21 | quint32(date.day()) << 16 |
           quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
}

// BCD, second first and two-digit year last, the order setClockFromBcd reads back.
QByteArray MeterSim::clockBytes(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    QByteArray b(6, '\0');
    b[0] = char(toBcd(time.second()));
    b[1] = char(toBcd(time.minute()));
    b[2] = char(toBcd(time.hour()));
    b[3] = char(toBcd(date.day()));
    b[4] = char(toBcd(date.month()));
    b[5] = char(toBcd(date.year() % 100));
    return b;
}

QByteArray MeterSim::levelText(int tenths)
{
    return tenthsText(tenths, 5);
}

// Layout: byte 0 zero, bytes 1 to 4 total, 5 to 8 free, 9 count, then 10 bytes per set from byte
// 11: address little-endian, size in four little-endian bytes, then the packed date half and the
// time half, each little-endian. Three sets give 42 bytes with entries at 11, 21 and 31 and a
// closing zero byte.
QByteArray MeterSim::directory(const QList<Set>& sets)
{
    const int n = int(std::min<qsizetype>(sets.size(), MaxSets));
    QByteArray r(10 * n + 12, '\0');
    quint32 used = 0;
    for (int k = 0; k < n; ++k)
        used += blocksOf(sets[k]);
    put32(r, 1, MemoryKb);
    put32(r, 5, MemoryKb > ReservedBlocks + used ? MemoryKb - ReservedBlocks - used : 0);
    r[9] = char(n);
    for (int k = 0; k < n; ++k) {
        const Set& s = sets[k];
        const int e = 11 + 10 * k;
        const quint32 packed = packDateTime(s.start);
        r[e] = char(s.address & 0xFF);
        r[e + 1] = char(s.address >> 8);
        put32(r, e + 2, s.size());
        r[e + 6] = char((packed >> 16) & 0xFF);
        r[e + 7] = char(packed >> 24);
        r[e + 8] = char(packed & 0xFF);
        r[e + 9] = char((packed >> 8) & 0xFF);
    }
    return r;
}

// A 359-byte space-filled header plus 38 bytes per record, 1-based positions. Levels that parse
// feed the maximum, Leq, SEL and exceedance levels, which all stay 0.0 when none parse.
QByteArray MeterSim::dump(const Set& set)
{
    const qsizetype r = set.records.size();
    QByteArray d(359 + 38 * r, ' ');
    const int interval = std::clamp(set.interval, 0, 9);
    putField(d, 20, QByteArray::number(interval), 1);
    putField(d, 40, QByteArray(1, set.frequencyWeighting), 1);
    putField(d, 57, set.timeWeighting, 4);
    putField(d, 77, set.range, 6);
    putField(d, 116, timeText(set.start), 19);

    QList<int> levels;
    int maxLevel = 0;
    qsizetype maxAt = 0;
    double energy = 0;
    for (qsizetype k = 0; k < r; ++k) {
        const std::optional<int> l = parseTenths(set.records[k].level);
        if (!l) continue;
        if (levels.isEmpty() || *l > maxLevel) {
            maxLevel = *l;
            maxAt = k;
        }
        levels.append(*l);
        // Tenths over 100 is a tenth of dB: 60.0 and 70.0 dB add 1e6 and 1e7, a mean of 5.5e6, so
        // Leq is 67.4 dB, stored as 674.
        energy += std::pow(10.0, *l / 100.0);
    }
    int leq = 0, sel = 0;
    if (!levels.isEmpty()) {
        const double leqDb = 10 * std::log10(energy / double(levels.size()));
        // Duration counts every record, parsed or not, times the interval: 10 records at 2 s add
        // 10 log10(20) = 13.0 dB to Leq for SEL.
        const double span = double(r) * interval;
        leq = int(std::lround(leqDb * 10));
        sel = int(std::lround((leqDb + (span > 0 ? 10 * std::log10(span) : 0)) * 10));
    }
    std::sort(levels.begin(), levels.end(), std::greater<int>());
    const auto exceeded = [&levels](int percent) {
        if (levels.isEmpty()) return 0;
        // Levels sorted high to low; with 20 levels the 10% figure is index 2, the third highest,
        // and the index never passes the last entry.
        return levels[std::min<qsizetype>(levels.size() - 1, levels.size() * percent / 100)];
    };
    putField(d, 145, tenthsText(maxLevel, 6), 6);
    // Time of the first record that reached the maximum.
    putField(d, 155, timeText(set.start.addSecs(qint64(maxAt) * interval)), 19);
    putField(d, 201, tenthsText(leq, 6), 6);
    putField(d, 217, tenthsText(sel, 6), 6);
    const int percents[] = {5, 10, 50, 90, 95};
    for (int i = 0; i < 5; ++i)
        putField(d, 233 + 16 * i, tenthsText(exceeded(percents[i]), 6), 6);

    for (qsizetype k = 0; k < r; ++k) {
        const Record& rec = set.records[k];
        // Record k starts at 1-based position 360 + 38k; the pause mark, time and level fields all
        // end inside its 38 bytes.
        const int base = int(359 + 38 * k) + 1;
        if (rec.paused) putField(d, base + 4, "[pause]", 7);
        putField(d, base + 12, timeText(set.start.addSecs(qint64(k) * interval)), 19);
        putField(d, base + 32, rec.level, 5);
    }
    // Patches go on last at 1-based positions, overriding any field, records included; bytes that
    // fall outside the reply are ignored.
    for (auto it = set.headerPatches.cbegin(); it != set.headerPatches.cend(); ++it) {
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            const qsizetype at = it.key() - 1 + i;
            if (at >= 0 && at < d.size()) d[at] = it.value()[i];
        }
    }
    return d;
}

// Deterministic for a seed: the level walks ±1.5 dB per record, reflected at 50 and 90 dB. Records
// 3 and 4 of every ten are paused, and records where k % 17 is 7 show the under text, or else
// where k % 23 is 11 the over text.
MeterSim::Set MeterSim::makeSet(quint16 address, const QDateTime& start, int interval, int records,
                                quint32 seed)
{
    Set s;
    s.address = address;
    s.start = start;
    s.interval = interval;
    s.range = "40-100";
    QRandomGenerator g(seed);
    int level = 650;
    for (int k = 0; k < records; ++k) {
        level += g.bounded(-15, 16);
        if (level < 500) level = 1000 - level;
        if (level > 900) level = 1800 - level;
        Record rec;
        rec.paused = k % 10 == 3 || k % 10 == 4;
        rec.level = k % 17 == 7 ? UnderText : k % 23 == 11 ? OverText : levelText(level);
        s.records.append(rec);
    }
    return s;
}

// Three sets at consecutive addresses with different intervals, weightings and ranges; the second
// has no records.
QList<MeterSim::Set> MeterSim::defaultSets()
{
    Set a = makeSet(0x0100, QDateTime(QDate(2024, 5, 14), QTime(9, 30, 0)), 1, 12, 1);
    Set b = makeSet(0x0101, QDateTime(QDate(2024, 5, 14), QTime(11, 0, 0)), 5, 0, 2);
    b.frequencyWeighting = 'C';
    b.timeWeighting = "SLOW";
    b.range = "60-120";
    Set c = makeSet(0x0102, QDateTime(QDate(2024, 5, 15), QTime(8, 15, 0)), 2, 600, 3);
    c.timeWeighting = "IMP ";
    c.range = "30-90 ";
    return {a, b, c};
}

std::optional<MeterSim::Fault> MeterSim::faultFromName(const QString& name)
{
    static const QMap<QString, Fault> names = {
        {QStringLiteral("silence"), Fault::Silence},
        {QStringLiteral("noise"), Fault::Noise},
        {QStringLiteral("split"), Fault::SplitFrames},
        {QStringLiteral("trickle"), Fault::Trickle},
        {QStringLiteral("short"), Fault::ShortReplies},
        {QStringLiteral("truncate"), Fault::TruncatedReplies},
        {QStringLiteral("stall"), Fault::StalledReplies},
        {QStringLiteral("extra"), Fault::ExtraBytes},
        {QStringLiteral("frame"), Fault::FrameBeforeReply},
    };
    // Lookup ignores case; unknown names give nullopt.
    const auto it = names.constFind(name.toLower());
    return it == names.cend() ? std::nullopt : std::optional<Fault>(*it);
}
