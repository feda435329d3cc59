#include "platform/printer.h"

#include "platform/dialogs.h"

#include <QDir>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#ifdef DORVI_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace Platform {

namespace {

// A test's answer: a PDF file, standing for the system printer it names if
// any (so a print that should not have started shows as a file), or with no
// file that system printer itself.
std::unique_ptr<QPrinter> seamPrinter(const DialogAnswer& a)
{
    std::unique_ptr<QPrinter> printer;
    if (a.fileName.isEmpty() && !a.printerName.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(a.printerName),
                                             QPrinter::HighResolution);
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(a.fileName);
    }
    printer->setPageOrientation(a.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}

// The system printer the job goes to; none when it goes into a file.
QString systemPrinter(const QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        return QString();
    return printer.printerName();
}

PrintJob jobOf(std::unique_ptr<QPrinter> printer, int copies, const QString& printerName,
               const QString& jobName)
{
    PrintJob job;
    job.copies = copies;
    job.printerName = printerName;
    printer->setCopyCount(1);
    printer->setDocName(jobName);
    job.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    job.printer = std::move(printer);
    return job;
}

#ifdef DORVI_HAVE_CUPS

// The print system's words end as a sentence in the message.
QString sentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !QStringLiteral(".!?").contains(text.back())) text += u'.';
    return text;
}

// The queue's own word on its state, as its administrator or driver left it.
QString stateMessage(const char* uri)
{
    if (!uri) return {};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* said = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    const QString text = said ? QString::fromUtf8(ippGetString(said, 0, nullptr)) : QString();
    ippDelete(response);
    return text;
}

// Whether the print system would make a job for the printer now. A stopped
// (paused) queue that accepts jobs holds them until it goes on, so it takes
// them.
bool queueTakesJobs(const QString& printer, QString& why)
{
    // Qt names an instance of a queue "queue/instance".
    const QByteArray name = printer.section(u'/', 0, 0).toUtf8();
    const QByteArray instance = printer.section(u'/', 1).toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        // It says "does not exist" also when it does not run.
        why = QStringLiteral("The print system does not know this printer, or does not run.");
        return false;
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool takes = !accepting || qstrcmp(accepting, "false") != 0;
    if (!takes) {
        const QString said = sentence(
            stateMessage(cupsGetOption("printer-uri-supported", dest->num_options, dest->options)));
        why = said.isEmpty() ? QStringLiteral("The printer does not accept jobs.")
                             : "The printer does not accept jobs: " + said;
    }
    cupsFreeDests(1, dest);
    return takes;
}

// Qt hands the ended document to the print system on this thread and keeps
// no job id: the status of that hand-over is the print system's last word
// on this thread, an error when no job was made.
bool printSystemMadeJob(QString& why)
{
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
    why = "The print system refused the job: " + sentence(QString::fromUtf8(cupsLastErrorString()));
    return false;
}

#else

bool queueTakesJobs(const QString& printer, QString& why)
{
    if (!QPrinterInfo::printerInfo(printer).isNull()) return true;
    why = QStringLiteral("The system does not know this printer.");
    return false;
}

bool printSystemMadeJob(QString&)
{
    return true;
}

#endif

PrintJob seamJob(QWidget* parent, const QString& text, const QString& jobName, bool dialog)
{
    DialogRequest r;
    r.kind = DialogRequest::Printer;
    r.text = text;
    const DialogAnswer a = ask(parent, r);
    if (!a.accepted) return {};
    return jobOf(seamPrinter(a), dialog ? a.copies : 1, a.printerName, jobName);
}

} // namespace

PrintJob ShowPrinterDialog(QWidget* parent, const QString& jobName)
{
    if (hasDialogSeam()) return seamJob(parent, QString(), jobName, true);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageOrientation(QPageLayout::Portrait);
    // Also the name the dialog offers for printing into a file.
    printer->setDocName(jobName);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return {};
    const int copies = printer->copyCount();
    const QString name = systemPrinter(*printer);
    return jobOf(std::move(printer), copies, name, jobName);
}

PrintJob DefaultPrinter(QWidget* parent, const QString& jobName)
{
    if (hasDialogSeam()) return seamJob(parent, QStringLiteral("Default printer"), jobName, false);
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return {};
    return jobOf(std::make_unique<QPrinter>(info, QPrinter::HighResolution), 1, info.printerName(),
                 jobName);
}

bool PrinterTakesJobs(PrintJob& job)
{
    if (!job.printer) return false;
    if (job.printerName.isEmpty()) return !job.printer->outputFileName().isEmpty();
    return queueTakesJobs(job.printerName, job.refusal);
}

bool JobHandedOver(PrintJob& job)
{
    if (!job.printer) return false;
    const QPrinter::PrinterState state = job.printer->printerState();
    if (state == QPrinter::Error || state == QPrinter::Aborted) return false;
    if (job.printerName.isEmpty()) return true;
    if (!systemPrinter(*job.printer).isEmpty()) return printSystemMadeJob(job.refusal);
    // A file standing for a printer: that printer must still take it.
    return queueTakesJobs(job.printerName, job.refusal);
}

void ReportNothingPrinted(QWidget* parent, const PrintJob& job)
{
    QString text;
    if (!job.printerName.isEmpty())
        text = QStringLiteral("The print job could not be handed to the printer \"%1\".")
                   .arg(job.printerName);
    else if (job.printer && !job.printer->outputFileName().isEmpty())
        text = QStringLiteral("The file %1 could not be written.")
                   .arg(QDir::toNativeSeparators(job.printer->outputFileName()));
    else
        text = QStringLiteral("There is no printer to print on.");
    if (!job.refusal.isEmpty()) text += QStringLiteral("\r\n") + job.refusal;
    MsgBox(parent, text + QStringLiteral("\r\nNothing was printed."), Icon::Critical,
           QStringLiteral("Dorvi"));
}

} // namespace Platform
