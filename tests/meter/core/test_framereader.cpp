// Finding live frames in the line's bytes as the program gets them: a meter
// writes each frame's six bytes back to back, an adapter hands on what it
// holds when its latency timer runs out (cutting frames or bunching them), a
// busy host stamps pieces late or takes nothing for a while; live ticks read
// the frames that end while they poll.

#include "meter/core/framereader.h"
#include "testutil.h"

#include <QRandomGenerator>
#include <QTest>

using Meter::FrameReader;

namespace {

QByteArray frame(quint8 range, quint8 mode, quint16 level)
{
    const char b[6] = {'\x02',           char(range),        char(mode),
                       char(level >> 8), char(level & 0xFF), '\x03'};
    return QByteArray(b, 6);
}

constexpr qint64 Ms = 1'000'000;
constexpr qint64 WireByteNs = 1'000'000'000 / 3840; // 38400 baud

const QByteArray Twin = frame(0x00, 0x04, 0x0302); // 77.0: 02 00 04 03 02 03
const QByteArray Pair = frame(0x03, 0x02, 0x028D); // 65.3: 02 03 02 02 8D 03
const QList<QByteArray> Changing{Twin, frame(0x03, 0x02, 0x0203), frame(0x02, 0x03, 0x0303), Pair,
                                 frame(0x02, 0x02, 0x0302)};

struct Piece
{
    qint64 ns;
    QByteArray bytes;
    QByteArray ends; // the newest frame whose last byte is in it
};
using Line = QList<Piece>;

struct Sender
{
    int periodMs = 100;
    QList<QByteArray> frames{Twin}; // one a second, in turn
    int split = 6;                  // bytes in a frame's first write; 6: one write
    QList<int> tailsMs{0};          // ... and the rest this much later, frame by frame in turn
    int tailSpreadMs = 0;           // give or take up to this
    int byteMs = 0;                 // between the bytes of a write; 0: back to back
};

struct Taker
{
    int latencyMs = 16;  // the adapter's timer; 0: no adapter
    int lateMs = 0;      // the host stamps pieces up to this late
    bool stalls = false; // and takes nothing for 80 to 300 ms every 2 to 5 s
};

// The line as the program takes it in, for untilMs from the port's opening.
// The meter's clock is 0.7 % slow and its first frame comes at any time.
Line takenIn(const Sender& m, const Taker& h, qint64 untilMs, quint32 seed)
{
    QRandomGenerator rng(seed);
    // Every byte as it leaves the wire, and the frame it ends.
    QList<std::pair<qint64, char>> bytes;
    QList<QByteArray> ends;
    qint64 wireFree = 0;
    const qint64 periodNs = qint64(m.periodMs * Ms * 1.007);
    const qint64 first = rng.bounded(periodNs);
    for (int k = 0; first + k * periodNs < untilMs * Ms; ++k) {
        const QByteArray& f = m.frames[int(k * periodNs / 1'000'000'000) % m.frames.size()];
        const qint64 tail = m.tailsMs[k % m.tailsMs.size()] * Ms +
                            (m.tailSpreadMs ? rng.bounded(2 * m.tailSpreadMs * Ms) : 0) -
                            m.tailSpreadMs * Ms;
        for (int j = 0; j < 6; ++j) {
            const qint64 written =
                first + k * periodNs + (j >= m.split ? tail : 0) + j * m.byteMs * Ms;
            wireFree = std::max(wireFree, written) + WireByteNs;
            bytes.append({wireFree, f[j]});
            ends.append(j == 5 ? f : QByteArray());
        }
    }
    // What the adapter hands on, and when (frames never fill its 62-byte
    // packet between two runs of its timer).
    Line handed;
    const qint64 latency = h.latencyMs * Ms;
    qint64 flush = latency ? rng.bounded(latency) : 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const qint64 at = bytes[i].first;
        if (!latency) {
            // Straight onto the line: each write comes as one piece.
            if (handed.isEmpty() || at - handed.last().ns > WireByteNs)
                handed.append(Piece{at, {}, {}});
            else
                handed.last().ns = at;
        } else {
            while (flush < at)
                flush += latency;
            if (handed.isEmpty() || handed.last().ns != flush) handed.append(Piece{flush, {}, {}});
        }
        handed.last().bytes += bytes[i].second;
        if (!ends[i].isEmpty()) handed.last().ends = ends[i];
    }
    // What the host makes of it: stalls, then late stamps; a piece that comes
    // before the last one was stamped joins it.
    Line out;
    qint64 stallFrom = h.stalls ? 0 : untilMs * Ms, stallTo = 0;
    for (Piece p : handed) {
        while (h.stalls && p.ns >= stallTo) {
            stallFrom = stallTo + rng.bounded(2000, 5001) * Ms;
            stallTo = stallFrom + rng.bounded(80, 301) * Ms;
        }
        if (p.ns >= stallFrom) p.ns = stallTo;
        if (!out.isEmpty() && p.ns <= out.last().ns) {
            out.last().bytes += p.bytes;
            if (!p.ends.isEmpty()) out.last().ends = p.ends;
            continue;
        }
        out.append({p.ns + (h.lateMs ? rng.bounded(h.lateMs * Ms) : 0), p.bytes, p.ends});
    }
    return out;
}

struct Result
{
    int readings = 0, wrong = 0;
    int lost = 0;          // after the first reading
    qint64 alignedMs = -1; // where frames start first known, from the port's opening
    qint64 firstMs = -1;   // the first reading
    qint64 longestMs = 0;  // between readings
};

// The live course: a tick every 200 ms polls every 10 ms until a frame ends,
// for a second at most; after a second without one the line is listened to
// every 20 ms until frames can be read, then ticks go on. A reading must be
// the newest frame whose last byte had come.
Result readLive(const Line& line)
{
    FrameReader reader;
    Result r;
    qsizetype next = 0;
    QByteArray newest;
    const auto take = [&](qint64 nowMs) {
        for (; next < line.size() && line[next].ns <= nowMs * Ms; ++next) {
            reader.feed(line[next].bytes, line[next].ns);
            if (!line[next].ends.isEmpty()) newest = line[next].ends;
            if (r.alignedMs < 0 && reader.aligned()) r.alignedMs = line[next].ns / Ms;
        }
    };
    const qint64 untilMs = line.last().ns / Ms;
    qint64 last = -1;
    for (qint64 tick = 200; tick + 1000 < untilMs; tick += 200) {
        take(tick);
        reader.startReading();
        qint64 now = tick;
        while (!reader.latest() && now < tick + 1000)
            take(now += 10);
        if (const auto f = reader.latest()) {
            ++r.readings;
            if (*f != newest) ++r.wrong;
            if (r.firstMs < 0) r.firstMs = now;
            if (last >= 0) r.longestMs = std::max(r.longestMs, now - last);
            last = now;
            tick = std::max(tick, now - now % 200);
            continue;
        }
        r.lost += r.firstMs >= 0;
        reader.startReading();
        while (!reader.latest() && now < untilMs)
            take(now += 20);
        tick = now - now % 200;
    }
    return r;
}

} // namespace

class TestFrameReader : public QObject
{
    Q_OBJECT
private slots:
    void bytesAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("reading"); // empty: none
        const QByteArray f = frame(0x01, 0x04, 0x028D);
        QTest::newRow("stray byte, then a frame") << QByteArray("\x41") + f << f;
        QTest::newRow("a frame, then a stray 02") << f + QByteArray("\x02") << f;
        QTest::newRow("half a frame") << f.left(3) << QByteArray();
        // Tails and heads look like frames too, and nothing tells them apart.
        QTest::newRow("frames that pair into frames") << Twin + Twin + Twin << QByteArray();
        QTest::newRow("noise") << QByteArray::fromHex("0255aa0302550302aa55") << QByteArray();
        QTest::newRow("the handshake's answer")
            << QByteArray::fromHex("02ffffffff03") << QByteArray();
        // What the bytes prove is read, whatever it holds: 0.4 dB in 80-140.
        const QByteArray low = frame(0x00, 0x04, 0x0004);
        QTest::newRow("a level no meter sends, proven") << low + low << low;
    }
    void bytesAlone()
    {
        // One piece, no pause to go by: the bytes alone decide.
        FrameReader reader;
        reader.startReading();
        reader.feed(fetch<QByteArray>("bytes"), 0);
        QCOMPARE(reader.latest().value_or(QByteArray()), fetch<QByteArray>("reading"));
    }

