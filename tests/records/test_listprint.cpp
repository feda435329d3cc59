// The printed listing, to PDF and read back with pdftotext: its lines, the
// prompt for records per line, copies, the mends around the run, and what
// a real print system makes of it.

#include "listfixture.h"
#include "platform/grid.h"
#include "records/core/listing.h"
#include "records/filelist.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds n rows numbered first to first+n-1. The minute is i%60 and is zero-padded. The level is
// 40+i%60, a dot, then i%10, so i=7 gives "7", "2016/03/23 10:07:00", "47.7". When n is 0 the rows
// are empty.
RecordRows records(int n, int first = 1)
{
    RecordRows rows;
    for (int i = first; i < first + n; ++i)
        rows.append(QString::number(i),
                    QStringLiteral("2016/03/23 10:%1:00").arg(i % 60, 2, 10, QChar('0')),
                    QStringLiteral("%1.%2").arg(40 + i % 60).arg(i % 10));
    return rows;
}

// Header captions passed to every window that show() opens. theHeader checks that each value comes
// back in the printed header, and that the maximum is joined with its time.
const QMap<QString, QString> Captions{{"BoardCA", "A"},
                                      {"BoardSFI", "FAST"},
                                      {"BoardLevel", "30-90"},
                                      {"BoardMaxdB", "65.3*"},
                                      {"BoardMaxTime", "2016/03/23 10:00:02"},
                                      {"BoardSEL", "67.0"},
                                      {"BoardLeq", "62.2"}};

