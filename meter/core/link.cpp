/*
 * Guards the meter's port so that only one thing uses it at a time, and runs every command through
 * that guard. take() hands out one PortToken at a time, and it refuses while a token is held, a
 * key waits for its handshake, or an abandoned reply is being drained. Each command builds an
 * Exchange on its token, sends, then waits or gathers, and reports an Outcome. A key press runs on
 * timers: handshakeStep repeats until the meter answers, then sends the key and releases any
 * settings queued behind it. A reply whose caller left goes to drain(); drainStep polls until the
 * reply ends, and endDrain bumps taken_ so LiveLine resynchronises its frames.
 */
#include "meter/core/link.h"

#include "common/clock.h"
#include "meter/core/liveline.h"
#include "meter/core/protocol.h"

namespace Meter {

namespace {

// Between two rounds of the handshake, and between commands sent in a row.
constexpr int HandshakeMs = 200;
constexpr int SettleMs = 20;
// The directory's head is read this long after asking.
constexpr int DirectoryHeadMs = 100;
// The rest of a reply is looked for this often.
constexpr int DrainPollMs = 10;

} // namespace

// ---- The token ----

PortToken::~PortToken()
{
    release();
}

// The moved-from token is left empty, so only one of the two calls give() on the link.
PortToken::PortToken(PortToken&& other) noexcept : link_(std::exchange(other.link_, nullptr)) {}

PortToken& PortToken::operator=(PortToken&& other) noexcept
{
    // Without the self check, a self-move would give back the link this token still holds.
    if (this != &other) {
        // The link already held is given back before the other's link is adopted.
        release();
        link_ = std::exchange(other.link_, nullptr);
    }
    return *this;
}

void PortToken::release()
{
    // link_ is nulled before give(), so a later release() or the destructor does nothing.
    if (Link* l = std::exchange(link_, nullptr)) l->give();
}

bool PortToken::failed() const
{
    // failedWhileHeld_ is cleared by both take() and give(), so it only reflects a failure during
    // this token's hold.
    return link_ && link_->failedWhileHeld_;
}

MeterPort* PortToken::port() const
{
    return link_ ? &link_->port_ : nullptr;
}

// ---- The link ----

Link::Link(MeterPort& port, QObject* parent)
    : QObject(parent), port_(port), live_(std::make_unique<LiveLine>(*this, port))
{
    handshake_.setInterval(HandshakeMs);
    handshake_.setSingleShot(true);
    // The timer is single-shot: pressKey and each handshake round restart it, so a round never
    // overlaps the next.
    connect(&handshake_, &ClockTimer::timeout, this, &Link::handshakeStep);
    queue_.setInterval(SettleMs);
    queue_.setSingleShot(true);
    connect(&queue_, &ClockTimer::timeout, this, &Link::sendQueued);
    drainPoll_.setInterval(DrainPollMs);
    // Unlike the other two timers, drainPoll_ repeats until endDrain stops it.
    connect(&drainPoll_, &ClockTimer::timeout, this, &Link::drainStep);
}

Link::~Link() = default;

bool Link::portOpen() const
{
    return port_.portOpen();
}

PortToken Link::take()
{
    // An empty token is the refusal; callers test it with !token and ask notReady() for the
    // reason.
    if (held_ || key_ || draining_) return {};
    held_ = true;
    failedWhileHeld_ = false;
    // LiveLine compares this count with the last it saw, and loses its frame sync when it has
    // changed.
    ++taken_;
    return PortToken(this);
}

void Link::give()
{
    held_ = false;
    failedWhileHeld_ = false;
}

void Link::portFailed()
{
    // With no token out, a port failure is not recorded here.
    if (held_) failedWhileHeld_ = true;
}

bool Link::write(const QByteArray& bytes)
{
    return port_.portOpen() && port_.output(bytes);
}

QString Link::notReady() const
{
    // The checks run in a fixed order, so only the first cause is reported: a closed port with a
    // key waiting yields the port message.
    if (Program::ending()) return QStringLiteral("The program is closing.");
    if (!port_.portOpen()) return QStringLiteral("The meter's port is not open.");
    if (key_) return QStringLiteral("A meter key waits for the meter to answer.");
    if (draining_)
        return QStringLiteral("The meter is still sending the rest of an earlier reply.");
    if (held_) return QStringLiteral("Another exchange with the meter is under way.");
    return {};
}

Outcome Link::refused() const
{
    return {End::Failed, notReady()};
}

void Link::end()
{
    handshake_.stop();
    queue_.stop();
    // Queued settings are dropped without commandFailed, unlike in keyNotSent.
    queued_.clear();
    key_ = 0;
    if (draining_) endDrain();
    live_->end();
}

// ---- The rest of a reply ----

void Link::drain(std::unique_ptr<Gatherer> reply, qint64 elapsedMs, qint64 quietMs, qint64 limitMs)
{
    // In these cases draining_ stays false and the reply is destroyed here, so take() is not
    // blocked.
    if (Program::ending() || !reply || reply->complete() || !port_.portOpen()) return;
    drained_ = std::move(reply);
    // The start is back-dated by the reply's age, so nowMs counts from the ask, as limitMs does:
    // with elapsedMs 300, the first step sees nowMs near 310.
    drainFromNs_ = Clock::current().elapsedNs() - elapsedMs * 1'000'000;
    drainQuietMs_ = quietMs;
    drainLimitMs_ = limitMs;
    // The quiet gap counts from the handover, not from the ask.
    lastHeardMs_ = elapsedMs;
    wholeMs_ = -1;
    draining_ = true;
    drainPoll_.start();
}

void Link::drainStep()
{
    if (!draining_) return;
    const qint64 nowMs = (Clock::current().elapsedNs() - drainFromNs_) / 1'000'000;
    // A closed or lost port ends the drain at once, so take() is not blocked for long.
    if (Program::ending() || !port_.portOpen() || port_.lost()) return endDrain();
    const QByteArray bytes = port_.input();
    if (!bytes.isEmpty()) lastHeardMs_ = nowMs;
    drained_->feedAt(bytes, nowMs);
    // Live frames the meter held back follow the reply at once: the next
    // command goes out once the line is quiet, so that it cuts no frame
    // (or a moment later, on a line whose frames leave no quiet).
    if (drained_->complete() && wholeMs_ < 0) wholeMs_ = nowMs;
    // Once complete, the reply is finished by QuietGapMs of silence, or after 4 × QuietGapMs even
    // if bytes keep coming: complete at 500 ms, it ends at 500 + 4·QuietGapMs at the latest.
    const bool whole =
        wholeMs_ >= 0 && (nowMs - lastHeardMs_ >= QuietGapMs || nowMs - wholeMs_ >= 4 * QuietGapMs);
    // An incomplete reply also ends when its last byte is older than drainQuietMs_, or after
    // limitMs counted from the ask.
    if (whole || nowMs - drained_->lastByteMs() > drainQuietMs_ || nowMs > drainLimitMs_)
        endDrain();
}

void Link::endDrain()
{
    drainPoll_.stop();
    drained_.reset();
    draining_ = false;
    // The live reading sees that the line was read meanwhile.
    ++taken_;
}

bool Link::awaitDrain(const Gone& gone)
{
    // The wait runs events so that the drainPoll_ timer can fire; a false return from the clock's
    // wait ends awaitDrain with false.
    auto stop = [&] { return Program::ending() || (gone && gone()); };
    while (draining_) {
        // The drain ends itself within its limit: this wait is bounded too.
        if (!Clock::current().wait(qint64(DrainPollMs) * 1'000'000, QEventLoop::AllEvents, stop))
            return false;
    }
    // A drain that ended still gives false if the caller left or the program is ending.
    return !stop();
}

// ---- Keys ----

Outcome Link::pressKey(int code)
{
    const QByteArray command = RemoteKeyCommand(code);
    // An unknown code fails before readiness is checked, so the reason always names the key.
    if (command.isEmpty()) return {End::Failed, QStringLiteral("There is no key %1.").arg(code)};
    if (!notReady().isEmpty()) return refused();
    // A nonzero key_ makes take() refuse, so no exchange can start during the handshake.
    key_ = code;
    // What came before the first "A" answers nothing.
    live_->takeBytes();
    live_->hear(true);
    heard_.clear();
    // A failed first write undoes the key at once, and nothing is queued behind it yet.
    if (!write(QByteArray(1, CmdHandshake))) {
        const QString why = port_.errorString();
        endKey();
        return {End::Failed,
                QStringLiteral("The meter's port did not take the command: %1.")
                    .arg(why.isEmpty() ? QStringLiteral("the line took no byte") : why)};
    }
    handshake_.start();
    return {};
}

void Link::handshakeStep()
{
    // A timeout arriving after the key ended finds key_ zero and does nothing.
    if (!key_) return;
    if (Program::ending()) {
        endKey();
        queued_.clear();
        return;
    }
    // A closed port ends the key through keyNotSent, so the key and every queued setting are
    // reported.
    if (!port_.portOpen()) return keyNotSent();
    live_->takeBytes();
    heard_ += live_->takeHeard();
    switch (JudgeHandshake(heard_)) {
    case Handshake::Answered: {
        // The code is saved because endKey zeroes key_ before keySent is emitted.
        const int code = key_;
        if (!write(RemoteKeyCommand(code))) return keyNotSent();
        endKey();
        emit keySent(code);
        // Settings asked for meanwhile follow the key.
        if (!queued_.isEmpty()) queue_.start();
        return;
    }
    case Handshake::NotAnswered:
        heard_.clear(); // judged: a new round starts from an empty line
        break;
    case Handshake::TooFew:
        break; // the rest of an answer may still come with the next round
    }
    // On TooFew, heard_ keeps its bytes, so the next judgement sees the partial answer joined to
    // what follows.
    if (!write(QByteArray(1, CmdHandshake))) return keyNotSent();
    handshake_.start();
}

void Link::keyNotSent()
{
    const int code = key_;
    endKey();
    // The settings that were to follow the key go neither: each is told.
    const QByteArrayList settings = std::exchange(queued_, {});
    queue_.stop();
    tellWriteFailure(QStringLiteral("The key \"%1\" was not sent")
                         .arg(QString::fromLatin1(Keys[code - 1].caption)));
    for (const QByteArray& letter : settings)
        tellWriteFailure(
            QStringLiteral("The setting \"%1\" was not sent").arg(SettingName(letter[0])));
}

void Link::tellWriteFailure(const QString& what)
{
    // errorString is consulted only while the port is open; otherwise the closed port is the
    // reason.
    QString why = port_.portOpen() ? port_.errorString() : QStringLiteral("the port is closed");
    if (why.isEmpty()) why = QStringLiteral("the line took no byte");
    emit commandFailed(QStringLiteral("%1: the meter's port did not take it (%2).").arg(what, why));
}

void Link::endKey()
{
    key_ = 0;
    heard_.clear();
    handshake_.stop();
    live_->hear(false);
}

void Link::sendQueued()
{
    // While a key waits, queued settings stay put; handshakeStep restarts the timer after the key
    // goes out.
    if (queued_.isEmpty() || key_) return;
    // Retried every SettleMs until the exchange or drain frees the port.
    if (busy()) return queue_.start(); // after the exchange that has the port
    const QByteArray letter = queued_.takeFirst();
    if (!write(letter))
        tellWriteFailure(
            QStringLiteral("The setting \"%1\" was not sent").arg(SettingName(letter[0])));
    // Each send schedules the next, so settings go out SettleMs apart, and a failed one does not
    // stop the rest.
    if (!queued_.isEmpty()) queue_.start();
}

// ---- Commands ----

Outcome Link::oneWay(const QByteArray& command, qint64 ms, const Gone& gone)
{
    // The token lives until return, and its destructor gives the port back on every path.
    PortToken token = take();
    if (!token) return refused();
    ReplyReader none(0); // the meter answers nothing
    Exchange exchange(token, none);
    exchange.interrupted = gone;
    if (!exchange.send(command, false)) return {End::Failed, exchange.failure()};
    // A zero ms skips the wait; a wait that returns false is reported as Interrupted.
    if (ms > 0 && !exchange.wait(ms)) return {End::Interrupted, {}};
    return {};
}

Outcome Link::setting(char letter, const Gone& gone)
{
    // With the port closed, the setting falls through to oneWay, whose take() refuses while key_
    // is set.
    if (key_ && port_.portOpen()) {
        queued_.append(QByteArray(1, letter));
        return {};
    }
    return oneWay(QByteArray(1, letter), SettleMs, gone);
}

Outcome Link::setSamplingTime(int seconds)
{
    QByteArray c(3, '\0');
    c[0] = CmdSetSampling;
    // Big-endian split: 300 s becomes 1 and 44.
    c[1] = char(seconds / 256);
    c[2] = char(seconds % 256);
    return oneWay(c, 0, {});
}

Outcome Link::setClock(const QDateTime& now, const Gone& gone)
{
    return oneWay(SetClockCommand(now), SettleMs, gone);
}

Outcome Link::erase(std::optional<quint16> setAddress, const Gone& gone)
{
    return oneWay(setAddress ? EraseSetCommand(*setAddress) : QByteArray(1, CmdEraseAll), SettleMs,
                  gone);
}

Outcome Link::readSamplingTime(int& seconds, const Gone& gone)
{
    PortToken token = take();
    if (!token) return refused();
    auto reply = std::make_unique<ReplyReader>(2);
    reply->expectFramesLike(liveFrame_);
    Exchange ask(token, *reply);
    ask.interrupted = gone;
    if (!ask.send(QByteArray(1, CmdReadSampling))) return {End::Failed, ask.failure()};
    // A caller who leaves during the wait hands the two-byte reply to drain, so its bytes do not
    // reach the next command.
    if (!ask.wait(SettleMs)) {
        drain(std::move(reply), ask.elapsedMs(), QuietGapMs, ReplyTimeLimitMs(2, QuietGapMs));
        return {End::Interrupted, {}};
    }
    ask.read();
    reply->settle();
    if (!reply->complete())
        return {End::Limit, QStringLiteral("The meter did not tell its sampling time.")};
    // The bytes are read through quint8 so that a byte above 127 cannot sign-extend: 0x01, 0x2C
    // gives 300.
    seconds = quint8(reply->reply()[0]) * 256 + quint8(reply->reply()[1]);
    return {};
}

Outcome Link::readClock(ClockBytes& clock, const Gone& gone)
{
    PortToken token = take();
    if (!token) return refused();
    // Each try sends the request again with a fresh reader on the same token; after ClockTries
    // replies that ClockReply rejects, the result is Limit.
    for (int i = 0; i < ClockTries; ++i) {
        auto reply = std::make_unique<ReplyReader>(ClockBytes().size());
        reply->expectFramesLike(liveFrame_);
        Exchange exchange(token, *reply);
        exchange.interrupted = gone;
        if (!exchange.send(QByteArray(1, CmdReadClock))) return {End::Failed, exchange.failure()};
        if (!exchange.wait(SettleMs)) {
            drain(std::move(reply), exchange.elapsedMs(), QuietGapMs,
                  ReplyTimeLimitMs(ClockBytes().size(), QuietGapMs));
            return {End::Interrupted, {}};
        }
        if (exchange.portFailed()) return {End::Failed, exchange.failure()};
        exchange.read();
        if (const std::optional<ClockBytes> c = ClockReply(*reply)) {
            clock = *c;
            return {};
        }
    }
    return {End::Limit, QStringLiteral("The meter does not answer.")};
}

Outcome Link::dump(quint16 address, qint64 records, QByteArray& dump,
                   const std::function<void(qint64)>& progress, const Gone& gone)
{
    PortToken token = take();
    if (!token) return refused();
    const qint64 expected = DumpLength(records);
    auto reader = std::make_unique<ReplyReader>(expected);
    // The buffer is reserved for the full expected length before gathering.
    reader->reserve(expected);
    reader->expectFramesLike(liveFrame_);
    Exchange exchange(token, *reader);
    exchange.interrupted = gone;
    exchange.progress = progress;
    if (!exchange.send(DumpCommand(address))) return {End::Failed, exchange.failure()};
    const qint64 limitMs = ReplyTimeLimitMs(expected, DumpQuietMs);
    const End end = exchange.gather({10, DumpQuietMs, limitMs, 0, Events::All});
    switch (end) {
    case End::Whole:
        dump = reader->reply().toByteArray();
        return {};
    case End::Failed:
        return {end, exchange.failure()};
    case End::Interrupted:
        // The meter sends the whole dump whoever waits for it.
        drain(std::move(reader), exchange.elapsedMs(), DumpQuietMs, limitMs);
        return {end, {}};
    default:
        // Any other end, such as Limit, is reported as the meter falling silent.
        return {end, QStringLiteral("The meter stopped answering.")};
    }
}

// ---- The directory ----

DirectoryRead::DirectoryRead(Link& link, Link::Gone gone)
    : link_(link), reader_(std::make_unique<DirectoryReader>())
{
    reader_->expectFramesLike(link_.liveFrame_);
    // The token may be empty here; ask() checks it before using the exchange.
    token_ = link_.take();
    exchange_.emplace(token_, *reader_);
    exchange_->interrupted = std::move(gone);
}

DirectoryRead::~DirectoryRead()
{
    // Asked and left before the reply was read to its end: the meter still
    // sends the rest.
    const bool cut =
        asked_ && !finished_ && token_ && !reader_->complete() && !exchange_->portFailed();
    const qint64 elapsed = exchange_->elapsedMs();
    // When the reply has not yet told its size, the time limit is computed from
    // DirectoryLength(256).
    const qint64 bytes = reader_->expected() >= 0 ? reader_->expected() : DirectoryLength(256);
    // The exchange refers to token_, so it is destroyed first; releasing the token before drain()
    // lets take() depend only on draining_.
    exchange_.reset();
    token_.release();
    if (cut)
        link_.drain(std::move(reader_), elapsed, DirectoryQuietMs,
                    ReplyTimeLimitMs(bytes, DirectoryQuietMs));
}

bool DirectoryRead::ask()
{
    if (!token_) return false;
    // A failed send returns true so that the caller goes to failure(); asked_ stays false, so the
    // destructor does not drain.
    if (!exchange_->send(QByteArray(1, CmdDirectory))) return true; // told by failure()
    asked_ = true;
    // Here asked_ is already true, so a caller who leaves still has the reply drained.
    if (!exchange_->wait(DirectoryHeadMs)) return false;
    exchange_->read();
    return true;
}

bool DirectoryRead::nothingCame() const
{
    return reader_->size() == 0 && reader_->lastByteMs() == 0 && !exchange_->portFailed();
}

bool DirectoryRead::headIn()
{
    // A reply whose start cannot be placed but that did bring bytes is read whole now, before its
    // head is judged.
    if (!reader_->startKnown() && reader_->lastByteMs() > 0) finish();
    return reader_->headIn() && !exchange_->portFailed();
}

bool DirectoryRead::finish()
{
    finished_ = true;
    // An already complete reply skips gather and counts as Whole.
    end_ = reader_->complete()
               ? End::Whole
               : exchange_->gather({2, DirectoryQuietMs,
                                    ReplyTimeLimitMs(reader_->expected(), DirectoryQuietMs), 0,
                                    Events::None});
    return end_ == End::Whole;
}

QString DirectoryRead::failure() const
{
    // A port failure outranks a short head, which outranks a reply that stopped midway.
    if (exchange_->portFailed() || end_ == End::Failed) return exchange_->failure();
    if (!reader_->headIn())
        return QStringLiteral("The meter answered with %1 bytes where the list of its sets "
                              "has at least %2.")
            .arg(reader_->size())
            .arg(DirectoryHead);
    return QStringLiteral("The meter stopped answering after %1 of the %2 bytes of the list of "
                          "its sets.")
        .arg(std::min(reader_->size(), reader_->expected()))
        .arg(reader_->expected());
}

} // namespace Meter