    void throughAnAdapter_data()
    {
        QTest::addColumn<Sender>("meter");
        QTest::addColumn<Taker>("host");
        const QList<std::pair<const char*, QList<QByteArray>>> kinds{
            {"77.0", {Twin}}, {"65.3", {Pair}}, {"changing", Changing}};
        const QList<std::pair<const char*, Taker>> hosts{
            {"idle", {0, 1, false}}, {"busy", {0, 30, false}}, {"stalls", {0, 30, true}}};
        for (int latency : {2, 16, 40})
            for (int period : {20, 100, 500})
                for (const auto& [kind, frames] : kinds)
                    for (auto [name, host] : hosts) {
                        host.latencyMs = latency;
                        QTest::addRow("%d ms adapter, %d ms, %s, %s", latency, period, kind, name)
                            << Sender{period, frames} << host;
                    }
    }
    void throughAnAdapter()
    {
        // Every reading a frame sent; where frames start known within a
        // second, at 500 ms by the fourth frame; at 20 and 100 ms the first
        // reading within a second; fresh ones from then on, and the meter
        // never lost.
        const Sender m = fetch<Sender>("meter");
        Result worst;
        for (quint32 seed = 1; seed <= 3; ++seed) {
            const Result r = readLive(takenIn(m, fetch<Taker>("host"), 20000, seed));
            const QString what =
                QStringLiteral("seed %1: %2 of %3 readings wrong, aligned after %4 ms, first after "
                               "%5 ms, %6 ms the longest without, lost %7 times")
                    .arg(seed)
                    .arg(r.wrong)
                    .arg(r.readings)
                    .arg(r.alignedMs)
                    .arg(r.firstMs)
                    .arg(r.longestMs)
                    .arg(r.lost);
            QVERIFY2(r.wrong == 0, qPrintable(what));
            QVERIFY2(r.alignedMs >= 0 && r.alignedMs <= std::max(1000, 4 * m.periodMs + 100),
                     qPrintable(what));
            QVERIFY2(m.periodMs > 100 || r.firstMs <= 1000, qPrintable(what));
            QVERIFY2(r.longestMs <= 1000 + m.periodMs && r.lost == 0, qPrintable(what));
            worst.alignedMs = std::max(worst.alignedMs, r.alignedMs);
            worst.firstMs = std::max(worst.firstMs, r.firstMs);
            worst.longestMs = std::max(worst.longestMs, r.longestMs);
        }
        qInfo("aligned after %lld ms, first reading after %lld ms, %lld ms the longest without",
              worst.alignedMs, worst.firstMs, worst.longestMs);
    }

