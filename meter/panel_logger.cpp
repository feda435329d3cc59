// The logger and clock commands of the toolbar: "Memory" lists the stored
// sets in the logger window, "Erase" offers them in the erase pop-up, "RTC"
// opens the clock window.

#include "meter/panel.h"

#include "common/timer.h"
#include "meter/core/logger.h"
#include "meter/setup.h"
#include "platform/dialogs.h"
#include "platform/windows.h"
#include "records/memory.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>

namespace {

// Tells what failed and gives the port back first, unless nothing came at
// all: then there is no meter to tell of.
void tellFailure(Panel* panel, const QString& command, Meter::DirectoryRead& read)
{
    if (read.nothingCame()) return;
    const QString text =
        QStringLiteral("\"%1\": the list of the sets stored in the meter could not be read.\r\n"
                       "%2\r\nNothing was changed on the meter.")
            .arg(command, read.failure());
    read.release();
    Platform::MsgBox(panel, text, Platform::Icon::Warning, QStringLiteral("Dorvi"));
}

} // namespace

void Panel::MemoryCommand()
{
    LoggerState& logger = loggerState();
    if (session_->meter().RunFlag || !PicErase->isHidden() || logger.MemoryFormOpen) return;
    QPointer<Panel> self(this);
    auto gone = [self] { return !self; };
    if (const QString why = session_->awaitLine(gone); !why.isEmpty()) {
        if (self) tellFailed(QStringLiteral("Data Logger"), {Meter::End::Failed, why});
        return;
    }
    // Asked again after the wait: a click meanwhile may have opened either.
    if (session_->meter().RunFlag || !PicErase->isHidden() || logger.MemoryFormOpen) return;
    logger.MemoryFormOpen = true;
    TimersPaused paused(this);
    Meter::DirectoryRead read(link(), gone);
    if (!read.ask()) return;
    auto failed = [&] {
        // Nothing half read is shown as the meter's directory.
        Windows::unload<Memory>();
        logger.MemoryFormOpen = false;
        tellFailure(this, QStringLiteral("Memory"), read);
    };
    if (!read.headIn()) return failed();
    if (read.sets() == 0) {
        Platform::MsgBox(this, QStringLiteral("No Data in Memory"), Platform::Icon::Information,
                         QStringLiteral("Dorvi"));
        logger.MemoryFormOpen = false;
        return;
    }
    Memory* memory = Windows::get<Memory>();
    memory->show();
    if (!read.finish()) return failed();
    const Meter::LoggerDirectory d = read.directory();
    for (qsizetype k = 0; k < d.entries.size(); ++k)
        logger.SetAddress[size_t(k)] = d.entries[k].address;
    memory->showDirectory(d);
}

void Panel::EraseCommand()
{
    QPointer<Panel> self(this);
    auto gone = [self] { return !self; };
    if (const QString why = session_->awaitLine(gone); !why.isEmpty()) {
        if (self) tellFailed(QStringLiteral("Erase Memory"), {Meter::End::Failed, why});
        return;
    }
    LoggerState& logger = loggerState();
    if (logger.MemoryFormOpen) Windows::unload<Memory>();
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);

    Meter::DirectoryRead read(link(), gone);
    if (!read.ask()) return;
    ComboErase->clear();
    ComboErase->addItem(QStringLiteral("Exit"));
    ComboErase->setCurrentIndex(0);
    auto endQuietly = [&] {
        logger.MemoryFormOpen = false;
        setTimersEnabled(true);
    };
    // The pop-up offers no set of a list half read.
    auto failed = [&] {
        endQuietly();
        tellFailure(this, QStringLiteral("Erase"), read);
    };
    if (!read.headIn()) return failed();
    if (read.sets() == 0) {
        Platform::MsgBox(this, QStringLiteral("No Data in Memory"), Platform::Icon::Information,
                         QStringLiteral("Dorvi"));
        if (!self) return;
        endQuietly();
        PicErase->show();
        PicErase->raise();
        return;
    }
    if (!read.finish()) return failed();
    ComboErase->addItem(QStringLiteral("All"));
    const Meter::LoggerDirectory d = read.directory();
    for (qsizetype k = 0; k < d.entries.size(); ++k) {
        logger.SetAddress[size_t(k)] = d.entries[k].address;
        ComboErase->addItem(QString::number(k + 1));
    }
    // The timers stay off while the pop-up offers the sets.
    PicErase->show();
    PicErase->raise();
}

void Panel::ComboErase_Click(int index)
{
    if (index < 0) return;
    if (index == 0) {
        PicErase->hide();
        setTimersEnabled(true);
        return;
    }
    std::optional<quint16> set;
    if (index > 1) {
        bool ok = false;
        const int s = ComboErase->itemText(index).toInt(&ok);
        if (!ok || s < 1 || s > 255) return;
        set = loggerState().SetAddress[size_t(s - 1)];
    }
    QPointer<Panel> self(this);
    auto gone = [&self] { return !self; };
    Meter::Outcome o{Meter::End::Failed, session_->awaitLine(gone)};
    if (!self) return;
    if (o.reason.isEmpty()) {
        Timer1->setEnabled(false);
        Timer2->setEnabled(false);
        o = link().erase(set, gone);
        if (!self) return;
    }
    if (!o) {
        // Nothing was erased: the pop-up stays, its sets offered, the timers off.
        tellFailed(QStringLiteral("Erase Memory"), o);
        return;
    }
    setTimersEnabled(true);
    PicErase->hide();
}

void Panel::RtcCommand()
{
    QPointer<Panel> self(this);
    if (const QString why = session_->awaitLine([self] { return !self; }); !why.isEmpty()) {
        if (self) tellFailed(QStringLiteral("Real Time Clock"), {Meter::End::Failed, why});
        return;
    }
    QPointer<Setup> setup(Windows::get<Setup>());
    setup->exec();
    if (setup) Windows::unload<Setup>();
}