// With -layout, pdftotext keeps the columns in place so that recordLines can match them. With
// -bbox, it writes each word's box for columnsRightAligned. "-" sends the text to stdout. If the
// tool is missing or takes longer than 30 s, the result is whatever stdout held, which may be
// empty.
QString pdfText(const QString& pdf, bool bbox = false)
{
    QProcess p;
    p.start("pdftotext", bbox ? QStringList{"-bbox", pdf, "-"} : QStringList{"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the value of the "Title:" field from pdfinfo, whether it is the first line or a later one,
// and cuts it at the line end. The result is empty when the field is absent or pdfinfo fails.
QString pdfTitle(const QString& pdf)
{
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    return info.section(QRegularExpression("(^|\n)Title: +"), 1).section('\n', 0, 0);
}

// The record lines: the first cell is a number, then a date.
QStringList recordLines(const QString& text)
{
    // A line counts only when, after leading blanks, it starts with a number and then a full date
    // and time. Header lines begin with "-" and never match. Matches are simplified so that
    // callers can split on single spaces.
    static const QRegularExpression record(R"(^\s*\d+\s+\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)");
    QStringList out;
    for (const QString& line : text.split('\n'))
        if (record.match(line).hasMatch()) out << line.simplified();
    return out;
}

// A print system of the test's own: cupsd on a socket in a temporary
// folder, with one cups-pdf queue that writes its PDFs into that folder.
class PrintSystem
{
public:
    // Holds the socket, both config files, the spool, the state and the out folder. All of these
    // go away with the object.
    QTemporaryDir dir;
    // The process id in the name keeps concurrent runs from sharing one queue.
    const QString queue = QStringLiteral("DorviTest%1").arg(getpid());
    QString socket() const { return dir.filePath("cups.sock"); }
    QString out() const { return dir.filePath("out"); }
    // cups-pdf reads a queue's own settings from here only.
    QString pdfConf() const { return "/etc/cups/cups-pdf-" + queue + ".conf"; }

    // The per-queue cups-pdf settings live in /etc, outside the temporary folder, so they are
    // removed by hand. cupsd is killed if it has not ended 10 s after terminate.
    ~PrintSystem()
    {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000)) cupsd_.kill();
        QFile::remove(pdfConf());
    }

    // Empty when the queue takes jobs, else why there is none.
    QString start()
    {
        // setUp runs at most once. Every later call returns the same reason, or empty once the
        // queue worked.
        if (!why_) why_ = setUp();
        return *why_;
    }

    // A CUPS tool run on this print system: its output, none when it
    // failed or did not end in time.
    std::optional<QString> run(const QString& tool, const QStringList& args) const
    {
        QProcess p;
        // -h points each tool at this cupsd's socket rather than at any system scheduler.
        p.start(path(tool), QStringList{"-h", socket()} + args);
        const bool ended = p.waitForFinished(20000);
        if (!ended) p.kill();
        // A timeout, a crash and a nonzero exit all count as failure, so callers can test the
        // result as a bool.
        if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The jobs the queue made, pending or done.
    int jobs() const
    {
        // -W all lists completed jobs too, so the count only grows with each job taken. Each job
        // is one output line. The result is -1 when lpstat fails.
        const auto listed = run("lpstat", {"-W", "all", "-o", queue});
        return listed ? int(listed->count('\n')) : -1;
    }

private:
    QProcess cupsd_;
    std::optional<QString> why_;

    static QString path(const QString& tool)
    {
        const QString found = QStandardPaths::findExecutable(tool);
        // Falls back to /usr/sbin, where cupsd and lpadmin usually live outside a normal PATH. The
        // result is empty when the tool is found in neither place.
        return found.isEmpty() ? QStandardPaths::findExecutable(tool, {"/usr/sbin"}) : found;
    }

    // Returns empty when the queue accepts jobs; otherwise it returns a short reason, which start
    // caches and the test prints when it skips.
    QString setUp()
    {
        const QString ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
        if (path("cupsd").isEmpty() || !QFile::exists(ppd)) return "no cupsd or cups-pdf here";
        if (geteuid() != 0) return "the cups-pdf backend runs only as root";
        const QString d = dir.path();
        // Counts as success only when the file opened and every UTF-8 byte was written.
        const auto write = [](const QString& file, const QString& text) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
        };
        // The print system's filters run as its own user.
        QDir(d).mkpath("out");
        QDir(d).mkpath("tmp");
        // 0755 lets the print system's own user reach the folder. The 01777 mode on tmp lets that
        // user write there, with the sticky bit.
        chmod(QFile::encodeName(d).constData(), 0755);
        chmod(QFile::encodeName(d + "/tmp").constData(), 01777);
        // cupsd listens only on the socket, with browsing off. Its default policy allows every
        // operation without authentication, so lpadmin, cupsreject and cupsaccept work.
        // cups-files.conf puts every root, spool, cache and log under the temp folder. "Out" sends
        // cups-pdf's PDFs into out().
        if (!write(d + "/cupsd.conf", "Listen " + socket() +
                                          "\nBrowsing No\nLogLevel warn\n"
                                          "DefaultAuthType None\n<Policy default>\n<Limit All>\n"
                                          "Order deny,allow\n</Limit>\n</Policy>\n") ||
            !write(d + "/cups-files.conf",
                   QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                  "StateDir %1/state\nTempDir %1/tmp\nPrintcap %1/printcap\n"
                                  "ErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                  "PageLog %1/page_log\n")
                       .arg(d)) ||
            !write(pdfConf(), "Out " + out() + "\n"))
            return "cannot write its settings";
        cupsd_.setProgram(path("cupsd"));
        // -f keeps cupsd in the foreground so the QProcess owns it and can terminate it. -c and -s
        // select the two files written above.
        cupsd_.setArguments({"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        // It goes with the test, even when the test is killed.
        cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        cupsd_.start();
        // Polls until lpstat reports the scheduler running. waitForFinished(100) both spaces out
        // the polls and notices when cupsd has exited. The give-up message carries the last 300
        // characters of cupsd's error log.
        for (QDeadlineTimer until(20000); run("lpstat", {"-r"}) != "scheduler is running\n";)
            if (until.hasExpired() || cupsd_.waitForFinished(100) ||
                cupsd_.state() == QProcess::NotRunning)
                return "cupsd does not answer: " + fileContents(d + "/error_log").right(300);
        // -E enables the queue and makes it accept jobs. The device URI sends jobs to the cups-pdf
        // backend.
        if (!run("lpadmin", {"-p", queue, "-E", "-v", "cups-pdf:/" + queue, "-P", ppd}))
            return "lpadmin cannot add a cups-pdf queue";
        return {};
    }
};

} // namespace

// Each test scripts its dialogs through script. p is a fresh panel per test, dir holds the PDFs,
// and w becomes null once its window is deleted. printSystem is shared by every test and starts
// only when throughPrintSystem asks for it.
class TestListPrint : public QObject
{
    Q_OBJECT
    Script script;
    std::unique_ptr<Panel> p;
    QTemporaryDir dir;
    QPointer<RecordListWindow> w;
    QString pdf;
    PrintSystem printSystem;

    void show(int n) { w = showFileInWindow("FileListReal", "list.dvrk", Captions, records(n)); }
    // Printer, note and the answers to the prompt, then "Print".
    void print(const QStringList& answers, int copies = 1)
    {
        // The scripted order follows the dialogs: first the printer dialog (the PDF path and
        // copies), then the note, acknowledged with an empty answer, then one text for each time
        // the records-per-line prompt appears.
        script.printer(pdf, copies);
        script.answer({});
        for (const QString& a : answers)
            script.text(a);
        w->Toolbar1_ButtonClick("Print");
    }
    // How many times the records-per-line prompt was shown.
    int prompts() const { return int(script.of(Platform::DialogRequest::Input).size()); }

private slots:
    void initTestCase()
    {
        // The print system is looked for once, at the first print: only
        // the test's own is ever there.
        qputenv("CUPS_SERVER", QFile::encodeName(printSystem.socket()));
    }
    void init()
    {
        // Removing the PDF lets tests that expect no output check that the file is absent.
        p = freshPanel(script);
        pdf = dir.filePath(QStringLiteral("listing.pdf"));
        QFile::remove(pdf);
    }
    void cleanup()
    {
        // A busy cursor left behind would mean printing ended without restoring it.
        QVERIFY(!QApplication::overrideCursor());
        // Windows are unloaded before the panel they belong to is reset.
        Windows::unloadAll();
        p.reset();
        Platform::setDialogSeam({});
    }

    void groupsOfRecords_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("perLine");
        QTest::addColumn<QString>("firsts");
        // Seven records at three per line gives lines starting at records 1, 4 and 7. Zero records
        // gives no record lines. An answer of "1.5" prints one per line.
        QTest::newRow("7 by 3") << 7 << "3"
                                << "1 4 7";
        QTest::newRow("none") << 0 << "5"
                              << "";
        QTest::newRow("1.5 gives 1") << 3 << "1.5"
                                     << "1 2 3";
    }
    void groupsOfRecords()
    {
        show(fetch<int>("records"));
        const QString caption = w->windowTitle();
        QStringList captions;
        // Collects every caption the window takes while it prints, since the progress is shown
        // there.
        connect(w, &QWidget::windowTitleChanged, this, [&](const QString& t) { captions << t; });
        print({fetch<QString>("perLine")});
        const QString text = pdfText(pdf);
        QStringList firsts;
        for (const QString& line : recordLines(text))
            firsts << line.section(' ', 0, 0);
        QCOMPARE(firsts.join(' '), fetch<QString>("firsts"));
        // Every listing carries the column title line and a rule of 71 dashes, even one with no
        // records.
        QVERIFY(text.contains(Listing::titleLine({"No.s", "Date Time", "dB"}).trimmed()));
        QVERIFY(text.contains(QString(71, '-')));
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(pdfTitle(pdf), "list.dvrk"); // the job's name in the queue
        // The first line reports "1 Completed". The last caption change restores the caption, so
        // the change before it names the first record of the last line: 7 in the "7 by 3" row.
        if (!firsts.isEmpty()) {
            QCOMPARE(captions.first(), "1 Completed");
            QCOMPARE(captions.at(captions.size() - 2), firsts.last() + " Completed");
        }
        QVERIFY(timersOn(*p));
        const auto notes = script.of(Platform::DialogRequest::Message);
        QCOMPARE(notes.size(), 1);
        // The note has six parts separated by carriage returns.
        QCOMPARE(notes[0].text.split('\r').size(), 6);
        QVERIFY(notes[0].text.startsWith("Note\rThe effect of the properties"));
        QCOMPARE(notes[0].icon, Platform::Icon::None);
        const auto asked = script.of(Platform::DialogRequest::Input);
        // The prompt has no title and offers "1" as its default.
        QCOMPARE(asked[0].text, "Input record(s) to print in one row (1-5)");
        QCOMPARE(asked[0].title, QString());
        QCOMPARE(asked[0].defaultAnswer, "1");
    }

    void theHeader()
    {
        show(7);
        print({"5"});
        QStringList head;
        for (const QString& line : pdfText(pdf).split('\n'))
            if (line.trimmed().startsWith('-') && line.contains(" : ")) head << line.simplified();
        QCOMPARE(head,
                 QStringList({"- Freq Weight : A", "- Time Weight : FAST", "- Level Range : 30-90",
                              "- Max dB : 65.3* - 2016/03/23 10:00:02", "- SEL : 67.0",
                              "- Leq : 62.2"}));
    }

    void askedAgainUntilOneToFive()
    {
        show(2);
        // The first four answers are each refused and asked again, and "2" is taken. Two records
        // on one line gives a single record line.
        print({"0", "6", "abc", "5.9", "2"});
        QCOMPARE(prompts(), 5);
        QCOMPARE(recordLines(pdfText(pdf)).size(), 1);
    }

    void answersThatPrintNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("timersRunning");
        // Unlike "abc", which is asked again, these answers end the print after one prompt. No PDF
        // is written, and the timers stay as they were, whether on or off.
        QTest::newRow("3abc") << "3abc" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("empty, timers off") << "" << false;
    }
    void answersThatPrintNothing()
    {
        show(7);
        p->Timer1->setEnabled(fetch<bool>("timersRunning"));
        p->Timer2->setEnabled(fetch<bool>("timersRunning"));
        const QString caption = w->windowTitle();
        print({fetch<QString>("answer")});
        QCOMPARE(prompts(), 1);
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(timersOn(*p), fetch<bool>("timersRunning"));
        QCOMPARE(timersOff(*p), !fetch<bool>("timersRunning"));
    }

    // Cancelling the printer dialog ends before the note. The timers, switched off beforehand, are
    // not switched back on.
    void cancelledPrinterKeepsTimers()
    {
        show(3);
        p->Timer1->setEnabled(false);
        p->Timer2->setEnabled(false);
        script.cancel();
        w->Toolbar1_ButtonClick("Print");
        QVERIFY(timersOff(*p));
        QVERIFY(script.of(Platform::DialogRequest::Message).isEmpty());
    }

    void copiesInOneDocument()
    {
        show(4);
        // Four records at two per line gives two record lines per copy. The second copy repeats
        // the header and starts again at record 1, without a form feed between the copies.
        print({"2"}, 2);
        const QString text = pdfText(pdf);
        QCOMPARE(text.count("Level Range"), 2);
        QVERIFY(!text.trimmed().contains('\f')); // one page: the second copy follows directly
        QCOMPARE(recordLines(text).size(), 4);
        QCOMPARE(recordLines(text)[2].section(' ', 0, 0), "1");
    }

    // Every column ends at the same place on every line, whatever the widths
    // of the cells, down to a page break.
    void columnsRightAligned()
    {
        RecordRows rows;
        const char* const levels[] = {"45.3", "--", "L", "102.5*", "61.0", "7.5"};
        // i*97%10007 gives record numbers of one to five digits, and the levels cycle through six
        // widths. The right edges stay the same only if every cell is right-aligned.
        for (int i = 1; i <= 500; ++i)
            rows.append(QString::number(i * 97 % 10007), QStringLiteral("2016/03/23 10:00:00"),
                        QString::fromLatin1(levels[i % 6]));
        // 500 records at five per line make 100 record lines, spread over two pages.
        w = showFileInWindow("FileList", "set.dvrk", {}, std::move(rows));
        print({"5"});
        // Right edges of the words of each line, by page and top; a record
        // line has 8 words (number, date, time, five levels), no other has.
        QMap<QPair<int, double>, QList<double>> lines;
        // Captures each word's top (yMin) and right edge (xMax).
        static const QRegularExpression word(
            R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="([\d.]+)")re");
        const QString bbox = pdfText(pdf, true);
        QCOMPARE(bbox.count("<page "), 2);
        int page = 0;
        // Keying by page and top keeps lines that sit at the same height on different pages apart.
        for (const QString& l : bbox.split('\n')) {
            if (l.contains("<page ")) ++page;
            if (const auto m = word.match(l); m.hasMatch())
                lines[{page, m.captured(1).toDouble()}] << m.captured(2).toDouble();
        }
        QList<QList<double>> recordEdges;
        // Takes a copy so that sorting by x orders the edges by column before comparing.
        for (QList<double> edges : lines) {
            std::sort(edges.begin(), edges.end());
            if (edges.size() == 8) recordEdges << edges;
        }
        QCOMPARE(recordEdges.size(), 100);
        const QList<double>& full = recordEdges.first();
        // Each record line's k-th right edge must lie within 0.3 of the first record line's.
        for (const QList<double>& edges : recordEdges)
            for (int k = 0; k < edges.size(); ++k)
                QVERIFY2(qAbs(edges[k] - full[k]) < 0.3, qPrintable(QString::number(k)));
    }

    void windowClosedOrReplacedMidPrint_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("closed") << false;
        QTest::newRow("replaced") << true;
    }
    void windowClosedOrReplacedMidPrint()
    {
        // 2000 records keep the printing busy long enough for events to be processed inside it.
        show(2000);
        QPointer<RecordListWindow> first = w;
        const bool replace = fetch<bool>("replace");
        bool timersOffMeanwhile = false;
        script.printer(pdf);
        script.answer({});
        script.text("1", [&] {
            // Runs at the first round of events inside the printing.
            QTimer::singleShot(0, [&] {
                // Records whether the panel's timers were off while the listing was being painted.
                timersOffMeanwhile = timersOff(*p);
                if (replace)
                    showFileInWindow("FileListReal", "other.dvrk", {}, records(3, 500));
                else
                    first->close();
            });
        });
        first->Toolbar1_ButtonClick("Print");
        // Delivers the pending deferred deletes so a closed window is really gone before first is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both closing and replacing delete the window that started the print.
        QVERIFY(!first);
        QVERIFY(timersOffMeanwhile);
        QVERIFY(timersOn(*p));
        const QStringList lines = recordLines(pdfText(pdf));
        // The listing still holds all 2000 records, up to the last, after its window is gone.
        QCOMPARE(lines.size(), 2000);
        QCOMPARE(lines.last().section(' ', 0, 0), "2000");
        if (replace) QCOMPARE(Windows::find<FileListReal>()->windowTitle(), "other.dvrk");
    }

    void secondPrintRefused()
    {
        show(3);
        script.printer(pdf);
        // Presses Print again from inside the note, while the first print is under way. Only one
        // printer dialog may follow, and only one listing of three records is printed.
        script.answer({}, [&] { w->Toolbar1_ButtonClick("Print"); }); // inside the note
        script.text("1");
        w->Toolbar1_ButtonClick("Print");
        QCOMPARE(script.of(Platform::DialogRequest::Printer).size(), 1);
        QCOMPARE(recordLines(pdfText(pdf)).size(), 3);
    }

    void nothingPrinted_data()
    {
        QTest::addColumn<QString>("printer"); // the system printer the PDF stands for
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("named");
        // With a printer name, the PDF stands for that system printer. A name that does not exist
        // must be quoted in the message. With a missing folder, the message names that folder.
        QTest::newRow("printer gone") << "Dorvi Gone Printer"
                                      << "listing.pdf"
                                      << "\"Dorvi Gone Printer\"";
        QTest::newRow("unwritable PDF") << ""
                                        << "no such folder/listing.pdf"
                                        << "no such folder";
    }
    void nothingPrinted()
    {
        show(3);
        const QString caption = w->windowTitle();
        pdf = dir.filePath(fetch<QString>("file"));
        Platform::DialogAnswer printer;
        // Answers the printer dialog directly, so the test can set both the file and the printer
        // name.
        printer.fileName = pdf;
        printer.printerName = fetch<QString>("printer");
        script.answer(printer);
        script.answer({});
        script.text("1");
        w->Toolbar1_ButtonClick("Print");
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(w->windowTitle(), caption);
        QVERIFY(timersOn(*p));
        const auto said = script.of(Platform::DialogRequest::Message);
        QCOMPARE(said.size(), 2); // the note, then what became of the print
        QVERIFY(said[1].text.contains(fetch<QString>("named")));
        // The failure message ends with the same sentence in every case and carries the critical
        // icon.
        QVERIFY(said[1].text.endsWith("\r\nNothing was printed."));
        QCOMPARE(said[1].icon, Platform::Icon::Critical);
    }

    // Through a print system of the test's own: a queue that refuses jobs,
    // before the listing is painted or while it is, makes no job and that
    // is said, naming the printer; one that takes them again, or a paused
    // one, prints.
    void throughPrintSystem_data()
    {
        QTest::addColumn<QString>("before"); // a CUPS tool run on the queue first
        QTest::addColumn<bool>("refusedWhilePainted");
        QTest::addColumn<QString>("reason"); // said; empty: printed
        // "refusing" rejects jobs before the print. "refusing meanwhile" rejects them while the
        // listing is painted, and "paused" disables the queue, which still takes the job.
        QTest::newRow("taking jobs") << "" << false << "";
        QTest::newRow("refusing") << "cupsreject" << false
                                  << "The printer does not accept jobs: Rejecting Jobs.\r\n";
        QTest::newRow("refusing meanwhile")
            << "" << true << "The print system refused the job: Destination \"";
        QTest::newRow("paused") << "cupsdisable" << false << "";
    }
    void throughPrintSystem()
    {
        if (const QString why = printSystem.start(); !why.isEmpty())
            QSKIP(qPrintable("No print system of the test's own: " + why));
        const QString queue = printSystem.queue;
        const QString reason = fetch<QString>("reason");
        const QString before = fetch<QString>("before");
        // Runs cupsreject or cupsdisable on the queue before the print, and it must succeed.
        if (!before.isEmpty()) QVERIFY(printSystem.run(before, {queue}));
        QDir out(printSystem.out());
        // Empties the out folder so that printed() can only find this row's PDF.
        for (const QString& f : out.entryList(QDir::Files))
            out.remove(f);
        // The job count before printing. The queue keeps completed jobs, so the count is compared
        // with it afterwards.
        const int jobs = printSystem.jobs();
        show(3);
        Platform::DialogAnswer printer;
        // A printer name with no file name sends the listing through the print system.
        printer.printerName = queue;
        script.answer(printer);
        script.answer({});
        script.text("1", [&] {
            if (fetch<bool>("refusedWhilePainted"))
                QTimer::singleShot(0, [&] { printSystem.run("cupsreject", {queue}); });
        });
        w->Toolbar1_ButtonClick("Print");
        // Puts the queue back to accepting and enabled for the next row. This also lets the job
        // held by "paused" print.
        QVERIFY(printSystem.run("cupsaccept", {queue}) && printSystem.run("cupsenable", {queue}));

        const auto said = script.of(Platform::DialogRequest::Message);
        // Exactly one job more when the row prints, and none when it is refused.
        QCOMPARE(printSystem.jobs(), jobs + (reason.isEmpty() ? 1 : 0));
        if (!reason.isEmpty()) {
            QCOMPARE(said.size(), 2); // the note, then that nothing was printed
            // The message quotes the queue's name, then gives the reason on the next line.
            QVERIFY2(said[1].text.contains('"' + queue + "\".\r\n" + reason),
                     qPrintable(said[1].text));
            QVERIFY(said[1].text.endsWith("\r\nNothing was printed."));
            return;
        }
        QCOMPARE(said.size(), 1);
        // Its text comes out of the queue's filters as glyphs alone: the
        // job's name tells the listing.
        const auto printed = [&] {
            const QStringList pdfs = out.entryList({"*.pdf"});
            return pdfs.isEmpty() ? QString() : pdfTitle(out.filePath(pdfs[0]));
        };
        // Retries for up to 20 s, because cups-pdf writes its PDF some time after the job has been
        // queued.
        QTRY_COMPARE_WITH_TIMEOUT(printed(), "(list.dvrk)", 20000);
    }
};

// QTEST_MAIN creates a QApplication, which the windows under test need.
QTEST_MAIN(TestListPrint)
#include "test_listprint.moc"
