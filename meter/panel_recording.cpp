// Recording the live samples into a data file, saving the live list, and
// the automatic dump of a full live list.

#include "meter/panel.h"

#include "common/clock.h"
#include "common/progress.h"
#include "meter/core/livestats.h"
#include "meter/core/recording.h"
#include "meter/core/scratchfile.h"
#include "meter/pictures.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/recordlistview.h"
#include "platform/toolbar.h"
#include "platform/twips.h"
#include "records/core/datafile.h"
#include "records/core/filetransferstate.h"
#include "records/core/safefile.h"
#include "records/savedialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// Holds the wait cursor for one scope and restores it on every way out, early returns included.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void Panel::showSaveKey()
{
    // A recording still without its final file keeps the stop look: the key writes it.
    const RecordingState& r = recordingState();
    // Pending counts as recording here, so the key still offers the stop that writes the final
    // file. Picture 12 is the stop look, 1 the save look.
    const bool stop = r.Recording || r.Pending;
    QToolButton* save = Toolbar1->button(u"Save");
    save->setIcon(toolbarPicture(stop ? 12 : 1));
    save->setToolTip(stop ? QStringLiteral("Stop Recording") : QStringLiteral("Save As"));
}

void Panel::SaveKey()
{
    const RecordingState& r = recordingState();
    // While recording or pending, the key stops. While stopping, it does nothing. Otherwise it
    // opens the save pop-up preset to recording by the PC sampling rate.
    if (r.Recording || r.Pending) {
        StopRecording();
        return;
    }
    if (r.Stopping) return;
    OptSampling->setChecked(true);
    OptSaveList->setChecked(false);
    SaveMode = 1;
    PicSave->show();
    PicSave->raise();
}

void Panel::CmdSaveOK_Click()
{
    PicSave->hide();
    const RecordingState& r = recordingState();
    // The pop-up closes in any case, but nothing starts while a recording is running, stopping or
    // waiting for its final file.
    if (r.Recording || r.Stopping || r.Pending) return;
    if (SaveMode == 1)
        startRecording();
    else
        saveLiveList();
}

// True when the session rejects the path; the reason is then shown as an error.
bool Panel::refusedTarget(const QString& path)
{
    const QString why = session_->refusedTarget(path);
    if (!why.isEmpty())
        Platform::MsgBox(this, why, Platform::Icon::Critical, QStringLiteral("Dorvi"));
    return !why.isEmpty();
}

void Panel::startRecording()
{
    FileTransferState& f = fileTransferState();
    FileTransfer::ShowSaveDialog(Cmd, this);
    if (!f.FileChosen || refusedTarget(f.SaveFileName)) return;

    // The file's separator follows the filter picked in the save dialog: comma for a comma filter,
    // the other separator otherwise.
    const bool comma = DataFile::separatorForFilter(Cmd.FilterIndex) == DataFile::Separator::Comma;
    if (const QString why = session_->startRecording(f.SaveFileName, comma); !why.isEmpty()) {
        Platform::MsgBox(this, why, Platform::Icon::Critical, QStringLiteral("Dorvi"));
        return;
    }
    LblFileName->setText(Cmd.FileTitle);
    showSaveKey();
    LblRec->show();
}

void Panel::StopRecording()
{
    const Meter::StopReport r = session_->stopRecording(Meter::StopBy::User);
    // An empty report text means there is nothing to tell the user.
    if (r.text.isEmpty()) return;
    static const Platform::Icon icons[] = {Platform::Icon::Information, Platform::Icon::Warning,
                                           Platform::Icon::Critical};
    Platform::MsgBox(this, r.text, icons[int(r.severity)], QStringLiteral("Dorvi"));
}

bool Panel::finishRecordingOnClose()
{
    const QString error = session_->stopRecording(Meter::StopBy::Closing).error;
    const QString text = session_->closingLosesText(error);
    // Closing is allowed at once when nothing would be lost; otherwise the user's Yes gives up the
    // unwritten part.
    return text.isEmpty() || Platform::AskYesNo(this, text, QStringLiteral("Dorvi"));
}

void Panel::saveLiveList()
{
    // The listSaving flag blocks a second save while one runs. The guard clears it on every
    // return, through a QPointer, so it never touches a destroyed Panel.
    if (session_->listSaving()) return;
    session_->setListSaving(true);
    const auto saved = qScopeGuard([self = QPointer<Panel>(this)] {
        if (self) self->session_->setListSaving(false);
    });
    WaitCursor wait;
    FileTransferState& f = fileTransferState();
    FileTransfer::ShowSaveDialog(Cmd, this);
    if (!f.FileChosen || refusedTarget(f.SaveFileName)) return;
    const QString target = f.SaveFileName;
    const LiveState& s = liveState();
    DataFile::RealTimeHeader h;
    h.samplingTime = samplingState().PcSamplingTime;
    h.boardCa = session_->boards().ca;
    h.boardSfi = session_->boards().sfi;
    h.boardLevel = session_->boards().level;
    h.maxLevel = s.MaxLevel;
    h.maxTime = s.MaxTime;
    h.selText = s.SelText;
    h.leqText = s.LeqText;

    const QString error =
        FileTransfer::SaveRealTimeList(this, target, Cmd.FilterIndex, h, liveRecords());
    // Cleared after the write, whether or not the write succeeded.
    f.FileChosen = false;
    if (!error.isEmpty())
        Platform::MsgBox(this,
                         QStringLiteral("The list could not be written to %1:\r\n%2")
                             .arg(QDir::toNativeSeparators(target), error),
                         Platform::Icon::Critical, QStringLiteral("Dorvi"));
}
