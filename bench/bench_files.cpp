// Writing and reading data files of a full live list or recording
// (348 000 records); prints "name: value unit" lines.

#include "common/timer.h"
#include "meter/core/livestats.h"
#include "meter/core/meter.h"
#include "meter/core/recording.h"
#include "meter/panel.h"
#include "platform/dialogs.h"
#include "platform/recordlistview.h"
#include "records/core/datafile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Record count shared by the live list, the recording file and the dump, so the three timings
// compare like with like.
constexpr int Records = 348000;

// What the dialog seam answers to a SaveFile request; each save below sets answerFile first, so
// its output lands at that path.
QString answerFile;
// Handed back unchanged as the filter index of every save answer.
int answerFilter = 1;

void report(const char* name, const QElapsedTimer& t)
{
    // The timer counts nanoseconds and is printed in milliseconds with one decimal: 12 345 678 ns
    // prints "12.3 ms".
    std::printf("%s: %.1f ms\n", name, t.nsecsElapsed() / 1e6);
}

// Builds column c of record r: 0 gives the number, 1 a time stamp, and any other value a level.
QString cell(int r, int c)
{
    if (c == 0) return QString::number(r);
    // The hour is 10 plus the thousands of seconds, wrapping every ten hours. For r = 3661 the
    // hour is 10 + 1 = 11, the minute is 61 % 60 = 1 and the second is 1, so the time reads
    // 11:01:01.
    if (c == 1)
        return QStringLiteral("2026/12/08 %1:%2:%3")
            .arg(10 + r / 3600 % 10, 2, 10, QLatin1Char('0'))
            .arg(r / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(r % 60, 2, 10, QLatin1Char('0'));
    // The level climbs in 0.1 steps and repeats every 400 records: r = 3661 gives 3661 % 400 = 61,
    // so 50 + 6.1 = "56.1".
    return QString::number(50 + (r % 400) / 10.0, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the panel's widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    // Files written under a relative name, such as "Fake" and the dumps, land in the temporary
    // directory and go with it.
    QDir::setCurrent(work.path());
    // Answers every dialog without a user. Only SaveFile gets a name and filter; any other kind
    // gets a default-built answer.
    Platform::setDialogSeam([](const Platform::DialogRequest& r) {
        Platform::DialogAnswer a;
        if (r.kind == Platform::DialogRequest::SaveFile) {
            a.fileName = answerFile;
            a.filterIndex = answerFilter;
        }
        return a;
    });

    Panel panel;
    // With both timers off, a tick runs only when the bench calls Timer2_Timer itself.
    panel.Timer1->setEnabled(false);
    panel.Timer2->setEnabled(false);
    RecordRows records;
    for (int r = 1; r <= Records; ++r)
        records.append(cell(r, 0), cell(r, 1), cell(r, 2));
    panel.liveRecords().take(std::move(records));
    LiveState& s = liveState();
    s.LiveCount = Records - 1; // one short of the dump

    // The live list saved.
    QElapsedTimer t;
    answerFile = work.filePath(QStringLiteral("list.dvrk"));
    // The timer starts only after the save form is set up and the list option is chosen, so only
    // the OK handler is measured.
    panel.SaveKey();
    panel.OptSaveList->click();
    t.start();
    panel.CmdSaveOK_Click();
    report("list_save_348000", t);

    // Read back.
    t.start();
    // The file just saved is read back, and its row count shows whether every record was written.
    const DataFile::ReadResult read = DataFile::readFile(answerFile);
    report("list_read_348000", t);
    std::printf("list_read_rows: %d rows\n", int(read.rows.size()));

    // A recording stopped by itself at 348 000 records: "Fake" holds all but
    // the last line, the tick that writes the last one stops it.
    answerFile = work.filePath(QStringLiteral("recording.dvrk"));
    // A second save names recording.dvrk. The list option is not clicked this time, and nothing
    // here is timed.
    panel.SaveKey();
    panel.CmdSaveOK_Click();
    {
        QFile fake(QStringLiteral("Fake"));
        // Opened in Append mode, so the lines are added after whatever the save left in "Fake".
        fake.open(QIODevice::Append);
        QByteArray bytes;
        // r stops below Records, writing Records - 1 lines, the same count stored in RecordedLines
        // next.
        for (int r = 1; r < Records; ++r)
            bytes += DataFile::recordLine(DataFile::Separator::Tab, DataFile::LineForm::Recording,
                                          QString::number(r), cell(r, 1), cell(r, 2));
        fake.write(bytes);
    }
    recordingState().RecordedLines = Records - 1;
    // Gives the session a frame, so the tick has a reading to take.
    panel.session().takeFrame(QByteArray("\x02\x00\x04\x02\x8D\x03", 6));
    s.SampleTick = 1;
    s.LiveCount = Records - 2;
    t.start();
    panel.Timer2_Timer();
    report("recording_automatic_stop_348000", t);
    // The file is parsed only when it holds bytes. An empty or missing file prints 0 lines.
    std::printf("recording_file_lines: %lld lines\n",
                QFile(answerFile).size() > 0 ? (long long)DataFile::readFile(answerFile).rows.size()
                                             : 0LL);
    std::printf("recording_still_running: %d\n", int(recordingState().Recording));

    // The dump of the full live list, at a fresh reading.
    panel.session().takeFrame(QByteArray("\x02\x00\x04\x02\x8D\x03", 6));
    s.SampleTick = 1;
    // The live count is full and nothing has been dumped, so this tick meets the full list.
    s.LiveCount = Records;
    s.DumpedRecords = 0;
    t.start();
    panel.Timer2_Timer();
    report("live_list_dump_348000", t);
    // Dump files are matched in the working directory by a name of ten single characters followed
    // by ".dvrk".
    const QStringList dumps = QDir().entryList({QStringLiteral("??????????.dvrk")}, QDir::Files);
    std::printf("dump_files: %d\n", int(dumps.size()));
    if (!dumps.isEmpty())
        std::printf("dump_size: %.1f MB\n", QFileInfo(dumps.first()).size() / 1e6);
    return 0;
}
