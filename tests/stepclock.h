#pragma once
// A clock of the test's own: time passes only when the program waits or the
// test advances it, and the program's timers fire as it passes, in order.

#include "common/clock.h"

#include <QList>
#include <algorithm>

class StepClock : public Clock
{
public:
    qint64 ns = 1'000'000'000;
    int eventRounds = 0;

    ~StepClock() override
    {
        for (ClockTimer* t : std::as_const(armed_))
            t->stop();
    }
    qint64 elapsedNs() override { return ns; }
    void processEvents(QEventLoop::ProcessEventsFlags) override
    {
        ++eventRounds;
        advanceNs(0);
    }
    void sleep(qint64 n, QEventLoop::ProcessEventsFlags) override { advanceNs(n); }
    void pause(qint64 n) override { ns += n; }
    qint64 ms() const { return ns / 1'000'000; }

    // Lets ms pass, firing every timer that falls due meanwhile.
    void advance(qint64 ms) { advanceNs(ms * 1'000'000); }
    void advanceNs(qint64 n)
    {
        const qint64 target = ns + n;
        for (;;) {
            ClockTimer* next = nullptr;
            for (ClockTimer* t : std::as_const(armed_))
                if (t->dueNs() <= target && (!next || t->dueNs() < next->dueNs())) next = t;
            if (!next) break;
            ns = std::max(ns, next->dueNs());
            fire(*next);
        }
        ns = std::max(ns, target);
    }
    // Advances until the condition holds, ms at most; false when it never did.
    template <class Condition> bool advanceUntil(Condition holds, qint64 ms, qint64 stepMs = 1)
    {
        for (qint64 t = 0; !holds(); t += stepMs) {
            if (t >= ms) return false;
            advance(stepMs);
        }
        return true;
    }

    void arm(ClockTimer& t, qint64) override
    {
        if (!armed_.contains(&t)) armed_.append(&t);
    }
    void disarm(ClockTimer& t) override { armed_.removeAll(&t); }
    // Timers that will still fire.
    qsizetype armedCount() const { return armed_.size(); }

private:
    QList<ClockTimer*> armed_;
};
