// Clicks are served at once whatever the line does, and a window opened by
// one holds neither the display nor the samples. The test runs on Qt's VNC
// platform and clicks through an RFB client of its own, so the click
// travels the way a user's does: queued by the window system, delivered by
// the event loop.

#include "common/timer.h"
#include "fixture.h"
#include "meter/panel.h"
#include "meter/samplingchoice.h"
#include "platform/grid.h"
#include "platform/toolbar.h"
#include "rfb.h"

#include <QApplication>
#include <QLabel>
#include <QSemaphore>
#include <QThread>
#include <QToolButton>
#include <atomic>

namespace {

quint16 vncPort = 0;

qint64 msNow()
{
    return Clock::current().elapsedNs() / 1'000'000;
}

// A user with a mouse, in a thread of its own from construction to
// destruction: it clicks at a point each time it is told, and notes when it
// let the button go.
class Mouse : public QThread
{
public:
    QSemaphore connected, go, clicked;
    QPoint at;
    std::atomic<qint64> releasedMs{0};

    Mouse() { start(); }
    ~Mouse() override
    {
        done = true;
        go.release();
        wait(5000);
    }

protected:
    void run() override
    {
        RfbClient vnc;
        if (!vnc.connectTo(vncPort, 10000)) return;
        connected.release();
        for (;;) {
            go.acquire();
            if (done) return;
            vnc.pointer(at, 1);
            QThread::msleep(30);
            vnc.pointer(at, 0);
            releasedMs = msNow();
            clicked.release();
        }
    }

private:
    std::atomic<bool> done{false};
};

} // namespace

class TestUserInput : public QObject
{
    Q_OBJECT
    SimLine line;
    ScriptedDialogs dialogs;
    std::unique_ptr<Panel> p;

private slots:
    void initTestCase() { QVERIFY(line.start(1)); }
    void init()
    {
        freshStart(line, dialogs);
        QVERIFY((p = loadedPanel(true)));
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
    }
    void cleanup() { p.reset(); }

