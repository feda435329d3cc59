#pragma once
// The one clock of the program: the date and time that statistics, samples
// and dumps are stamped with, the monotonic time that waits and the age of a
// reading are measured on, and how a wait sleeps. Tests put a clock of their
// own in place; each part they leave alone behaves as the real one.

#include <QDateTime>
#include <QEventLoop>
#include <QObject>
#include <functional>

class ClockTimer;
class QTimer;

class Clock
{
public:
    virtual ~Clock() = default;

    // The present local date and time.
    virtual QDateTime now();
    // Monotonic time in nanoseconds from any origin.
    virtual qint64 elapsedNs();
    // Runs the pending events of the kinds flags lets through.
    virtual void processEvents(QEventLoop::ProcessEventsFlags flags);
    // Sleeps up to ns, running the events of the kinds flags lets through
    // as they arrive; no busy spin.
    virtual void sleep(qint64 ns, QEventLoop::ProcessEventsFlags flags);
    // Sleeps ns running no events at all.
    virtual void pause(qint64 ns);
    // Runs the events flags lets through at least once, then sleeps with
    // them until ns have passed. False as soon as stop() holds after a round
    // of events.
    bool wait(qint64 ns, QEventLoop::ProcessEventsFlags flags, const std::function<bool()>& stop);

    // Has t fire at dueNs of this clock's monotonic time. The real clock
    // runs it on Qt's timers, in the event loop; a test's clock fires it
    // as its own time passes.
    virtual void arm(ClockTimer& t, qint64 dueNs);
    virtual void disarm(ClockTimer& t);

    // The clock in use; nullptr puts the real one back.
    static Clock& current();
    static void set(Clock* clock);

protected:
    // For a test's clock: t is due now.
    static void fire(ClockTimer& t);
};

// A timer on the program's clock, so that a test drives every timer of the
// live course on a clock of its own. Like QTimer: an interval, single-shot
// or repeating, and timeout() when due.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms) { intervalMs_ = ms; }
    int interval() const { return intervalMs_; }
    void setSingleShot(bool single) { single_ = single; }
    // (Re)starts the interval from now.
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return on_ != nullptr; }
    // When it is due, on the clock it was started on.
    qint64 dueNs() const { return dueNs_; }

signals:
    void timeout();

private:
    friend class Clock;
    void arm(qint64 dueNs);
    void fire();

    int intervalMs_ = 0;
    bool single_ = false;
    Clock* on_ = nullptr; // the clock it is armed on, while active
    qint64 dueNs_ = 0;
    QTimer* real_ = nullptr; // made when the real clock first runs it
};

// The present date and time of the statistics, samples and dumps.
QDateTime Now();

namespace Program {

// Set when the program is closing: every wait returns at once and every
// loop that waits on the meter gives up.
bool ending();
void setEnding(bool ending);

} // namespace Program
