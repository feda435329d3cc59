// Clicks are served at once whatever the line does, and a window opened by
// one holds neither the display nor the samples. The test runs on Qt's VNC
// platform and clicks through an RFB client of its own, so the click
// travels the way a user's does: queued by the window system, delivered by
// the event loop. The line is scripted on a clock of the test's own that
// keeps pace with real time, so it is in the state under test whenever the
// click comes, however busy the machine.

#include "fixture.h"
#include "liveframe.h"
#include "meter/core/liveline.h"
#include "meter/core/scriptedline.h"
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
QElapsedTimer wall; // the user's time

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
            releasedMs = wall.elapsed();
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
    StepClock clock;
    std::unique_ptr<ScriptedPort> port;
    ScriptedDialogs dialogs;
    std::unique_ptr<Panel> p;
    QTimer pace;
    QElapsedTimer paced;

    // The main window on the scripted line, its clock running with the
    // user's, 50 ms at a time at most.
    void load()
    {
        QVERIFY((p = loadedPanel(true, port.get())));
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        paced.start();
        pace.start(5);
    }
    void frames(int fromMs, int toMs, const std::function<QByteArray(int ms)>& frame)
    {
        for (int t = fromMs; t < toMs; t += 100)
            port->arrive(t, frame(t));
    }
    // Clicks "Sampling"; when the button was let go, in the user's ms (-1:
    // the click never came). The prompt after the window is cancelled.
    qint64 clickSampling(Mouse& mouse)
    {
        QToolButton* key = p->Toolbar1->button(3);
        mouse.at = key->mapToGlobal(key->rect().center());
        dialogs.answers.append(ScriptedDialogs::cancel());
        mouse.go.release();
        if (!mouse.clicked.tryAcquire(1, 10000)) return -1;
        return mouse.releasedMs;
    }

