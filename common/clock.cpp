/*
 * Routes all of the program's time through Clock::current(). The real clock reads local time, a
 * monotonic QElapsedTimer and Qt's event loop, and a test installs its own clock with Clock::set.
 * A ClockTimer asks the clock it was started on to arm it at an absolute monotonic due time. The
 * real clock backs this with a single-shot precise QTimer, whose timeout calls fire; fire re-arms
 * a repeating timer before it emits timeout. wait alternates rounds of events, the stop check and
 * sleeps until its deadline.
 */
#include "common/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// The test's clock when one is set; null means the function-static real clock.
Clock* installed = nullptr;
bool programEnding = false;

const QElapsedTimer& monotonic()
{
    // Started on first use, which becomes the origin of elapsedNs.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

QDateTime Clock::now()
{
    return QDateTime::currentDateTime();
}

qint64 Clock::elapsedNs()
{
    return monotonic().nsecsElapsed();
}

void Clock::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
}

void Clock::sleep(qint64 ns, QEventLoop::ProcessEventsFlags flags)
{
    // With no application there is no event loop to run, so the call returns at once without
    // sleeping.
    if (!QCoreApplication::instance()) return;
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Round up so the loop does not wake a hair early and spin.
    wake.start(int(std::min<qint64>((ns + 999'999) / 1'000'000, 1'000'000)));
    loop.exec(flags);
}

void Clock::pause(qint64 ns)
{
    // Microseconds rounded up: 1 500 ns sleeps 2 µs. Zero or a negative value returns at once.
    if (ns > 0) QThread::usleep(quint64((ns + 999) / 1000));
}

bool Clock::wait(qint64 ns, QEventLoop::ProcessEventsFlags flags, const std::function<bool()>& stop)
{
    // Events run before the first check, even when ns ≤ 0. A stop() that holds gives false;
    // otherwise the result is true once the deadline passes.
    const qint64 end = elapsedNs() + ns;
    for (;;) {
        processEvents(flags);
        if (stop()) return false;
        const qint64 left = end - elapsedNs();
        if (left <= 0) return true;
        sleep(left, flags);
    }
}

void Clock::arm(ClockTimer& t, qint64 dueNs)
{
    // Made once per timer and parented to it, so the QTimer and its connection go with t.
    if (!t.real_) {
        t.real_ = new QTimer(&t);
        t.real_->setSingleShot(true);
        t.real_->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.real_, &QTimer::timeout, &t, [&t] { fire(t); });
    }
    // A due time already past gives 0 ms, which fires on the next loop round. The cap of 1 000 000
    // 000 ms keeps the value inside int.
    const qint64 left = std::max<qint64>(0, dueNs - elapsedNs());
    t.real_->start(int(std::min<qint64>((left + 999'999) / 1'000'000, 1'000'000'000)));
}

void Clock::disarm(ClockTimer& t)
{
    // A timer never run on the real clock has no QTimer, so there is nothing to stop.
    if (t.real_) t.real_->stop();
}

void Clock::fire(ClockTimer& t)
{
    t.fire();
}

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    // Disarms it on whichever clock it was started on, which may no longer be the current one.
    stop();
    Clock& clock = Clock::current();
    on_ = &clock;
    // The due time is now plus the interval. An interval of 0 is due at once.
    arm(clock.elapsedNs() + qint64(intervalMs_) * 1'000'000);
}

void ClockTimer::start(int ms)
{
    intervalMs_ = ms;
    start();
}

void ClockTimer::arm(qint64 dueNs)
{
    dueNs_ = dueNs;
    on_->arm(*this, dueNs);
}

void ClockTimer::stop()
{
    // on_ is cleared before disarm, so isActive() is already false while the clock disarms it.
    if (Clock* c = std::exchange(on_, nullptr)) c->disarm(*this);
}

void ClockTimer::fire()
{
    Clock* clock = on_;
    // A fire that comes after stop() is ignored.
    if (!clock) return;
    if (single_) {
        stop();
    } else {
        // The next one keeps the beat, but never falls in the past: ticks
        // missed while the program was busy are not made up.
        const qint64 period = std::max<qint64>(1, intervalMs_) * 1'000'000;
        const qint64 now = clock->elapsedNs();
        qint64 next = dueNs_ + period;
        if (next <= now) next = now + period;
        arm(next);
    }
    // Emitted after the re-arm or stop, so a slot that stops or restarts the timer overrides it.
    emit timeout();
}

Clock& Clock::current()
{
    static Clock real;
    return installed ? *installed : real;
}

void Clock::set(Clock* clock)
{
    installed = clock;
}

QDateTime Now()
{
    return Clock::current().now();
}

namespace Program {

bool ending()
{
    return programEnding;
}

void setEnding(bool e)
{
    programEnding = e;
}

} // namespace Program
