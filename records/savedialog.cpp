/*
 * Asks for a save file name through a common dialog and writes a record list's rows to an open
 * device, tab- or comma-separated, counting rows in the window's caption. All six exported writers
 * come from one macro and differ only in the separator they hand to writeRows. gridWriterForFilter
 * picks a writer from the dialog's filter index. SaveRealTimeList writes a header and then the
 * rows into a SafeFile, which is committed only at the end.
 */
#include "records/savedialog.h"

#include "common/progress.h"
#include "platform/commondialog.h"
#include "records/core/datafile.h"
#include "records/core/filetransferstate.h"
#include "records/core/safefile.h"

#include <QApplication>
#include <QIODevice>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

namespace FileTransfer {

void ShowSaveDialog(CommonDialog& cmd, QWidget* parent)
{
    FileTransferState& s = fileTransferState();
    cmd.FilterIndex = 0;
    cmd.Filter =
        QStringLiteral("Data Files (*.dvrk)|*.dvrk|Data Files (*.csv)|*.csv|All Files (*.*)|*.*|");
    cmd.Flags = CommonDialog::OverwritePrompt;
    if (!cmd.ShowSave(parent)) {
        s.FileChosen = false;
        return;
    }
    s.SaveFileName = cmd.FileName;
    // A cancelled dialog makes FileChosen false; an accepted one sets it only when the dialog gave
    // a non-empty title, while SaveFileName is taken either way.
    s.FileChosen = !cmd.FileTitle.isEmpty();
}

namespace {

// Rows are taken from a snapshot of the list made at the start, so a list
// cut or refilled while events run between rows cannot tear the file.
bool writeRows(QWidget* window, const RecordList& list, int lastGrid, int lastRow, QIODevice& file,
               DataFile::Separator sep)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString caption = window ? window->windowTitle() : QString();
    const QPointer<QWidget> owner(window);
    const auto restore = qScopeGuard([&] {
        if (owner) owner->setWindowTitle(caption);
        QApplication::restoreOverrideCursor();
    });
    const RecordRows rows = list.records();
    const std::array<QByteArray, 3> titles{list.title(0).toLatin1(), list.title(1).toLatin1(),
                                           list.title(2).toLatin1()};
    // Only three titles exist, so at most three columns are written. Row r holds record r - 1, so
    // lastRow is capped at rows.size(): with 10 records and lastRow 50, rows 0..10 are written. A
    // negative lastRow writes nothing and returns true.
    lastGrid = std::clamp(lastGrid, 0, 2);
    lastRow = int(std::min<qsizetype>(lastRow, rows.size()));
    const char separator = char(sep);
    constexpr qsizetype Chunk = 1 << 20;
    QByteArray buffer;
    buffer.reserve(Chunk + 4096);
    ProgressThrottle progress;
    for (int r = 0; r <= lastRow; ++r) {
        // Record lines with all three columns go through appendListLine; the title row and
        // narrower rows are built cell by cell, each cell followed by the separator, the last cell
        // too.
        if (r > 0 && lastGrid == 2) {
            DataFile::appendListLine(buffer, sep, rows.cell(r - 1, 0), rows.cell(r - 1, 1),
                                     rows.cell(r - 1, 2));
        } else {
            for (int c = 0; c <= lastGrid; ++c) {
                buffer += r == 0 ? QByteArrayView(titles[size_t(c)]) : rows.cell(r - 1, c);
                buffer += separator;
            }
            buffer += DataFile::LineEnd;
        }
        // Bytes are flushed once the buffer reaches 1 MiB or at the last row; the reserve leaves
        // room for the row that crosses the limit. A short write returns false, and chunks already
        // written stay in the file.
        if (buffer.size() >= Chunk || r == lastRow) {
            if (file.write(buffer) != buffer.size()) return false;
            buffer.clear();
        }
        // The caption shows r, the last row handled.
        if (progress.due(r == lastRow)) {
            if (owner)
                owner->setWindowTitle(QString::number(r) + QStringLiteral("Records Completed"));
            progress.processEvents();
        }
    }
    return true;
}

} // namespace

// Declares a writer with the signature of GridWriter that forwards to writeRows with a fixed
// separator.
#define DORVI_GRID_WRITER(name, separator)                                                         \
    bool name(QWidget* window, const RecordList& list, int lastGrid, int lastRow, QIODevice& file) \
    {                                                                                              \
        return writeRows(window, list, lastGrid, lastRow, file, separator);                        \
    }

// Each grid of a list has one column, so the Col writers write the same files.
DORVI_GRID_WRITER(SaveGridTab, DataFile::Separator::Tab)
DORVI_GRID_WRITER(SaveGridCsv, DataFile::Separator::Comma)
DORVI_GRID_WRITER(SaveGridTabAll, DataFile::Separator::Tab)
DORVI_GRID_WRITER(SaveGridColTab, DataFile::Separator::Tab)
DORVI_GRID_WRITER(SaveGridColCsv, DataFile::Separator::Comma)
DORVI_GRID_WRITER(SaveGridColTabAll, DataFile::Separator::Tab)
#undef DORVI_GRID_WRITER

GridWriter gridWriterForFilter(int filterIndex, bool selectColumn)
{
    // Any index other than 1 or 2, 0 included, gives the TabAll writer.
    if (filterIndex == 1) return selectColumn ? SaveGridColTab : SaveGridTab;
    if (filterIndex == 2) return selectColumn ? SaveGridColCsv : SaveGridCsv;
    return selectColumn ? SaveGridColTabAll : SaveGridTabAll;
}

QString SaveRealTimeList(QWidget* window, const QString& target, int filterIndex,
                         const DataFile::RealTimeHeader& header, const RecordList& list)
{
    DataFile::SafeFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return out.failure();
    out.write(DataFile::realTimeFileHeader(header));
    // Passes all three columns and list.rows() - 1 as the last row.
    const bool whole =
        gridWriterForFilter(filterIndex, false)(window, list, 2, int(list.rows() - 1), out);
    // A commit that succeeds after the writer returned false still keeps the file; the caller then
    // gets the message below instead of an empty string.
    if (!out.commit()) return out.failure();
    if (!whole)
        return QStringLiteral(
            "The list changed while it was written; the file holds the rows written before.");
    return {};
}

} // namespace FileTransfer