private slots:
    void init()
    {
        resetModuleState();
        dialogs = {};
        dialogs.install();
        clock.ns = 1'000'000'000;
        Clock::set(&clock);
        port = std::make_unique<ScriptedPort>(clock);
        connect(&pace, &QTimer::timeout, this, [this] {
            clock.advanceNs(std::min<qint64>(paced.nsecsElapsed(), 50'000'000));
            paced.restart();
        });
    }
    void cleanup()
    {
        pace.stop();
        pace.disconnect();
        p.reset();
        port.reset();
        resetModuleState();
    }

    void dialogFromAClickDuringThePoll()
    {
        // The meter's level changes every second; it holds its frames from
        // 3.0 to 3.8 s, and the click comes while a live attempt polls.
        QList<QPair<qint64, QString>> sent; // when (clock ms), level text
        const qint64 start = clock.ms();
        for (int t = 0; t < 60000; t += 100) {
            if (t >= 3000 && t < 3800) continue;
            const int level = 710 + 10 * (t / 1000);
            port->arrive(t, liveFrame(level, 0x02));
            sent.append({start + t, Meter::TenthsText(uint32_t(level))});
        }
        Mouse mouse;
        QTRY_VERIFY_WITH_TIMEOUT(mouse.connected.available() > 0, 10000);
        load();

        // Each sample: when it was taken and its level.
        QList<QPair<qint64, QString>> rows;
        connect(&p->session(), &Meter::Session::sampled, this, [&] {
            rows.append({clock.ms(), p->GridN[2]->textMatrix(p->GridN[2]->rows() - 1, 0)});
        });
        // The sampling window, held open 3 s; what the display shows meanwhile.
        qint64 opened = 0, closed = 0;
        QStringList shownWhileOpen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<SamplingChoice*>(QApplication::activeModalWidget());
            if (!w || closed) return;
            if (!opened) opened = clock.ms();
            if (!shownWhileOpen.contains(p->ShownLCD->text()))
                shownWhileOpen.append(p->ShownLCD->text());
            if (clock.ms() - opened >= 3000) {
                closed = clock.ms();
                QTest::mouseClick(w->CmdOK, Qt::LeftButton); // the interval, then a cancel
            }
        });
        watch.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(clock.ms() >= start + 3250 && clock.ms() < start + 3800 &&
                                     p->link().live().polling(),
                                 20000);
        QVERIFY(clickSampling(mouse) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(closed > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(clock.ms() >= closed + 1500, 20000);

        // The display went on while the window was open, and so did the
        // samples, each with a level the meter sent less than 0.7 s before.
        const auto fresh = [&](qint64 at, const QString& text) {
            return std::any_of(sent.begin(), sent.end(), [&](const auto& s) {
                return s.second == text && s.first <= at && s.first >= at - 700;
            });
        };
        QVERIFY2(shownWhileOpen.size() >= 3, qPrintable(shownWhileOpen.join(' ')));
        const qsizetype whileOpen = std::count_if(rows.begin(), rows.end(), [&](const auto& r) {
            return r.first >= opened && r.first <= closed;
        });
        QVERIFY2(whileOpen >= 2, qPrintable(QString::number(whileOpen)));
        QVERIFY(rows.last().first > closed);
        for (const auto& [at, text] : std::as_const(rows))
            QVERIFY2(fresh(at, text), qPrintable(QStringLiteral("%1 at %2 ms").arg(text).arg(at)));
        QVERIFY(fresh(clock.ms(), p->ShownLCD->text()));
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
        // most, for a slow test machine) whatever the line does, the live
        // line going on meanwhile.
        const QString state = fetch<QString>("line");
        const QByteArray f = liveFrame(650, 0x02);
        const qint64 start = clock.ms();
        if (state == "frames" || state == "silent") {
            frames(0, state == "silent" ? 2000 : 30000, [&](int) { return f; });
        } else if (state == "split") {
            for (int t = 0; t < 30000; t += 100) {
                port->arrive(t, f.left(3));
                port->arrive(t + 40, f.mid(3));
            }
        } else if (state == "noise") {
            for (int t = 0; t < 30000; t += 7)
                port->arrive(t, QByteArray("\x55\x02", 2));
        } else if (state == "unreadable") {
            // Frames that pair into frames, byte by byte.
            const QByteArray twin = liveFrame(0x0302, 0x00);
            for (int t = 0; t < 30000; t += 58)
                for (int j = 0; j < 6; ++j)
                    port->arrive(t + 10 * j, twin.mid(j, 1));
        }
        // The state under test, and how long it lasts.
        const auto inState = [&] {
            const qint64 at = clock.ms() - start;
            Meter::LiveLine& live = p->link().live();
            if (state == "silent") return at >= 2100 && at < 2900 && live.polling();
            if (state == "lost" || state == "unreadable") return p->session().resynchronising();
            if (state == "noise") return at >= 1500;
            return at >= 1500 && p->LblCOM->text() == "COM1" && p->ShownLCD->text() == "65.0";
        };
        Mouse mouse;
        QTRY_VERIFY_WITH_TIMEOUT(mouse.connected.available() > 0, 10000);
        load();
        QTRY_VERIFY_WITH_TIMEOUT(inState(), 20000);

        qint64 shownMs = 0;
        bool heldWhenShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<SamplingChoice*>(QApplication::activeModalWidget());
            if (!w || shownMs) return;
            shownMs = wall.elapsed();
            heldWhenShown = inState();
            QTest::mouseClick(w->CmdOK, Qt::LeftButton);
        });
        watch.start(2);
        const qint64 released = clickSampling(mouse);
        QVERIFY(released >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(shownMs > 0, 10000);
        const qint64 took = shownMs - released;
        qInfo("%s: the click was served in %lld ms", qPrintable(state), took);
        QVERIFY(heldWhenShown);
        QVERIFY2(took < 500, qPrintable(QString::number(took)));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    }
};

// Qt's VNC platform keeps its screen until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqvnc.so\n";
}

int main(int argc, char** argv)
{
    wall.start();
    vncPort = freeVncPort();
    qputenv("QT_QPA_PLATFORM", QByteArray("vnc:size=900x800:port=") + QByteArray::number(vncPort));
    QApplication app(argc, argv);
    TestUserInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_userinput.moc"