    void nothingMadeUp_data()
    {
        QTest::addColumn<Sender>("meter");
        QTest::addColumn<Taker>("host");
        QTest::addColumn<bool>("readable"); // readings may come
        for (int latency : {0, 2, 16, 40})
            for (int late : {1, 30}) {
                const Taker host{latency, late, late > 1};
                const QString on =
                    QStringLiteral("%1 ms adapter, late %2 ms").arg(latency).arg(late);
                // A frame's two writes 10 ms apart, and 10 ms to the next.
                QTest::addRow("pauses alike, %s", qPrintable(on))
                    << Sender{20, {Twin}, 4, {10}} << host << true;
                // The tail after the next frame's head would have come. Read
                // from the tail, the frames hold what no meter sends: 0.4 or
                // 409.6 dB in 50-110 with no flag, or range byte 08.
                for (const auto& [name, f, split] :
                     {std::tuple{"77.0", Twin, 4}, std::tuple{"65.3", Pair, 4},
                      std::tuple{"409.6 dB from the tail", frame(0x10, 0x04, 0x0302), 4},
                      std::tuple{"range 08 from the tail", frame(0x03, 0x02, 0x088D), 2}})
                    QTest::addRow("tail later than the next head, %s, %s", name, qPrintable(on))
                        << Sender{100, {f}, split, {60}} << host << true;
                // Tails 40 to 50 ms after heads, at 100 ms.
                for (int split : {2, 4})
                    QTest::addRow("tail after %d bytes 40 to 50 ms later, %s", split,
                                  qPrintable(on))
                        << Sender{100, {Pair}, split, {45}, 5} << host << true;
                if (late > 1) continue;
                // The tail with the next head in two frames of four, and a
                // whole frame in the fourth: the third byte's pause is
                // clearly the longest in two groups of four but clearly the
                // shorter in one. Or in one frame of eight only; or in the
                // first two frames, then never.
                QTest::addRow("tails with the next heads, and a whole frame, %s", qPrintable(on))
                    << Sender{100, {Pair}, 2, {50, 0, 99, 99}} << host << true;
                QTest::addRow("a tail with the next head in one frame of eight, %s", qPrintable(on))
                    << Sender{100, {Pair}, 2, {50, 50, 50, 50, 50, 50, 50, 99}} << host << true;
                QList<int> firstTwo(16, 0);
                firstTwo[0] = firstTwo[1] = 99;
                QTest::addRow("the first two tails with the next heads, %s", qPrintable(on))
                    << Sender{100, {Pair}, 2, firstTwo} << host << true;
                // At 500 ms, the first two tails 400 ms after their heads,
                // the rest 100 ms.
                QList<int> firstTwoLate(16, 100);
                firstTwoLate[0] = firstTwoLate[1] = 400;
                QTest::addRow("the first two tails late, at 500 ms, %s", qPrintable(on))
                    << Sender{500, {Pair}, 2, firstTwoLate} << host << true;
                if (latency > 0) continue;
                // Every byte 10 ms after the last: nothing tells; nor where
                // the last byte comes with the next frame's first, each frame
                // right after the last, or the third byte 15 ms later than
                // the rest. (Through an adapter,
                // or a host that took three bytes at a time, it would be the
                // line of a meter that writes its frames in two parts.)
                for (const auto& [name, f] : {std::pair{"77.0", Twin}, std::pair{"65.3", Pair}})
                    QTest::addRow("byte by byte, %s", name)
                        << Sender{60, {f}, 6, {0}, 0, 10} << host << false;
                QTest::addRow("byte by byte, the last with the next first")
                    << Sender{60, {Pair}, 5, {9}, 0, 10} << host << false;
                QTest::addRow("byte by byte, each frame right after the last")
                    << Sender{51, {Pair}, 6, {0}, 0, 10} << host << false;
                QTest::addRow("byte by byte, the third 15 ms later")
                    << Sender{75, {Pair}, 2, {15}, 0, 10} << host << false;
            }
    }
    void nothingMadeUp()
    {
        // Lines whose pauses cannot tell, or tell wrongly: no reading that
        // was not sent, whatever else comes.
        const Sender m = fetch<Sender>("meter");
        for (quint32 seed = 1; seed <= 12; ++seed) {
            const Result r = readLive(takenIn(m, fetch<Taker>("host"), 20000, seed));
            QVERIFY2(r.wrong == 0 && (fetch<bool>("readable") || r.readings == 0),
                     qPrintable(QStringLiteral("seed %1: %2 of %3 readings wrong")
                                    .arg(seed)
                                    .arg(r.wrong)
                                    .arg(r.readings)));
        }
    }

