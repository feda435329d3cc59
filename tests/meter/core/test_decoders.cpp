/*
 * Tests the meter protocol's pure decoders and the frame finder, one data-driven slot per
 * function. Each `_data` slot builds a table whose rows feed the matching test slot, and the test
 * reads columns by name through `QFETCH` or `fetch<T>`. Decoders write into the shared
 * `Meter::State` member `m`, which `init` resets before every row, so a row sees only what it
 * decodes itself.
 */
#include "meter/core/framereader.h"
#include "meter/core/meter.h"
#include "meter/core/protocol.h"

#include "testutil.h"

#include <QTest>

// Holds one decoder state for all rows; the range rows depend on it being empty unless `before` is
// set.
class TestDecoders : public QObject
{
    Q_OBJECT
    Meter::State m;
    const Meter::State& state() const { return m; }

private slots:
    // Qt calls `init` before each row, so a range left by one row cannot satisfy "code 6 before
    // any range" in another.
    void init() { m = {}; }

    void range_data()
    {
        QTest::addColumn<int>("before"); // range code decoded first, -1 none
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<bool>("over");
        // Codes 0 to 5 give a 60 dB span stepping down 10 dB: code 0 gives 80-140, code 5 gives
        // 30-90.
        QTest::newRow("code 0") << -1 << 0x00 << 80 << 140 << false;
        QTest::newRow("code 5") << -1 << 0x05 << 30 << 90 << false;
        QTest::newRow("bits 3-6 ignored") << -1 << 0x0D << 30 << 90 << false;
        // Code 1 is decoded first (70-130); code 6 then leaves that range in place, and the top
        // bit 0x80 sets the over flag.
        QTest::newRow("code 6 keeps, over") << 1 << 0x86 << 70 << 130 << true;
        QTest::newRow("code 7 keeps") << 3 << 0x07 << 50 << 110 << false;
        QTest::newRow("code 6 before any range") << -1 << 0x06 << 0 << 0 << false;
        QTest::newRow("over with code 2") << -1 << 0x82 << 60 << 120 << true;
    }
    void range()
    {
        QFETCH(int, before);
        QFETCH(int, byte);
        if (before >= 0) Meter::DecodeRange(m, uint8_t(before));
        Meter::DecodeRange(m, uint8_t(byte));
        QCOMPARE(state().RangeLow, fetch<int>("low"));
        QCOMPARE(state().RangeHigh, fetch<int>("high"));
        QCOMPARE(state().OverFlag, fetch<bool>("over"));
        // A high bound of 0 is how an unknown range shows, as in the row where code 6 comes first.
        QCOMPARE(state().rangeKnown(), state().RangeHigh != 0);
    }

