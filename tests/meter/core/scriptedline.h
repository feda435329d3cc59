#pragma once
// A line to the meter scripted by a test, on a clock of the test's own:
// bytes arrive at given times, writes are kept (or refused), and the line
// may go away.

#include "common/meterport.h"
#include "stepclock.h"

#include <QByteArray>
#include <QList>
#include <QPair>

using Chunks = QList<QPair<qint64, QByteArray>>; // ms on the clock, bytes

class ScriptedPort : public MeterPort
{
public:
    explicit ScriptedPort(StepClock& clock) : clock_(clock) {}
    qint64 lostAtMs = -1;
    bool refuseWrites = false;
    bool opens = true; // open() succeeds
    bool isOpen = true;
    int reopened = 0;
    QByteArray sent;
    QList<qint64> sentAtMs; // when each write went out

    bool open(int, const QString&) override { return isOpen = opens; }
    void close() override { isOpen = false; }
    QString openFailureText() const override { return QStringLiteral("COM1 is scripted shut."); }
    bool portOpen() const override { return isOpen; }
    bool lost() const override { return lostAtMs >= 0 && clock_.ms() >= lostAtMs; }
    bool reopen() override
    {
        ++reopened;
        if (lost()) return isOpen = false;
        return isOpen = true;
    }
    int inBufferCount() override
    {
        int n = 0;
        for (const Arrival& a : arrivals_)
            n += a.ns <= clock_.ns ? int(a.bytes.size()) : 0;
        return lost() ? 0 : n;
    }
    QByteArray input() override
    {
        QByteArray out;
        for (const Piece& p : inputPieces())
            out += p.bytes;
        return out;
    }
    QList<Piece> inputPieces() override
    {
        QList<Piece> out;
        while (!arrivals_.isEmpty() && arrivals_.first().ns <= clock_.ns) {
            const Arrival a = arrivals_.takeFirst();
            if (!lost() && isOpen) out.append({a.bytes, a.ns});
        }
        return out;
    }
    bool output(const QByteArray& bytes) override
    {
        if (refuseWrites || !isOpen) return false;
        sent += bytes;
        sentAtMs.append(clock_.ms());
        return true;
    }
    QString errorString() const override
    {
        return refuseWrites ? QStringLiteral("Input/output error") : QString();
    }
    // Bytes that arrive ms (or ns) from now, in the order of their times.
    void arrive(qint64 ms, const QByteArray& bytes) { arriveNs(ms * 1'000'000, bytes); }
    void arriveNs(qint64 ns, const QByteArray& bytes)
    {
        const Arrival a{clock_.ns + ns, bytes};
        qsizetype i = arrivals_.size();
        while (i > 0 && arrivals_[i - 1].ns > a.ns)
            --i;
        arrivals_.insert(i, a);
    }
    // Bytes still to come.
    qsizetype pending() const { return arrivals_.size(); }

private:
    struct Arrival
    {
        qint64 ns;
        QByteArray bytes;
    };
    QList<Arrival> arrivals_;
    StepClock& clock_;
};