    void whatTheRhythmGave_data()
    {
        QTest::addColumn<QByteArray>("sent"); // whole, every 100 ms, at first
        QTest::addColumn<Line>("then");       // pieces, each this many ms after the last
        QTest::addColumn<bool>("kept");
        // In turn, one frame alone, one whose last four bytes come 60 ms
        // after its first two, and one bunched with those: the pauses speak
        // as often for the third byte as for the first.
        Line tie;
        for (int k = 0; k < 30; ++k)
            tie << Piece{60, Pair + Pair.left(2), {}} << Piece{60, Pair.mid(2) + Pair, {}};
        QTest::newRow("a tie") << Pair << tie << false;
        // The same frames with range byte 08, which no meter sends.
        QTest::newRow("frames no meter sends")
            << Twin << Line(30, Piece{100, frame(0x08, 0x04, 0x0302), {}}) << false;
        // The last two bytes of each frame 60 ms after the first four: the
        // pauses speak for the fifth byte, which starts no frame.
        Line late;
        for (int k = 0; k < 60; ++k)
            late << Piece{40, Pair.left(4), {}} << Piece{60, Pair.mid(4), {}};
        QTest::newRow("tails later than the heads") << Pair << late << true;
    }
    void whatTheRhythmGave()
    {
        // Frames whose start only the rhythm names, then the line as the
        // row says.
        FrameReader reader;
        qint64 ns = 0;
        for (int k = 0; k < 10; ++k)
            reader.feed(fetch<QByteArray>("sent"), ns += 100 * Ms);
        QVERIFY(reader.aligned());
        for (const Piece& p : fetch<Line>("then"))
            reader.feed(p.bytes, ns += p.ns * Ms);
        QCOMPARE(reader.aligned(), fetch<bool>("kept"));
    }