    void mode_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("freq");
        // Four characters, read in the order run, pause, stop, under, matching the four checks at
        // the end of `mode`.
        QTest::addColumn<QString>("flags"); // run pause stop under as 0/1
        QTest::newRow("0x63") << 0x63 << ""
                              << "AA"
                              << "0000";
        // Sets all four flags at once while still giving a time and frequency weighting.
        QTest::newRow("0x9C") << 0x9C << "FAST"
                              << "A"
                              << "1111";
        QTest::newRow("slow C run") << 0x25 << "SLOW"
                                    << "C"
                                    << "1000";
        QTest::newRow("imp Z pause") << 0x4A << "IMP"
                                     << "Z"
                                     << "0100";
        QTest::newRow("stop only") << 0x10 << "FAST"
                                   << "A"
                                   << "0010";
    }
    void mode()
    {
        QFETCH(int, byte);
        QFETCH(QString, flags);
        Meter::DecodeMode(m, uint8_t(byte));
        QCOMPARE(state().TimeWeighting, fetch<QString>("time"));
        QCOMPARE(state().FreqWeighting, fetch<QString>("freq"));
        QCOMPARE(state().RunFlag, flags[0] == '1');
        QCOMPARE(state().PauseFlag, flags[1] == '1');
        QCOMPARE(state().StopFlag, flags[2] == '1');
        QCOMPARE(state().UnderFlag, flags[3] == '1');
    }

    void level_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("text");
        // The level is the 15 bits below the mark bit, in tenths: 0x028D = 653 gives 65.3.
        QTest::newRow("65.3") << 0x02 << 0x8D << 65.3 << "65.3";
        QTest::newRow("65.3 marked") << 0x82 << 0x8D << 65.3 << "65.3*";
        // Below 1 dB the text has no leading zero, so zero reads ".0" and a marked zero ".0*".
        QTest::newRow("zero marked") << 0x80 << 0x00 << 0.0 << ".0*";
        QTest::newRow("zero") << 0x00 << 0x00 << 0.0 << ".0";
        QTest::newRow("below one dB") << 0x00 << 0x05 << 0.5 << ".5";
        QTest::newRow("one dB") << 0x00 << 0x0A << 1.0 << "1.0";
        QTest::newRow("140.0") << 0x05 << 0x78 << 140.0 << "140.0";
        QTest::newRow("0x7FFF") << 0x7F << 0xFF << 3276.7 << "3276.7";
        // The top bit is masked off before scaling, so 0xFFFF reads like 0x7FFF but gains the `*`
        // mark.
        QTest::newRow("0xFFFF") << 0xFF << 0xFF << 3276.7 << "3276.7*";
    }
    void level()
    {
        Meter::DecodeLevel(m, uint8_t(fetch<int>("high")), uint8_t(fetch<int>("low")));
        QCOMPARE(state().RecordLevel, fetch<double>("level"));
        QCOMPARE(state().LevelText, fetch<QString>("text"));
    }

    void dateTime_data()
    {
        QTest::addColumn<quint32>("packed");
        QTest::addColumn<QString>("text");
        // Packs the fields the way the decoder unpacks them: year after 1980 in bits 25-31, month
        // in 21-24, day in 16-20, hour in 11-15, minute in 5-10, and seconds halved in 0-4.
        auto pack = [](quint32 y, quint32 mo, quint32 d, quint32 h, quint32 mi, quint32 s2) {
            return (y << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | s2;
        };
        // Year 36 gives 2016, and seconds field 5 gives 10 seconds.
        QTest::newRow("2016") << pack(36, 3, 23, 14, 33, 5) << "2016/03/23  14:33:10";
        QTest::newRow("2005 midnight") << pack(25, 1, 2, 0, 0, 0) << "2005/01/02  00:00:00";
        // Out-of-range fields are printed as packed and are not checked or wrapped.
        QTest::newRow("month 0 hour 25") << pack(40, 0, 7, 25, 5, 29) << "2020/00/07  25:05:58";
        // Every field at its maximum: 1980+127 = 2107, and 31 × 2 = 62 seconds.
        QTest::newRow("all ones") << 0xFFFFFFFFu << "2107/15/31  31:63:62";
        QTest::newRow("zero") << 0u << "1980/00/00  00:00:00";
    }
    void dateTime()
    {
        QCOMPARE(Meter::DecodeDateTime(fetch<quint32>("packed")), fetch<QString>("text"));
    }

    void shiftBits_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("result");
        // The shift is always one more than `count`: 0 shifts by one, and 3 shifts left by four (3
        // → 48).
        QTest::newRow("right by one") << 7u << false << 0 << 3u;
        QTest::newRow("left by one") << 7u << true << 0 << 14u;
        QTest::newRow("right by five") << 0x1234u << false << 4 << (0x1234u >> 5);
        QTest::newRow("left by four") << 3u << true << 3 << 48u;
    }
    void shiftBits()
    {
        quint32 v = fetch<quint32>("value");
        const quint32 r = Meter::ShiftBits(v, fetch<bool>("left"), fetch<int>("count"));
        QCOMPARE(r, fetch<quint32>("result"));
        // `ShiftBits` also writes its result back into `v`, so the argument and the return value
        // must agree.
        QCOMPARE(v, r);
    }

    void cutField_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QByteArray twenty(19, 'x');
        twenty.append('\x35');
        // `start` counts from 1, and an empty reply gives an empty string.
        QTest::newRow("empty reply") << QByteArray() << 1 << 5 << "";
        // Nineteen filler bytes put the tested byte at position 20.
        QTest::newRow("byte 20") << twenty << 20 << 1 << "5";
        // Each byte maps to one Latin-1 character, so high bytes survive unchanged.
        QTest::newRow("Latin-1") << QByteArray("\xE9\xFF", 2) << 1 << 2
                                 << QString::fromLatin1("\xE9\xFF");
        // A count past the end is clipped: from byte 3 of "abc" only "c" remains.
        QTest::newRow("past the end") << QByteArray("abc") << 3 << 5 << "c";
        QTest::newRow("beyond") << QByteArray("abc") << 4 << 2 << "";
        // An embedded zero byte does not end the field.
        QTest::newRow("zero byte kept")
            << QByteArray("a\0b", 3) << 1 << 3 << QString::fromLatin1("a\0b", 3);
    }
    void cutField()
    {
        QCOMPARE(
            Meter::CutField(fetch<QByteArray>("reply"), fetch<int>("start"), fetch<int>("count")),
            fetch<QString>("text"));
    }

    void frames_data()
    {
        using H = Meter::Handshake;
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<H>("handshake"); // the input heard after "A"
        QTest::addColumn<int>("latest");  // where the frame read from the input starts
        // The handshake answer has the shape of a frame but must never count as a reading.
        const QByteArray reply("\x02\xFF\xFF\xFF\xFF\x03", 6);
        const QByteArray frame("\x02\x01\x04\x02\x8D\x03", 6);
        QTest::newRow("bytes before a frame")
            << QByteArray("\x41") + frame << true << H::NotAnswered << 1;
        // A trailing 02 spoils the six-byte tail for `IsLiveFrame`, but the reader still finds the
        // whole frame at offset 0.
        QTest::newRow("stray 02 after") << frame + "\x02" << false << H::NotAnswered << 0;
        // The meter's answer is never a reading.
        QTest::newRow("handshake after bytes")
            << QByteArray("\x41\x42") + reply << true << H::Answered << -1;
        QTest::newRow("handshake, then the start of a frame")
            << reply + "\x02" << false << H::Answered << -1;
        // The reading after the answer starts at offset 6, just past the six answer bytes.
        QTest::newRow("handshake, then a frame") << reply + frame << true << H::Answered << 6;
        QTest::newRow("handshake, then a byte no frame starts with")
            << reply + "\x41" << false << H::NotAnswered << -1;
        // Five bytes are too few to judge the answer, which is a different result from not
        // answered.
        QTest::newRow("five bytes") << reply.left(5) << false << H::TooFew << -1;
        // Alone, these may be the tail 02 02 03 of one frame and the head
        // 02 03 03 of the next: no reading.
        QTest::newRow("02 and 03 inside")
            << QByteArray("\x02\x02\x03\x02\x03\x03", 6) << true << H::NotAnswered << -1;
        // Halves of frames: the tail of one, a whole one, the head of the next.
        QTest::newRow("split frames")
            << QByteArray("\x8D\x03\x02\x02\x04\x02\x8E\x03\x02\x02\x04", 11) << false
            << H::NotAnswered << 2;
        // Both frames are whole; the reader keeps the later one, at offset 6, and ignores the
        // trailing 0x55.
        QTest::newRow("two whole frames, the newer counts")
            << QByteArray("\x02\x01\x04\x02\x8D\x03\x02\x01\x04\x02\x8E\x03\x55", 13) << false
            << H::NotAnswered << 6;
        QTest::newRow("noise") << QByteArray("\x02\x11\x22\x33\x44\x55\x66\x02", 8) << false
                               << H::NotAnswered << -1;
    }
    void frames()
    {
        QFETCH(QByteArray, input);
        // Only the last six bytes (or all of them if shorter) are judged as a frame.
        QCOMPARE(Meter::IsLiveFrame(QByteArrayView(input).last(qMin(input.size(), 6))),
                 fetch<bool>("frame"));
        QCOMPARE(Meter::JudgeHandshake(input), fetch<Meter::Handshake>("handshake"));
        Meter::FrameReader reader;
        // A single feed at time 0 gives no pauses to go by, so the reader must decide from the
        // bytes alone.
        reader.feed(input, 0);
        const int latest = fetch<int>("latest");
        // A `latest` of -1 means the reader must return nothing.
        QCOMPARE(reader.latest().value_or(QByteArray()),
                 latest < 0 ? QByteArray() : input.mid(latest, 6));
    }

    void keyCommand()
    {
        QCOMPARE(Meter::RemoteKeyCommand(9), QByteArray("\x4B\x00\x00\x09", 4));
        QCOMPARE(Meter::RemoteKeyCommand(1), QByteArray("K\0\0\1", 4));
        // Keys 0 and 11 give an empty command rather than a clipped one.
        QVERIFY(Meter::RemoteKeyCommand(0).isEmpty());
        QVERIFY(Meter::RemoteKeyCommand(11).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDecoders)
#include "test_decoders.moc"