    void dialogFromAClickDuringThePoll()
    {
        Mouse mouse;
        QTRY_VERIFY_WITH_TIMEOUT(mouse.connected.available() > 0, 10000);

        // The meter's level changes every second.
        QList<QPair<qint64, QString>> sent; // when, level text
        int level = 700;
        auto step = [&] {
            level += 10;
            line.sim.setLevel(level);
            sent.append({msNow(), Meter::TenthsText(uint32_t(level))});
        };
        step();
        QTimer meter;
        connect(&meter, &QTimer::timeout, this, step);
        meter.start(1000);
        QTRY_COMPARE_WITH_TIMEOUT(p->ShownLCD->text(), sent.last().second, 3000);

        // Each sample: when it was taken and its level.
        QList<QPair<qint64, QString>> rows;
        connect(p->Timer2, &Timer::tick, this, [&] {
            if (liveState().LiveCount > rows.size())
                rows.append({msNow(), p->GridN[2]->textMatrix(p->GridN[2]->rows() - 1, 0)});
        });

        // The sampling window, held open 3 s; what the display shows meanwhile.
        qint64 opened = 0, closed = 0;
        QStringList shownWhileOpen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<SamplingChoice*>(QApplication::activeModalWidget());
            if (!w) return;
            if (!opened) opened = msNow();
            if (!shownWhileOpen.contains(p->ShownLCD->text()))
                shownWhileOpen.append(p->ShownLCD->text());
            if (msNow() - opened >= 3000) {
                closed = msNow();
                QTest::mouseClick(w->CmdOK, Qt::LeftButton); // the interval, then a cancel
            }
        });
        watch.start(20);
        dialogs.answers.append(ScriptedDialogs::cancel());

        // The click on "Sampling" arrives while a live tick polls: the meter
        // holds its frames 400 ms, so a tick is polling at 250 ms.
        QToolButton* key = p->Toolbar1->button(3);
        mouse.at = key->mapToGlobal(key->rect().center());
        line.sim.setLiveFrames(false);
        QTimer::singleShot(250, this, [&] { mouse.go.release(); });
        QTimer::singleShot(400, this, [&] { line.sim.setLiveFrames(true); });
        QTRY_VERIFY_WITH_TIMEOUT(closed > 0, 8000);
        const qsizetype rowsBefore = std::count_if(rows.begin(), rows.end(),
                                                   [&](const auto& r) { return r.first < opened; });
        runFor(1500);

        // The display went on while the window was open, and so did the
        // samples, each with a level the meter sent less than 0.7 s before.
        QVERIFY2(shownWhileOpen.size() >= 3, qPrintable(shownWhileOpen.join(' ')));
        const qsizetype whileOpen = std::count_if(rows.begin(), rows.end(), [&](const auto& r) {
            return r.first >= opened && r.first <= closed;
        });
        QVERIFY2(whileOpen >= 2, qPrintable(QString::number(whileOpen)));
        QVERIFY(rows.size() > rowsBefore + whileOpen);
        for (const auto& row : std::as_const(rows)) {
            bool fresh = false;
            for (qsizetype i = 0; i < sent.size(); ++i) {
                const qint64 until = i + 1 < sent.size() ? sent[i + 1].first : row.first;
                if (sent[i].second == row.second && until >= row.first - 700 &&
                    sent[i].first <= row.first)
                    fresh = true;
            }
            QVERIFY2(fresh,
                     qPrintable(QStringLiteral("%1 at %2 ms").arg(row.second).arg(row.first)));
        }
        // And the display after it, once the meter's latest level has had time to come.
        meter.stop();
        QTRY_COMPARE_WITH_TIMEOUT(p->ShownLCD->text(), sent.last().second, 2000);
        QCOMPARE(dialogs.of(Platform::DialogRequest::Input).size(), 1);
    }

    void clickServedInEveryState_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("frames") << "frames";
        QTest::newRow("frames split 40 ms apart") << "split";
        QTest::newRow("silent, the tick polling") << "silent";
        QTest::newRow("silent, resynchronising") << "lost";
        QTest::newRow("noise") << "noise";
        QTest::newRow("frames that cannot be told apart") << "unreadable";
    }
    void clickServedInEveryState()
    {
        // A click on "Sampling" opens its window within 0.2 s (0.5 s at
        // most, for a slow test machine) whatever the line does.
        Mouse mouse;
        QTRY_VERIFY_WITH_TIMEOUT(mouse.connected.available() > 0, 10000);
        line.sim.setLevel(650);
        QTRY_COMPARE_WITH_TIMEOUT(p->ShownLCD->text(), QStringLiteral("65.0"), 3000);
        QToolButton* key = p->Toolbar1->button(3);
        mouse.at = key->mapToGlobal(key->rect().center());

        const QString state = fetch<QString>("line");
        const auto restore = qScopeGuard([this] {
            line.sim.clearFaults();
            line.sim.setPeriod(100);
            line.sim.setSplitGap(30);
            line.sim.setRawRangeByte(std::nullopt);
            line.sim.setRawModeByte(std::nullopt);
            line.sim.setRawLevelWord(std::nullopt);
        });
        if (state == "split") {
            line.sim.setSplitGap(40);
            line.sim.setFault(MeterSim::Fault::SplitFrames, true);
        } else if (state == "silent" || state == "lost") {
            line.sim.setFault(MeterSim::Fault::Silence, true);
        } else if (state == "noise") {
            line.sim.setFault(MeterSim::Fault::Noise, true);
        } else if (state == "unreadable") {
            line.sim.setPeriod(60);
            line.sim.setRawRangeByte(0x00);
            line.sim.setRawModeByte(0x04);
            line.sim.setRawLevelWord(0x0302);
            line.sim.setFault(MeterSim::Fault::Trickle, true);
            // A stray byte: where frames start has to be found again.
            runFor(300);
            line.sim.inject(QByteArray(1, '\x55'));
        }
        if (state == "lost" || state == "unreadable")
            QTRY_COMPARE_WITH_TIMEOUT(p->LblCOM->text(), QStringLiteral("No COM"), 3000);
        else
            runFor(state == "silent" ? 400 : 1500);

        qint64 shownMs = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<SamplingChoice*>(QApplication::activeModalWidget());
            if (!w || shownMs) return;
            shownMs = msNow();
            QTest::mouseClick(w->CmdOK, Qt::LeftButton);
        });
        watch.start(2);
        dialogs.answers.append(ScriptedDialogs::cancel());
        mouse.go.release();
        QVERIFY(mouse.clicked.tryAcquire(1, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(shownMs > 0, 5000);
        const qint64 took = shownMs - mouse.releasedMs;
        qInfo("%s: the click was served in %lld ms", qPrintable(state), took);
        QVERIFY2(took < 500, qPrintable(QString::number(took)));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 2000);
    }
};

// Qt's VNC platform keeps its screen until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqvnc.so\n";
}

int main(int argc, char** argv)
{
    vncPort = freeVncPort();
    qputenv("QT_QPA_PLATFORM", QByteArray("vnc:size=900x800:port=") + QByteArray::number(vncPort));
    QApplication app(argc, argv);
    TestUserInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_userinput.moc"
