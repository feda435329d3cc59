/*
 * Gives the designed front panel its behaviour as the main window. It makes the session that owns
 * the meter, wires each control's signal to a handler, and on load either goes offline or opens
 * the chosen port. Closing first settles the recording, then ends the session and emits unloaded,
 * which main ties to quitting.
 */
#include "meter/panel.h"

#include "common/timer.h"
#include "meter/core/protocol.h"
#include "meter/core/startup.h"
#include "meter/pictures.h"
#include "platform/dialogs.h"
#include "platform/graph.h"
#include "platform/grid.h"
#include "platform/recordlistview.h"
#include "platform/toolbar.h"
#include "platform/twips.h"
#include "platform/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// This is the window instance() returns. The constructor sets it, and the destructor clears it
// only if it still points at that window.
Panel* current = nullptr;

} // namespace

Panel::Panel(MeterPort* port, QWidget* parent) : FrontPanel(parent)
{
    current = this;
    setObjectName(QStringLiteral("Panel"));
    // Without a port the window owns a NoLine, so the session always has a line, one that opens
    // nothing.
    if (!port) {
        noLine_ = std::make_unique<Meter::NoLine>();
        port = noLine_.get();
    }
    session_ = new Meter::Session(*port, this);
    // The window's timer pointers refer to the session's own two timers.
    Timer1 = session_->Timer1;
    Timer2 = session_->Timer2;
    wire();
    followSession();
    // Both timers run from the window's creation; its load decides on.
    Timer1->setEnabled(true);
    Timer2->setEnabled(true);
}

Panel::~Panel()
{
    // The live list's grids go before the list, the session before the line
    // it may have been given here.
    for (FlexGrid* g : GridN)
        delete g;
    delete session_;
    if (current == this) current = nullptr;
}

Panel* Panel::instance()
{
    return current;
}

// Gives the place just right of this window's frame, moved left to fit the screen but never past
// its left edge. For example, take a frame 800 wide around a client 785 wide and a docked width of
// 300: the docked frame is 315 wide, 800 + 315 exceeds 1024 on a screen whose right edge is 1023,
// so x becomes 1024 - 315 = 709.
QPoint Panel::dockPlace(const QSize& size) const
{
    const QRect frame = frameGeometry();
    QPoint at = frame.topLeft() + QPoint(frame.width(), 0);
    if (const QScreen* s = screen()) {
        // The docked window's frame is taken to be as wide as this one's.
        const int width = size.width() + frame.width() - this->width();
        const QRect room = s->availableGeometry();
        if (at.x() + width > room.right() + 1)
            at.setX(std::max(room.left(), room.right() + 1 - width));
    }
    return at;
}

void Panel::wire()
{
    // These are the left edges and widths of the live list's three grids, which sit side by side
    // in one row under the boards.
    static const int lefts[] = {5160, 6000, 8040};
    static const int widths[] = {855, 2055, 1215};
    LiveList = new RecordListView(this, &session_->liveList());
    GridN = LiveList->GridN;
    for (int i = 0; i < 3; ++i)
        GridN[size_t(i)]->setGeometry(Twips::rect(lefts[i], 1320, widths[i], 975));
    // A wheel or an arrow key over the closed pop-up must not erase anything.
    acceptPicksOnly(ComboErase);
    connect(ComboErase, &QComboBox::activated, this, &Panel::ComboErase_Click);
    connect(Toolbar1, &Toolbar::buttonClick, this, &Panel::Toolbar1_ButtonClick);
    for (int i = 0; i < 3; ++i)
        connect(SSOpt[size_t(i)], &QRadioButton::clicked, this, [this, i] { SSOpt_Click(i); });
    for (auto [g, click] : {std::pair{CWG, &Panel::CWG_Click},
                            {CWLeq, &Panel::CWLeq_Click},
                            {CWSEL, &Panel::CWSEL_Click},
                            {CWInt, &Panel::CWInt_Click},
                            {CWDec, &Panel::CWDec_Click}})
        connect(g, &Graph::clicked, this, click);
    connect(LblCOM, &ClickLabel::clicked, this, &Panel::LblCOM_Click);
    connect(OptSampling, &QRadioButton::clicked, this, [this] { SaveMode = 1; });
    connect(OptSaveList, &QRadioButton::clicked, this, [this] { SaveMode = 2; });
    connect(CmdSaveOK, &QPushButton::clicked, this, &Panel::CmdSaveOK_Click);
    for (int i = 0; i < 10; ++i)
        connect(Btn[size_t(i)], &QPushButton::clicked, this, [this, i] { Btn_Click(i + 1); });
    connect(CmdL, &QPushButton::clicked, this, &Panel::CmdL_Click);
}

