// The toolbar of Panel: dispatch on the key, the meter setting commands,
// Refresh and the choice of the sampling source.

#include "meter/panel.h"

#include "common/clock.h"
#include "common/timer.h"
#include "meter/core/livestats.h"
#include "meter/core/protocol.h"
#include "meter/samplingchoice.h"
#include "platform/dialogs.h"

#include <QPointer>

// Any toolbar key first closes the save pop-up; a key not listed does only that.
void Panel::Toolbar1_ButtonClick(const QString& key)
{
    PicSave->hide();
    if (key == QLatin1String("Save"))
        SaveKey();
    else if (key == QLatin1String("Open"))
        OpenKey();
    else if (key == QLatin1String("Sampling"))
        SamplingCommand();
    else if (key == QLatin1String("AC"))
        settingCommand(Meter::CmdFreqWeighting, key);
    else if (key == QLatin1String("FSI"))
        settingCommand(Meter::CmdTimeWeighting, key);
    else if (key == QLatin1String("Up"))
        settingCommand(Meter::CmdRangeUp, key);
    else if (key == QLatin1String("Down"))
        settingCommand(Meter::CmdRangeDown, key);
    else if (key == QLatin1String("RTC"))
        RtcCommand();
    else if (key == QLatin1String("Memory"))
        MemoryCommand();
    else if (key == QLatin1String("Erase"))
        EraseCommand();
    else if (key == QLatin1String("Refresh"))
        Refresh();
}

void Panel::settingCommand(char letter, const QString& key)
{
    // Offline there is no meter to tell of.
    if (session_->offline()) return;
    QPointer<Panel> self(this);
    // The lambda lets the session's wait for the meter see that Panel was destroyed; after that
    // nothing is shown.
    const Meter::Outcome o = session_->setting(letter, [&self] { return !self; });
    if (self) tellFailed(key, o);
}

void Panel::Refresh()
{
    session_->Refresh();
}

void Panel::SamplingCommand()
{
    QPointer<Panel> self(this);
    SamplingChoice choice(this);
    // Only "OK" ends the window; anything else ends it because the program ends.
    if (choice.exec() != QDialog::Accepted || !self || Program::ending()) return;
    const SamplingState& s = samplingState();
    // The timers keep running while a PC or interval prompt is open.
    if (s.SamplingByPc) {
        // Limits: PC sampling 1 to 86400 seconds, logger interval 1 to 255. Each prompt is preset
        // with the current value.
        const std::optional<int> n = askSeconds(false, 86400, QString::number(s.PcSamplingTime));
        if (self && n) session_->setPcSamplingTime(*n);
    } else if (s.SamplingByLoggerInterval) {
        const std::optional<int> n = askSeconds(true, 255, QString::number(s.DisplayStep));
        if (self && n) session_->setDisplayStep(*n);
    } else {
        meterSamplingBranch();
    }
}

// One prompt serves both: interval true asks for the INTERVAL time, false for the SAMPLING time.
// The upper limit appears in the text and bounds the answer.
std::optional<int> Panel::askSeconds(bool interval, int upper, const QString& answer)
{
    const QString what = interval ? QStringLiteral("INTERVAL") : QStringLiteral("SAMPLING");
    const QString title = interval ? QStringLiteral("Interval") : QStringLiteral("Sampling");
    return WholeAnswer(
        Platform::InputBox(
            this,
            QStringLiteral("Enter the %1 TIME in seconds\r\n(1 <= t <= %2 ) ").arg(what).arg(upper),
            QStringLiteral("Input %1 Time").arg(title), answer),
        upper);
}

void Panel::meterSamplingBranch()
{
    QPointer<Panel> self(this);
    auto gone = [&self] { return !self; };
    // When no line can be had, this ends here with the reason shown, before the timers are
    // touched.
    if (const QString why = session_->awaitLine(gone); !why.isEmpty()) {
        if (self) tellFailed(QStringLiteral("Sampling Rate"), {Meter::End::Failed, why});
        return;
    }
    const SamplingState& s = samplingState();
    // Both timers are off from here through the read, the prompt and the write.
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    // A reply cut short keeps the last known time as the default, and says so.
    const Meter::Outcome read = session_->readMeterSamplingTime(gone);
    if (!self) return;
    // An interrupted read is not reported.
    if (!read && read.end != Meter::End::Interrupted)
        Platform::MsgBox(
            this,
            QStringLiteral("The meter's sampling time could not be read.\r\n%1").arg(read.reason),
            Platform::Icon::Warning, QStringLiteral("Dorvi"));
    if (!self) return;
    // With no known meter time, the prompt starts empty.
    const std::optional<int> n =
        askSeconds(false, 255, s.MeterSamplingTime ? QString::number(*s.MeterSamplingTime) : "");
    if (!self) return;
    if (n) tellFailed(QStringLiteral("Sampling Rate"), session_->setMeterSamplingTime(*n));
    // The timers come back on only while Panel still exists; each earlier return for a destroyed
    // Panel leaves them off.
    if (self) setTimersEnabled(true);
}