    void lostAndFoundAgain()
    {
        const QByteArray sure = frame(0x01, 0x04, 0x028D);
        FrameReader reader;
        // Found on a frame that cannot be a tail and a head, then kept on
        // frames that could.
        reader.feed(sure.mid(2), 0);
        reader.feed(sure + Twin.left(4), 1 * Ms);
        QCOMPARE(reader.latest().value_or(QByteArray()), sure);
        reader.startReading();
        reader.feed(Twin.mid(4) + Twin.left(4), 30 * Ms);
        QCOMPARE(reader.latest().value_or(QByteArray()), Twin);
        // Kept, and read, long after: even a frame no meter sends.
        const QByteArray odd = frame(0x08, 0x04, 0x0302);
        reader.feed(Twin.mid(4) + Twin.repeated(30) + odd, 40 * Ms);
        QCOMPARE(reader.latest().value_or(QByteArray()), odd);
        // Bytes taken by someone else: the twins alone cannot tell again,
        // until the line's rhythm does.
        reader.lose();
        reader.startReading();
        reader.feed(Twin.mid(4) + Twin.left(4), 200 * Ms);
        reader.feed(Twin.mid(4) + Twin.left(4), 240 * Ms);
        QVERIFY(!reader.latest());
        QVERIFY(!reader.aligned());
        for (int k = 0; k < 4; ++k)
            reader.feed(Twin, (300 + 100 * k) * Ms);
        QCOMPARE(reader.latest().value_or(QByteArray()), Twin);
        QVERIFY(reader.aligned());
        // After a long silence the old alignment is not trusted.
        const qint64 later = 600 * Ms + Meter::FrameStaleNs + Ms;
        reader.startReading();
        reader.feed(Twin, later);
        QVERIFY(!reader.aligned());
        QVERIFY(!reader.latest());
        for (int k = 1; k <= 4; ++k)
            reader.feed(Twin, later + 100 * k * Ms);
        QCOMPARE(reader.latest().value_or(QByteArray()), Twin);
        // A frame that breaks the alignment: found again from what follows.
        reader.feed(QByteArray::fromHex("0255aa55aa55"), later + 500 * Ms);
        QVERIFY(!reader.aligned());
        reader.startReading();
        reader.feed(sure, later + 600 * Ms);
        QCOMPARE(reader.latest().value_or(QByteArray()), sure);
    }
};

QTEST_GUILESS_MAIN(TestFrameReader)
#include "test_framereader.moc"