bool Panel::Form_Load()
{
    move(screen() ? screen()->availableGeometry().topLeft() : QPoint(0, 0));
    OfflineSSPL->hide();
    const StartupState& start = startupState();
    // Offline, every toolbar button except Open is hidden (buttons count from 1), the session
    // keeps its timers off, and the Offline Mode panel is raised over the rest.
    if (start.OfflineModeFlag) {
        for (int n = 1; n <= Toolbar1->count(); ++n)
            if (Toolbar1->key(n) != u"Open") Toolbar1->button(n)->hide();
        session_->goOffline();
        OfflineSSPL->show();
        OfflineSSPL->raise();
    } else {
        QString why;
        // A failed open is final. The message adds the port's own reason, the session ends,
        // unloaded goes out, and the false return makes main exit with 1.
        if (!session_->open(start.PortNumber, &why)) {
            Platform::MsgBox(this, QStringLiteral("No device found, try again!\r\n") + why,
                             Platform::Icon::Critical, QStringLiteral("Dorvi"));
            session_->end();
            emit unloaded();
            return false;
        }
        // Once the port opens, its name replaces No COM.
        LblCOM->setText(QStringLiteral("COM%1").arg(start.PortNumber));
        showSaveKey();
        LiveList->loadTitlesAndWidths();
    }
    PicErase->hide();
    return true;
}

void Panel::closeEvent(QCloseEvent* event)
{
    if (recordingState().Stopping) {
        // The final file is being written: the program ends once it is whole.
        closeWhenWritten_ = true;
        event->ignore();
        return;
    }
    if (!finishRecordingOnClose()) {
        event->ignore(); // the program goes on, the recording still waiting
        return;
    }
    // Only after both checks pass does the session end, before the other windows unload and main
    // is told.
    session_->end();
    // The program ends: no list, graph or logger window stays behind.
    Windows::unloadAll();
    event->accept();
    emit unloaded();
}

void Panel::LblCOM_Click()
{
    static const QString shortCaption = QStringLiteral("Panel   V" DORVI_VERSION);
    // The title toggles between the short caption and the short caption with a build mark added.
    // The window starts titled with PANEL in capitals, which differs from Panel here, so the first
    // click sets the short caption and the second adds the mark.
    setWindowTitle(windowTitle() == shortCaption ? shortCaption + QStringLiteral("   20160323.01")
                                                 : shortCaption);
}

void Panel::CmdL_Click()
{
    for (;;) {
        const QString answer = Platform::InputBox(
            this, QStringLiteral("Set up the willing time period to launch. \r\n (hh:nn:ss) "),
            QStringLiteral("Set up the willing time period"), QStringLiteral("00:00:10"));
        // Only emptiness and a colon are checked: 10 brings the error and the prompt again, while
        // 1:2 or an empty answer ends the loop.
        if (answer.isEmpty() || answer.contains(QLatin1Char(':'))) return;
        Platform::MsgBox(this, QStringLiteral("Invalid, comply with the data format properly\r\n"),
                         Platform::Icon::Critical, QStringLiteral("Dorvi"));
    }
}

void Panel::Btn_Click(int keyCode)
{
    const Meter::Outcome o = session_->pressKey(keyCode);
    // A failure is reported with the key's caption only for codes 1 to 10, the range the key table
    // covers.
    if (!o && keyCode >= 1 && keyCode <= 10)
        tellFailed(QString::fromLatin1(Meter::Keys[keyCode - 1].caption), o);
}

void Panel::SSOpt_Click(int index)
{
    CWG->setVisible(index == 0);
    CWLeq->setVisible(index == 1);
    // Any index other than 0 or 1 shows the SEL graph.
    CWSEL->setVisible(index != 0 && index != 1);
}
