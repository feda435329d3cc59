#pragma once
// The link to the meter: the one owner of its port. It holds the port and
// the token that lets one exchange at a time read it, reads the live frames
// between exchanges, and speaks every command of the protocol, each in one
// function that sends, gathers what comes and tells how it ended. Windows
// call these and show what comes back; none of them touches the port.

#include "common/meterport.h"
#include "meter/core/exchange.h"
#include "meter/core/logger.h"
#include "meter/core/meterclock.h"
#include "meter/core/porttoken.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Meter {

class LiveLine;

// How an exchange ended, and why, for the user, where it did not end whole.
// Every caller looks at it: a command that did not go out is told.
struct [[nodiscard]] Outcome
{
    End end = End::Whole;
    QString reason;
    explicit operator bool() const { return end == End::Whole; }
};

class Link : public QObject
{
    Q_OBJECT
public:
    explicit Link(MeterPort& port, QObject* parent = nullptr);
    ~Link() override;

    bool portOpen() const;

    // The port for one exchange, empty while another holds it, a key waits
    // for its handshake or the rest of a reply is being taken off the line.
    PortToken take();
    // An exchange holds the port, or the rest of a reply is still coming.
    bool busy() const { return held_ || draining_; }
    // A command can go out now: the port is open, and neither an exchange,
    // a key waiting for its handshake nor the rest of a reply has it.
    bool ready() const { return portOpen() && !busy() && !key_; }
    // Why a command cannot go out now; empty when it can.
    QString notReady() const;
    // Counts the tokens handed out: the live reading sees from it that an
    // exchange read the line meanwhile.
    quint64 exchanges() const { return taken_; }

    // The live frames: the live tick's attempts and the listening after a
    // lost meter.
    LiveLine& live() { return *live_; }
    // The live frames of the moment, so that frames around a reply are
    // told from it; empty when none is known.
    void setLiveFrame(const QByteArray& frame) { liveFrame_ = frame; }

    // The caller went away: a wait that sees it gives up.
    using Gone = std::function<bool()>;

    // A reply whose caller went away while the meter still sent it: the
    // link takes the rest off the line, until the reply is whole, or quiet
    // for quietMs, or limitMs have passed since it was asked for, before any
    // other command may go out. elapsedMs is the reply's age now.
    void drain(std::unique_ptr<Gatherer> reply, qint64 elapsedMs, qint64 quietMs, qint64 limitMs);
    bool draining() const { return draining_; }
    // Waits, events running, until no reply is being taken off the line;
    // false when the caller went away or the program ends meanwhile.
    bool awaitDrain(const Gone& gone = {});
    // The program ends: the handshake, the queued settings and any drain stop.
    void end();

    // A meter key (code 1..10): "A" every 0.2 s until the meter answers
    // 02 FF FF FF FF 03, then "K", 0, 0, code. Returns at once; the live
    // reading goes on meanwhile. Refused while another key waits, an
    // exchange holds the port or the port is closed; a handshake that can
    // no longer write ends with commandFailed.
    Outcome pressKey(int code);
    bool keyWaiting() const { return key_ != 0; }
    // One round of the handshake: what came since the last "A" is judged,
    // then the key or "A" again goes out. Runs every 0.2 s while a key waits.
    void handshakeStep();

    // "G", "D", "E" or "F", and 0.02 s for the meter to take it. While a
    // key waits, it goes out after the key.
    Outcome setting(char letter, const Gone& gone = {});
    // "J": the meter's sampling time, read once 0.02 s after asking.
    Outcome readSamplingTime(int& seconds, const Gone& gone = {});
    // "C", hi, lo.
    Outcome setSamplingTime(int seconds);
    // "I" again every 0.02 s until six bytes are in, ClockTries times at most.
    Outcome readClock(ClockBytes& clock, const Gone& gone = {});
    // "B" and the clock bytes of now, and 0.02 s.
    Outcome setClock(const QDateTime& now, const Gone& gone = {});
    // "H" (every set), or "P", lo, hi (one set), and 0.02 s.
    Outcome erase(std::optional<quint16> setAddress, const Gone& gone = {});
    // "O", lo, hi: the dump of a set of so many records, the bytes gathered
    // told to progress as they come.
    Outcome dump(quint16 address, qint64 records, QByteArray& dump,
                 const std::function<void(qint64 bytes)>& progress, const Gone& gone = {});

public slots:
    // The port reported that its device went away or cannot be read.
    void portFailed();

signals:
    // A key went out after its handshake.
    void keySent(int code);
    // A key or a setting queued behind it could not go out, and why.
    void commandFailed(const QString& text);

private:
    friend class PortToken;
    friend class DirectoryRead;
    void give();
    bool write(const QByteArray& bytes);
    void sendQueued();
    void endKey();
    void drainStep();
    void endDrain();
    void tellWriteFailure(const QString& what);
    // The waiting key could not go out: it ends, and so do the settings
    // queued behind it, each told.
    void keyNotSent();
    // Why a command cannot go out now.
    Outcome refused() const;
    // Sends a command that gets no reply and gives the meter ms to take it.
    Outcome oneWay(const QByteArray& command, qint64 ms, const Gone& gone);

    MeterPort& port_;
    std::unique_ptr<LiveLine> live_;
    bool held_ = false;
    bool failedWhileHeld_ = false;
    quint64 taken_ = 0;

    QByteArray liveFrame_;

    int key_ = 0;           // the key waiting for its handshake
    QByteArray heard_;      // what came since the handshake's last look
    ClockTimer handshake_;  // 0.2 s between its rounds
    QByteArrayList queued_; // settings asked for while the key waits
    ClockTimer queue_;      // 0.02 s between them

    bool draining_ = false;
    std::unique_ptr<Gatherer> drained_;
    qint64 drainFromNs_ = 0; // when the reply was asked for
    qint64 drainQuietMs_ = 0;
    qint64 drainLimitMs_ = 0;
    qint64 lastHeardMs_ = 0; // when the line last brought a byte
    qint64 wholeMs_ = -1;    // when the reply was whole
    ClockTimer drainPoll_;
};

// "N", the directory of the logger's sets, read in two steps as the windows
// use it: its head within 0.1 s while the windows' events run, so the
// caller can say there are no sets or show its window; then its rest with no
// events running, so no command comes between. The rest gives up after 2 s
// without a byte, or when the whole reply is not in within 2 s plus twice
// its time on the line. The read holds the port's token from ask() on; a
// read left before its end hands the rest of the reply to the link.
class DirectoryRead
{
public:
    DirectoryRead(Link& link, Link::Gone gone);
    ~DirectoryRead();
    DirectoryRead(const DirectoryRead&) = delete;
    DirectoryRead& operator=(const DirectoryRead&) = delete;

    // Takes the port, empties the line, asks and reads what came in 0.1 s.
    // False when the port is taken, or the caller went away.
    bool ask();
    // Not a byte came, and the port is fine: there is no meter to tell of.
    bool nothingCame() const;
    // The number of sets came. A reply that starts like a live frame tells
    // where it starts only by its whole size: it is read whole first.
    bool headIn();
    int sets() const { return reader_->sets(); }
    // The rest of the reply; true when it is whole.
    bool finish();
    LoggerDirectory directory() const { return reader_->directory(); }
    // What went wrong, for the user.
    QString failure() const;
    // Gives the port back.
    void release() { token_.release(); }

private:
    Link& link_;
    PortToken token_;
    std::unique_ptr<DirectoryReader> reader_;
    std::optional<Exchange> exchange_;
    End end_ = End::Whole;
    bool asked_ = false;
    bool finished_ = false;
};

} // namespace Meter
