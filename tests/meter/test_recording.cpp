// Recording live samples, saving the live list and the automatic dump,
// against the simulator, with a clock of the test's own.

#include "common/timer.h"
#include "fixture.h"
#include "liveframe.h"
#include "meter/panel.h"
#include "meter/pictures.h"
#include "platform/grid.h"
#include "platform/recordlistview.h"
#include "platform/toolbar.h"
#include "records/core/filetransferstate.h"
#include "records/core/fulldisk.h"
#include "records/savedialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <cerrno>

namespace {

// Qt Test case for recording live samples to a file, saving the live list and the automatic dump
// of a full list, run against a simulated line. init resets the module state, sets the test clock
// to a fixed start time, empties the temporary working folder (which is also the current folder)
// and loads a fresh Panel. tick() then moves the clock one second, feeds one frame to the session
// and runs Timer2_Timer, so each tick adds one sample. Recordings go through the Save key, the
// PicSave panel and a scripted file dialog. Results are compared with golden files, the scratch
// file "Fake" and the messages the dialog seam records, with full disks simulated by FullDisk or
// DataFile::setRoomLeft.
QDateTime clockNow;
// Added to the real monotonic time, so a test can make time appear to jump forward;
// dumpTriedAgainWhenRoomIsBack adds 10 s this way.
qint64 skewNs = 0;
// The date and time of the samples are the test's, and so is a jump of the
// monotonic time; waits run as usual.
struct TestClock : Clock
{
    QDateTime now() override { return clockNow; }
    qint64 elapsedNs() override { return Clock::elapsedNs() + skewNs; }
} testClock;

QByteArray golden(const QString& name)
{
    // Reads an expected file from the DORVI_TEST_DATA folder.
    return fileContents(QStringLiteral(DORVI_TEST_DATA "/") + name);
}

QList<QByteArray> lines(const QByteArray& bytes)
{
    // The split is on '\n' only, so each line keeps its '\r'; e.g. "a\r\nb\r\n" gives "a\r", "b\r"
    // after the empty last piece is dropped.
    QList<QByteArray> out = bytes.split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// The messages shown without blocking (a seam answers none of them).
QList<QMessageBox*> notices()
{
    QList<QMessageBox*> out;
    // These boxes only appear after setDialogSeam({}) has replaced the scripted seam with the real
    // dialogs.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) out.append(b);
    return out;
}

// "Fake" holds whole record lines numbered 1, 2, ... after its title line;
// the number of them, or -1.
int wholeLinesInOrder(const QByteArray& fake)
{
    const QList<QByteArray> l = lines(fake);
    // The text must end in CRLF and start with the "No.s" title line; otherwise the result is -1.
    if (!fake.endsWith("\r\n") || l.isEmpty() || !l[0].startsWith("No.s")) return -1;
    // Line i must start with "i" and a tab, contain exactly one '\r' and end with a tab and '\r'.
    // A truncated, doubled or misnumbered line therefore gives -1.
    for (int i = 1; i < l.size(); ++i)
        if (!l[i].startsWith(QByteArray::number(i) + '\t') || l[i].count('\r') != 1 ||
            !l[i].endsWith("\t\r"))
            return -1;
    // The title line is not counted; e.g. a title plus records 1 and 2 gives 2.
    return int(l.size()) - 1;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
    SimLine line;
    ScriptedDialogs dialogs;
    // This folder is made the current folder in initTestCase, so relative names such as "Fake" and
    // the dump files land in it.
    QTemporaryDir work;
    // Replaced in each init and destroyed in cleanup, so no panel outlives its test.
    std::unique_ptr<Panel> p;

    QString path(const QString& name) const { return work.filePath(name); }

    // One statistics tick at the given level, one second after the last.
    void tick(int tenths, bool marked = false)
    {
        // The clock moves before the frame arrives, so the n-th tick after init is stamped n
        // seconds after the start time.
        clockNow = clockNow.addSecs(1);
        // The level is kept so that boards() can resend a frame at the current level with new
        // settings.
        level_ = tenths;
        p->session().takeFrame(liveFrame(tenths, range_, mode_, marked));
        // The statistics handler is called directly instead of waiting for the real timer, so each
        // call is exactly one sample.
        p->Timer2_Timer();
    }
    // The boards as the meter's frames set them.
    void boards(const QString& ca, const QString& sfi, const QString& level)
    {
        // 0x04 is always set, 0x20 is added for "C" and 0x01 for "SLOW"; e.g. "C" with "SLOW"
        // gives 0x25.
        mode_ = quint8(0x04 | (ca == "C" ? 0x20 : 0) | (sfi == "SLOW" ? 0x01 : 0));
        // The range byte is the level's index in this list, e.g. "30-90" gives 5 and "70-130"
        // gives 1.
        range_ = quint8(
            QStringList{"80-140", "70-130", "60-120", "50-110", "40-100", "30-90"}.indexOf(level));
        // Sending one frame at the last level applies the new settings without adding a tick.
        p->session().takeFrame(liveFrame(level_, range_, mode_));
    }
    // Defaults before any call to boards(): range 0, mode 0x04 and a level of 650 tenths.
    quint8 range_ = 0, mode_ = 0x04;
    int level_ = 650;
    // "Save", "By PC Sampling Rate", "OK" with the file chosen in the given filter.
    void startRecording(const QString& file, int filter = 1)
    {
        dialogs.answers.append(ScriptedDialogs::file(file, filter));
        p->Toolbar1_ButtonClick(QStringLiteral("Save"));
        // Save opens PicSave with OptSampling preselected; OK then consumes the scripted file
        // answer and hides the panel.
        QVERIFY(!p->PicSave->isHidden());
        QVERIFY(p->OptSampling->isChecked());
        p->CmdSaveOK->click();
        QVERIFY(p->PicSave->isHidden());
    }
    void saveList(const QString& file, int filter = 1)
    {
        dialogs.answers.append(ScriptedDialogs::file(file, filter));
        p->Toolbar1_ButtonClick(QStringLiteral("Save"));
        p->OptSaveList->click();
        p->CmdSaveOK->click();
    }
    // While recording, the Save key stops it, which is why the tooltip reads "Stop Recording".
    void stop() { p->Toolbar1_ButtonClick(QStringLiteral("Save")); }
    QString tooltip() const { return p->Toolbar1->button(1)->toolTip(); }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : dialogs.of(Platform::DialogRequest::Message))
            out.append(r.text);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(line.start(1));
        // Recordings write the scratch file "Fake" to the current folder, so it must be the
        // working folder.
        QVERIFY(QDir::setCurrent(work.path()));
    }
    void init()
    {
        resetModuleState();
        clockNow = QDateTime(QDate(2016, 3, 23), QTime(10, 0, 0));
        skewNs = 0;
        Clock::set(&testClock);
        // Some tests switch to the real dialogs, so the scripted seam is rebuilt and installed for
        // every test.
        dialogs = {};
        dialogs.install();
        // Folders are removed as well, because some tests create a folder named "Fake" or named
        // like a dump file.
        for (const QString& f :
             QDir(work.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QFileInfo(path(f)).isDir() ? void(QDir(path(f)).removeRecursively())
                                       : void(QFile::remove(path(f)));
        QVERIFY((p = loadedPanel()));
        liveState().SampleTick = 1; // every tick takes a sample
    }
    void cleanup() { p.reset(); }

    void recordingFiles_data()
    {
        // Filter 1 writes tab-separated .dvrk files and filter 2 writes comma-separated .csv
        // files; "title" is the line expected in "Fake" right after the start.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("tab") << 1 << "recording_tab.dvrk"
                             << QByteArray("No.s\tDate Time\tdB\t\r\n");
        QTest::newRow("comma") << 2 << "recording_comma.csv" << QByteArray("No.s,Date Time,dB\r\n");
    }
    void recordingFiles()
    {
        QFETCH(QString, file);
        boards(QStringLiteral("A"), QStringLiteral("FAST"), QStringLiteral("30-90"));
        startRecording(path(file), fetch<int>("filter"));
        QVERIFY(recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Stop Recording"));
        QCOMPARE(p->LblFileName->text(), file);
        QVERIFY(!p->LblRec->isHidden());
        // The title line is in "Fake" as soon as recording starts, before any sample arrives.
        QTEST(fileContents(QStringLiteral("Fake")), "title");

        tick(601);
        QCOMPARE(p->LblCount->text(), QStringLiteral("1"));
        QCOMPARE(p->LblRec->text(), QStringLiteral("Rec"));
        // The second sample is sent marked.
        tick(653, true);
        tick(580);
        stop();
        QVERIFY(!recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Save As"));
        QVERIFY(p->LblRec->isHidden());
        // Stopping copies the records into the chosen file and clears the count, the file name,
        // the recording maximum and the recorded-line counter.
        QCOMPARE(p->LblCount->text(), QString());
        QCOMPARE(p->LblFileName->text(), QString());
        QCOMPARE(fileContents(path(file)), golden(file));
        QCOMPARE(liveState().RecMaxText, QString());
        QCOMPARE(recordingState().RecordedLines, 0LL);
        QVERIFY(!fileTransferState().FileChosen);
    }

    void stoppedWithNothingAboveZero()
    {
        boards(QStringLiteral("A"), QStringLiteral("FAST"), QStringLiteral("30-90"));
        startRecording(path(QStringLiteral("empty.dvrk")));
        stop();
        QCOMPARE(fileContents(path(QStringLiteral("empty.dvrk"))),
                 golden(QStringLiteral("recording_empty.dvrk")));
    }

    void listFiles_data()
    {
        // Filter 3 ("All Files") writes the tab format, so it is compared with the same golden
        // file as filter 1.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("tab") << 1 << "list_tab.dvrk";
        QTest::newRow("comma") << 2 << "list_comma.csv";
        QTest::newRow("all files is tab") << 3 << "list_tab.dvrk";
    }
    void listFiles()
    {
        boards(QStringLiteral("C"), QStringLiteral("SLOW"), QStringLiteral("70-130"));
        samplingState().PcSamplingTime = 2;
        LiveState& s = liveState();
        // The header of a saved list takes these live statistics; "90.2*" is a level carried with
        // its star as the grid shows it.
        s.MaxLevel = 94;
        s.MaxTime = QStringLiteral("2016/03/23 10:00:05");
        s.SelText = QStringLiteral("98.1");
        s.LeqText = QStringLiteral("92.3");
        const QStringList times = {"2016/03/23 10:00:03", "2016/03/23 10:00:05",
                                   "2016/03/23 10:00:07"};
        const QStringList levels = {"88.4", "94.0", "90.2*"};
        for (int i = 0; i < 3; ++i)
            p->liveRecords().append(QString::number(i + 1), times[i], levels[i]);
        QString shownCaption;
        p->setWindowTitle(QStringLiteral("PANEL   V10.05"));
        // The target has no extension, and the check below shows that none is added.
        const QString target = path(QStringLiteral("saved"));
        saveList(target, fetch<int>("filter"));
        QCOMPARE(fileContents(target), golden(fetch<QString>("file")));
        QCOMPARE(p->windowTitle(), QStringLiteral("PANEL   V10.05"));
        QVERIFY(!fileTransferState().FileChosen);
        QVERIFY(!QFile::exists(target + QStringLiteral(".dvrk"))); // no extension is added
        QCOMPARE(dialogs.of(Platform::DialogRequest::SaveFile).first().filter,
                 QStringLiteral(
                     "Data Files (*.dvrk)|*.dvrk|Data Files (*.csv)|*.csv|All Files (*.*)|*.*|"));
        QVERIFY(dialogs.of(Platform::DialogRequest::SaveFile).first().confirmOverwrite);
    }

    void emptyListSave()
    {
        saveList(path(QStringLiteral("empty-list.dvrk")));
        const QList<QByteArray> l = lines(fileContents(path(QStringLiteral("empty-list.dvrk"))));
        QCOMPARE(l.size(), 10);
        QCOMPARE(l[5], QByteArray(" 0\r"));
        QCOMPARE(l[9], QByteArray("No.s\tDate Time\tdB\t\r"));
    }

    void cancelledDialogChangesNothing()
    {
        p->Toolbar1_ButtonClick(QStringLiteral("Save"));
        // Without a scripted answer the file dialog is cancelled, so no recording starts, no
        // "Fake" appears and the cancelled list save writes no file.
        p->CmdSaveOK->click(); // the default answer of a file dialog here is a cancel
        QVERIFY(!recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Save As"));
        QVERIFY(!QFile::exists(QStringLiteral("Fake")));
        p->Toolbar1_ButtonClick(QStringLiteral("Save"));
        p->OptSaveList->click();
        p->CmdSaveOK->click();
        QCOMPARE(QDir(work.path()).entryList(QDir::Files).size(), 0);
    }

    void startsAtAnyListRecord()
    {
        // 56 samples go into the live list before recording starts, to show that a recording may
        // begin at any list record.
        for (int i = 0; i < 56; ++i)
            tick(600);
        QCOMPARE(liveState().LiveCount, 56LL);
        startRecording(path(QStringLiteral("r.dvrk")));
        tick(610);
        // The grid keeps the live numbering, so row 57 shows 57, while the file numbers its
        // records from 1. The tick's time is 10:00:57 and 610 tenths is written as 61.0.
        QCOMPARE(p->GridN[0]->textMatrix(57, 0), QStringLiteral("57"));
        stop();
        const QList<QByteArray> l = lines(fileContents(path(QStringLiteral("r.dvrk"))));
        // 9 header lines, the title line and one record make 11.
        QCOMPARE(l.size(), 11);
        QVERIFY(l[10].startsWith("1\t2016/03/23 10:00:57\t61.0\t"));
    }

    void twoRecordingsInARow()
    {
        startRecording(path(QStringLiteral("one.dvrk")));
        tick(900);
        tick(700);
        stop();
        // This third tick falls between the recordings, so the 95.0 dB level becomes the maximum
        // of neither file.
        tick(950); // between recordings: counts for neither
        startRecording(path(QStringLiteral("two.dvrk")));
        tick(650);
        tick(800);
        tick(640);
        stop();
        const QList<QByteArray> two = lines(fileContents(path(QStringLiteral("two.dvrk"))));
        // "two" holds ticks 4 to 6; its maximum of 80.0 dB comes from tick 5 at 10:00:05, and its
        // 13 lines are 10 plus 3 records.
        QCOMPARE(two[5], QByteArray("80.0\r"));
        QCOMPARE(two[6], QByteArray("2016/03/23 10:00:05\r"));
        QCOMPARE(two.size(), 13);
        QVERIFY(two[10].startsWith("1\t"));
        QVERIFY(two[12].startsWith("3\t"));
        const QList<QByteArray> one = lines(fileContents(path(QStringLiteral("one.dvrk"))));
        QCOMPARE(one[5], QByteArray("90.0\r"));
    }

    void samplingTimeAtTheStop()
    {
        startRecording(path(QStringLiteral("r.dvrk")));
        tick(600);
        samplingState().PcSamplingTime = 7;
        tick(600);
        stop();
        QCOMPARE(lines(fileContents(path(QStringLiteral("r.dvrk"))))[1], QByteArray(" 7\r"));
    }

    void okWhileRecordingOnlyHides()
    {
        startRecording(path(QStringLiteral("r.dvrk")));
        tick(600);
        p->PicSave->show();
        p->OptSaveList->click();
        // While recording, OK only hides PicSave: the list is not saved and no second file dialog
        // is asked.
        p->CmdSaveOK->click();
        QVERIFY(p->PicSave->isHidden());
        QVERIFY(recordingState().Recording);
        QCOMPARE(dialogs.of(Platform::DialogRequest::SaveFile).size(), 1);
        stop();
    }

    void stopsByItselfAtTheLimit()
    {
        recordingState().RecordLimit = 5;
        startRecording(path(QStringLiteral("full.dvrk")));
        // With RecordLimit 5, the fifth sample ends the recording by itself; the file then has 9
        // header lines, the title and 5 records, 15 lines.
        for (int i = 0; i < 5; ++i)
            tick(600 + i);
        QVERIFY(!recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Save As"));
        const QList<QByteArray> l = lines(fileContents(path(QStringLiteral("full.dvrk"))));
        QCOMPARE(l.size(), 9 + 1 + 5);
        QVERIFY(l.last().startsWith("5\t"));
        // After the limit, a tick still joins the live list but not the finished file.
        tick(700);
        QCOMPARE(liveState().LiveCount, 6LL);
        QCOMPARE(lines(fileContents(path(QStringLiteral("full.dvrk")))).size(), 15);
    }

    void recordingStatisticsStartEmpty()
    {
        LiveState& s = liveState();
        s.RecLeqText = QStringLiteral("99.9");
        s.RecSelText = QStringLiteral("99.9");
        s.RecMaxText = QStringLiteral("99.9");
        s.RecMaxTime = QStringLiteral("old");
        startRecording(path(QStringLiteral("r.dvrk")));
        stop();
        const QList<QByteArray> l = lines(fileContents(path(QStringLiteral("r.dvrk"))));
        QCOMPARE(l[5], QByteArray(" 0\r"));
        QCOMPARE(l[6], QByteArray("\r"));
        QCOMPARE(l[7], QByteArray("\r"));
        QCOMPARE(l[8], QByteArray("\r"));
    }

    // ---- Nothing is lost ----

    void lostMeterKeepsTheRecording()
    {
        const QString file = path(QStringLiteral("lost.dvrk"));
        startRecording(file);
        tick(600);
        tick(610);
        line.sim.setLiveFrames(true);
        Platform::setDialogSeam({}); // the real message, which must not hold anything up
        p->session().ResetAndResync();
        QVERIFY(!recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Save As"));
        const QList<QByteArray> l = lines(fileContents(file));
        QCOMPARE(l.size(), 12);
        QCOMPARE(l[8], QByteArray("60.5\r")); // Leq of the recording
        QCOMPARE(liveState().LiveCount, 0LL);
        QCOMPARE(recordingState().RecordedLines, 0LL);
        // Told without holding the ticks up: samples go on while it shows.
        QCOMPARE(notices().size(), 1);
        QMessageBox* box = notices().first();
        QVERIFY(!box->isModal());
        QVERIFY(box->text().contains(QStringLiteral("meter stopped answering")));
        QVERIFY(
            !box->text().contains(QLatin1Char('\r'))); // line breaks as a message box shows them
        QVERIFY2(box->text().contains(
                     QStringLiteral("2 records are in %1").arg(QDir::toNativeSeparators(file))),
                 qPrintable(box->text()));
        // Ticks after the resync start a new live count at 1 and 2 while the box is still open, so
        // the message does not hold the ticks up.
        tick(620);
        tick(620);
        QCOMPARE(liveState().LiveCount, 2LL);
        QVERIFY(box->isVisible());
        box->close();
    }

    void closeKeepsTheRecording_data()
    {
        // Each row closes the panel either while recording or from inside the final copy, during
        // its first progress report.
        QTest::addColumn<bool>("stopped"); // closed while the stopped recording's file is written
        QTest::newRow("while recording") << false;
        QTest::newRow("during the final write") << true;
    }
    void closeKeepsTheRecording()
    {
        // One close ends the program, with the recording whole in its file.
        startRecording(path(QStringLiteral("closed.dvrk")));
        for (int i = 0; i < 20; ++i)
            tick(600 + i);
        QSignalSpy ended(p.get(), &Panel::unloaded);
        long long copiedAtClose = -1;
        if (fetch<bool>("stopped")) {
            connect(&p->session(), &Meter::Session::stopProgress, this, [&](long long copied) {
                // Only the first progress report closes, and at that point unloaded has not been
                // emitted yet, because the close waits for the copy to finish.
                if (copiedAtClose >= 0) return;
                copiedAtClose = copied;
                p->close(); // the copy runs events: the user's close comes in here
                QCOMPARE(ended.size(), 0);
            });
            stop();
            QVERIFY(copiedAtClose >= 0 && copiedAtClose < 21); // the title and 20 lines
        } else {
            p->close();
        }
        // QTRY lets events run until the deferred end arrives.
        QTRY_COMPARE(ended.size(), 1);
        const QByteArray file = fileContents(path(QStringLiteral("closed.dvrk")));
        // Everything from the title on must be exactly 20 whole records in order, with no message
        // shown.
        QCOMPARE(wholeLinesInOrder(file.mid(file.indexOf("No.s"))), 20);
        QVERIFY(messages().isEmpty());
    }

    void fullDisk_data()
    {
        // "mount" picks a real mounted file system or the seam inside FullDisk; "roomAgain" frees
        // space before the first stop.
        QTest::addColumn<bool>("mount");
        QTest::addColumn<bool>("roomAgain"); // before the stop
        QTest::newRow("tmpfs, room again") << true << true;
        QTest::newRow("tmpfs, stopped while full") << true << false;
        QTest::newRow("seam, room again") << false << true;
        QTest::newRow("seam, stopped while full") << false << false;
    }
    void fullDisk()
    {
        FullDisk disk(fetch<bool>("mount"));
        if (fetch<bool>("mount") && !disk.mounted()) QSKIP("no tmpfs may be mounted here");
        QVERIFY(QDir::setCurrent(disk.path()));
        // The guard brings the current folder back to the work folder on every way out of the
        // test, including the early return.
        const auto back = qScopeGuard([this] { QDir::setCurrent(work.path()); });
        const QString target = disk.filePath(QStringLiteral("old.dvrk"));
        const QByteArray old = "Real Time\r\nan earlier recording\r\n";
        QVERIFY(DataFile::saveFile(target, old));
        startRecording(target);
        tick(600);
        tick(601);

        // Full: lines wait, one message tells it and the ticks go on.
        disk.fill();
        Platform::setDialogSeam({});
        // Ticks go on until the one notice appears, with at most 400 tries.
        for (int i = 0; i < 400 && notices().isEmpty(); ++i)
            tick(600 + i % 50);
        QCOMPARE(notices().size(), 1);
        QMessageBox* box = notices().first();
        QVERIFY(!box->isModal());
        const QString fake = QDir::toNativeSeparators(disk.filePath(QStringLiteral("Fake")));
        // The notice names "Fake" with native separators and the system's text for ENOSPC.
        QVERIFY2(box->text().contains(fake) && box->text().contains(qt_error_string(ENOSPC)),
                 qPrintable(box->text()));
        const long long listed = liveState().LiveCount;
        const long long recorded = recordingState().RecordedLines;
        // Records that cannot be written still count in both the live list and the recording.
        for (int i = 0; i < 5; ++i)
            tick(700);
        QCOMPARE(liveState().LiveCount, listed + 5);
        QCOMPARE(recordingState().RecordedLines, recorded + 5);
        QCOMPARE(notices().size(), 1); // once, not at every tick
        const int inFake = wholeLinesInOrder(fileContents(QStringLiteral("Fake")));
        // "Fake" holds at least the two records written before the fill, but fewer than have been
        // recorded.
        QVERIFY(inFake >= 2 && inFake < recorded);
        box->close();
        // The scripted seam returns so that later messages are recorded instead of shown.
        dialogs.install();

        if (fetch<bool>("roomAgain")) {
            disk.makeRoom();
            // With room back, one tick writes the 5 waiting records and then its own: recorded +
            // 6.
            tick(710); // the waiting lines first, in order, then its own
            QCOMPARE(wholeLinesInOrder(fileContents(QStringLiteral("Fake"))), recorded + 6);
            stop();
            QVERIFY(messages().isEmpty());
            const QByteArray file = fileContents(target);
            QCOMPARE(wholeLinesInOrder(file.mid(file.indexOf("No.s"))), recorded + 6);
            return;
        }
        // Both full: the sampling ends, the records wait and the key stays "Stop".
        stop();
        QVERIFY(!recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Stop Recording"));
        QCOMPARE(fileContents(target), old); // the earlier file stays whole
        QCOMPARE(messages().size(), 1);
        const QString m = messages()[0];
        // With R records at the fill and F of them in "Fake", the message counts R + 5 records: F
        // in the file and R + 5 - F in memory.
        QVERIFY2(m.contains(QDir::toNativeSeparators(target)) &&
                     m.contains(qt_error_string(ENOSPC)) &&
                     m.contains(QStringLiteral("Its %1 records are kept: the first %2 in the "
                                               "file \"Fake\", the last %3 in memory")
                                    .arg(recorded + 5)
                                    .arg(inFake)
                                    .arg(recorded + 5 - inFake)) &&
                     m.contains(QStringLiteral("tries again")),
                 qPrintable(m));
        QCOMPARE(wholeLinesInOrder(fileContents(QStringLiteral("Fake"))), inFake);
        // A sample after the stop joins only the live list, so the header maximum below stays 70.0
        // and not 95.0.
        tick(950); // joins the live list only, and not the header's maximum

        // Room again: the next stop writes every record, in order.
        disk.makeRoom();
        // A second stop with room writes all R + 5 records in order, and adds a second message.
        stop();
        QCOMPARE(tooltip(), QStringLiteral("Save As"));
        const QByteArray file = fileContents(target);
        QCOMPARE(wholeLinesInOrder(file.mid(file.indexOf("No.s"))), recorded + 5);
        QCOMPARE(lines(file)[5], QByteArray("70.0\r"));
        QCOMPARE(messages().size(), 2);

        // A list saved over the same file fails alike and keeps it.
        disk.fill();
        // Saving the list over the same file while the disk is full fails with a message and
        // leaves the file as it was; no stray file is left, only "Fake" and "old.dvrk".
        saveList(target);
        QCOMPARE(fileContents(target), file);
        QCOMPARE(messages().size(), 3);
        QVERIFY(messages()[2].contains(QDir::toNativeSeparators(target)) &&
                messages()[2].contains(qt_error_string(ENOSPC)));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{"Fake", "old.dvrk"}));
    }

    void closeWhileBothFull_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no keeps it running") << false;
        QTest::newRow("yes closes") << true;
    }
    void closeWhileBothFull()
    {
        FullDisk disk(false);
        QVERIFY(QDir::setCurrent(disk.path()));
        const auto back = qScopeGuard([this] { QDir::setCurrent(work.path()); });
        const QString target = disk.filePath(QStringLiteral("r.dvrk"));
        startRecording(target);
        // One record is written before the fill, and the next two wait in memory, which gives the
        // expected "the last 2 of its 3 records are lost".
        tick(600);
        disk.fill();
        tick(610);
        tick(620);
        QSignalSpy ended(p.get(), &Panel::unloaded);
        Platform::DialogAnswer answer;
        answer.accepted = fetch<bool>("yes");
        dialogs.answers.append(answer);
        // Closing with records waiting asks a yes/no question; yes ends the program, while no
        // keeps it running with the key still "Stop Recording".
        p->close();
        QCOMPARE(messages().size(), 2); // "Fake" full, then the question
        const Platform::DialogRequest asked = dialogs.of(Platform::DialogRequest::Message)[1];
        QVERIFY(asked.yesNo);
        QVERIFY2(asked.text.contains(QStringLiteral("the last 2 of its 3 records are lost")),
                 qPrintable(asked.text));
        QCOMPARE(ended.size(), answer.accepted ? 1 : 0);
        if (answer.accepted) return;
        QCOMPARE(tooltip(), QStringLiteral("Stop Recording"));
        disk.makeRoom();
        // After room is made, the stop writes all 3 records.
        stop();
        const QByteArray file = fileContents(target);
        QCOMPARE(wholeLinesInOrder(file.mid(file.indexOf("No.s"))), 3);
    }

    void scratchCannotBeCreated()
    {
        // A folder named "Fake" keeps the scratch file from being created, so recording does not
        // start and one message names "Fake".
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Fake")));
        startRecording(path(QStringLiteral("r.dvrk")));
        QVERIFY(!recordingState().Recording);
        QCOMPARE(tooltip(), QStringLiteral("Save As"));
        QCOMPARE(p->LblFileName->text(), QString());
        QVERIFY(p->LblRec->isHidden());
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages()[0].contains(QStringLiteral("\"Fake\"")));
        // A tick after the failed start creates no target file.
        tick(600);
        QVERIFY(!QFile::exists(path(QStringLiteral("r.dvrk"))));
    }

    void scratchRefusedAsTarget()
    {
        // "Fake" is refused as a target for both a recording and a list save, each time with a
        // message, and no such file is made.
        startRecording(path(QStringLiteral("Fake")));
        QVERIFY(!recordingState().Recording);
        QCOMPARE(messages().size(), 1);
        saveList(QStringLiteral("Fake"));
        QCOMPARE(messages().size(), 2);
        QVERIFY(!QFile::exists(QStringLiteral("Fake")));
    }

    void otherSavesLeaveTheRecordingAlone()
    {
        // Another save (a downloaded set's, say) asks the dialog again while
        // the recording runs: its file and separator stay the recording's own.
        startRecording(path(QStringLiteral("rec.csv")), 2);
        tick(600);
        dialogs.answers.append(ScriptedDialogs::file(path(QStringLiteral("other.dvrk")), 1));
        FileTransfer::ShowSaveDialog(p->Cmd, p.get());
        QCOMPARE(fileTransferState().SaveFileName, path(QStringLiteral("other.dvrk")));
        tick(610);
        stop();
        const QList<QByteArray> rec = lines(fileContents(path(QStringLiteral("rec.csv"))));
        // The recording keeps its own file and separator: 12 lines with a comma title, and
        // other.dvrk is never written.
        QCOMPARE(rec.size(), 12);
        QCOMPARE(rec[9], QByteArray("No.s,Date Time,dB\r"));
        QVERIFY(rec[11].startsWith("2,"));
        QVERIFY(!QFile::exists(path(QStringLiteral("other.dvrk"))));
    }

    void finalFileCannotBeWritten()
    {
        // The folder does not exist, so the final copy fails at the stop with a message naming the
        // target.
        const QString target = path(QStringLiteral("no-such-folder/r.dvrk"));
        startRecording(target);
        tick(600);
        stop();
        QVERIFY(!recordingState().Recording);
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages()[0].contains(QDir::toNativeSeparators(target)));
        // "Fake" is kept, holding its title and one record.
        QCOMPARE(lines(fileContents(QStringLiteral("Fake"))).size(), 2); // kept
    }

    void refusedWhileStopping()
    {
        // While a stop is still in progress, Save does not open PicSave, and even a direct OK in
        // mode 1 asks no dialog.
        recordingState().Stopping = true;
        p->Toolbar1_ButtonClick(QStringLiteral("Save"));
        QVERIFY(p->PicSave->isHidden());
        p->SaveMode = 1;
        p->CmdSaveOK_Click();
        QCOMPARE(dialogs.asked.size(), 0);
        recordingState().Stopping = false;
    }

    // ---- The automatic dump ----

    void dumpOfAFullList()
    {
        // With ListLimit 3, the fourth sample asks for the dump instead of adding a row.
        recordingState().ListLimit = 3;
        const int levels[] = {653, 653, 660};
        for (int i = 0; i < 3; ++i)
            tick(levels[i], i == 1);
        QCOMPARE(p->GridN[0]->rows(), 4);
        // The dump file is named from the tick's time as month, day, hour, minute and second:
        // 10:15:29 plus the tick's second gives 0323101530.
        clockNow = QDateTime(QDate(2016, 3, 23), QTime(10, 15, 29));
        tick(700); // asks for the dump: no row of its own
        QCOMPARE(fileContents(QStringLiteral("0323101530.dvrk")),
                 golden(QStringLiteral("0323101530.dvrk")));
        // After the dump only the header row is left, and the live count stays at the 3 dumped
        // records.
        QCOMPARE(p->GridN[0]->rows(), 1);
        QCOMPARE(liveState().LiveCount, 3LL);
        QCOMPARE(p->windowTitle(), QStringLiteral("PANEL   V10.05"));
        tick(710);
        tick(720);
        QCOMPARE(p->GridN[0]->rows(), 3);
        // Numbering goes on after the dump, so the first new row is 4.
        QCOMPARE(p->GridN[0]->textMatrix(1, 0), QStringLiteral("4"));
        tick(730);
        clockNow = QDateTime(QDate(2016, 3, 23), QTime(10, 20, 0));
        // The records 4 to 6 fill the list again, and this tick dumps them to 0323102001.dvrk: a
        // title line plus 3 records.
        tick(740); // the next dump, three records later
        const QList<QByteArray> next = lines(fileContents(QStringLiteral("0323102001.dvrk")));
        QCOMPARE(next.size(), 4);
        QVERIFY(next[1].startsWith("4\t"));
    }

    void dumpThatCannotBeWritten()
    {
        recordingState().ListLimit = 2;
        tick(600);
        tick(600);
        clockNow = QDateTime(QDate(2016, 3, 23), QTime(11, 0, 0));
        // A folder with the dump's name (11:00:00 plus one second) keeps the dump from being
        // written.
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("0323110001.dvrk")));
        tick(600);
        tick(600);
        tick(600);
        // Three failing ticks show only one message, raised without a modal wait, and the two
        // listed records stay.
        QCOMPARE(messages().size(), 1);
        QVERIFY(dialogs.of(Platform::DialogRequest::Message)[0].modeless); // raised in a tick
        QCOMPARE(p->GridN[0]->rows(), 3);                                  // kept
        // After Refresh and one more tick, the grid holds its header and a single record.
        p->Toolbar1_ButtonClick(QStringLiteral("Refresh"));
        tick(600);
        QCOMPARE(p->GridN[0]->rows(), 2);
    }

    void dumpTriedAgainWhenRoomIsBack()
    {
        recordingState().ListLimit = 2;
        tick(600);
        tick(600);
        DataFile::setRoomLeft(0);
        // The guard restores unlimited room on every way out of the test.
        const auto room = qScopeGuard([] { DataFile::setRoomLeft(std::nullopt); });
        tick(600); // the dump fails: the list is kept
        QCOMPARE(messages().size(), 1);
        DataFile::setRoomLeft(std::nullopt);
        // Right after room returns, the dump is not retried yet, and the list keeps its header
        // plus 2 records.
        tick(600); // too soon for another try
        QCOMPARE(p->GridN[0]->rows(), 3);
        // Moving the monotonic time 10 s forward lets the next tick retry the dump; it succeeds,
        // empties the list and tells, without a modal wait, that the list "grows again".
        skewNs = 10'000'000'000;
        tick(610);
        QCOMPARE(p->GridN[0]->rows(), 1);
        QCOMPARE(messages().size(), 2);
        QVERIFY(dialogs.of(Platform::DialogRequest::Message)[1].modeless);
        QVERIFY(messages()[1].contains(QStringLiteral("grows again")));
        tick(620);
        QCOMPARE(p->GridN[0]->rows(), 2);
    }
};

QTEST_MAIN(TestRecording)
#include "test_recording.moc"
