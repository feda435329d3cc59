/*
 * Builds the main window's controls with the places, fonts and first captions of the meter's front
 * panel, in one build step per group, all called once from the constructor. Positions and sizes
 * are in the units the Twips helpers convert, inside a window of fixed size. Sibling widgets paint
 * in creation order, later above earlier, so the steps run from back to front: the yellow display
 * frame before the figures on it, and the graphs before the save, erase and offline pop-ups that
 * cover them when shown. Panel, which derives from this class, gives the controls their behaviour.
 */
#include "meter/frontpanel.h"

#include "meter/core/protocol.h"
#include "meter/pictures.h"
#include "platform/graph.h"
#include "platform/toolbar.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The captions carry the version the build gives.
constexpr const char* Caption = "PANEL   V" DORVI_VERSION;

// Teal fills the whole window in paintEvent; LightYellow is the display frame's background and the
// text colour of the UNDER and OVER marks.
const QColor Teal = Twips::color(0x00808000);
const QColor LightYellow = Twips::color(0x0080FFFF);

// With a width above zero the label gets that fixed rectangle; otherwise it is placed at left and
// top and sized to its text, and height is ignored.
QLabel* label(QWidget* parent, const QString& text, const QFont& font, int left, int top,
              int width = 0, int height = 0)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    if (width > 0)
        l->setGeometry(Twips::rect(left, top, width, height));
    else {
        l->move(Twips::px(left), Twips::px(top));
        l->adjustSize();
    }
    return l;
}

} // namespace

FrontPanel::FrontPanel(QWidget* parent) : QWidget(parent)
{
    // The window's size is fixed, so controls placed past its right edge stay out of sight.
    Twips::fixedWindow(this, QString::fromLatin1(Caption), 9375, 9780);
    setFont(Twips::font(QStringLiteral("MS Sans Serif"), 8.25));
    buildToolbar();
    buildDisplay();
    buildBoards();
    buildGraphs();
    buildPopups();
    buildKeys();
}

void FrontPanel::buildToolbar()
{
    // Each row holds a button's key and its second text. Panel finds buttons by key, and offline
    // it keeps only the one keyed Open. Pictures are numbered from 1, in row order.
    static const char* const buttons[][2] = {
        {"Save", "Save As"},        {"Open", "Open File To Read"}, {"Sampling", "Sampling Rate"},
        {"AC", "Frequency Weight"}, {"FSI", "Time Weight"},        {"Up", "Level Up"},
        {"Down", "Level Down"},     {"RTC", "Real Time Clock"},    {"Memory", "Data Logger"},
        {"Erase", "Erase Memory"},  {"Refresh", "Refresh"},
    };
    Toolbar1 = new Toolbar(this);
    Toolbar1->setGeometry(Twips::rect(0, 0, 9375, 420));
    Toolbar1->setIconSize(22);
    // Eleven rows make eleven buttons, so this loop bound must change whenever the table does.
    for (int i = 0; i < 11; ++i)
        Toolbar1->addButton(QString::fromLatin1(buttons[i][0]), QString::fromLatin1(buttons[i][1]),
                            toolbarPicture(i + 1));
}

void FrontPanel::buildDisplay()
{
    // The light yellow box behind the figure, bar and marks. It is created first in this step, so
    // the labels built after it paint on top.
    Shape1 = new QFrame(this);
    Shape1->setGeometry(Twips::rect(120, 480, 4935, 2655));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setAutoFillBackground(true);
    QPalette sp = Shape1->palette();
    sp.setColor(QPalette::Window, LightYellow);
    sp.setColor(QPalette::WindowText, Qt::black);
    Shape1->setPalette(sp);

    const QFont lcd = Twips::font(QStringLiteral("Arial"), 72, true);
    // Two labels share the figure's place and its large font; LblValue starts hidden, so ShownLCD
    // is the one seen.
    LblValue = label(this, QStringLiteral("140.0"), lcd, 480, 1320, 3585, 1665);
    LblValue->hide();
    ShownLCD = label(this, QStringLiteral("140.0"), lcd, 480, 1320, 3585, 1665);
    for (QLabel* l : {LblValue, ShownLCD}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Twips::color(0x00FF0000));
        l->setPalette(p);
    }

    const QFont big = Twips::font(QStringLiteral("Arial"), 15.75, true);
    LbldB = label(this, QStringLiteral("dB"), big, 4320, 2400);
    const QFont barFont = Twips::font(QStringLiteral("Arial"), 14.25, true);
    LblBarMin = label(this, QStringLiteral("70"), barFont, 840, 840);
    LblBarMax = label(this, QStringLiteral("130"), barFont, 4080, 840);

    // The level bar has no text and a value range of 0 to 1000. It starts empty.
    SoundBar = new QProgressBar(this);
    SoundBar->setGeometry(Twips::rect(960, 1200, 3375, 255));
    SoundBar->setTextVisible(false);
    SoundBar->setRange(0, 1000);
    SoundBar->setValue(0);

    const QFont small = Twips::font(QStringLiteral("Arial"), 9, true);
    LblUnder = label(this, QStringLiteral("UNDER"), small, 240, 600);
    LblFast = label(this, QStringLiteral("FAST"), small, 2880, 600);
    LblSlow = label(this, QStringLiteral("SLOW"), small, 3600, 600);
    LblOver = label(this, QStringLiteral("OVER"), small, 4440, 600);
    // UNDER and OVER are drawn inverted, with light yellow text on the button-text colour, which
    // needs the filled background.
    for (QLabel* l : {LblUnder, LblOver}) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, LightYellow);
        p.setColor(QPalette::Window, palette().color(QPalette::ButtonText));
        l->setPalette(p);
    }
    // All four marks start hidden, as does IMP below.
    for (QLabel* l : {LblUnder, LblFast, LblSlow, LblOver})
        l->hide();
    LblIMP = label(this, QStringLiteral("IMP"), big, 4320, 1680);
    LblIMP->hide();
    LblCA = label(this, QStringLiteral("C"), big, 4440, 2040);

    // Three picture labels of the same size stand side by side for run, pause and stop, using
    // pictures 0 to 2. Only the run picture shows at first.
    LblRun = label(this, QString(), font(), 1200, 600, 480, 480);
    LblPause = label(this, QString(), font(), 1680, 600, 480, 480);
    LblStop = label(this, QString(), font(), 2280, 600, 480, 480);
    LblRun->setPixmap(runStatePicture(0));
    LblPause->setPixmap(runStatePicture(1));
    LblStop->setPixmap(runStatePicture(2));
    LblPause->hide();
    LblStop->hide();
}

void FrontPanel::buildBoards()
{
    const QFont cap = Twips::font(QStringLiteral("MS Sans Serif"), 8.25, true);
    const QFont val = Twips::font(QStringLiteral("Arial"), 9.75, true);
    // Each caption panel in the top row sits above the value board with the same left edge and
    // width. The boards' first texts match the session's default Boards.
    SSFreq = ssPanel(this, QStringLiteral("Freq Weight"), cap, Twips::rect(5160, 480, 1455, 345));
    SSTW = ssPanel(this, QStringLiteral("Time Weight"), cap, Twips::rect(6720, 480, 1215, 345));
    SSSR = ssPanel(this, QStringLiteral("Level Range"), cap, Twips::rect(8040, 480, 1215, 345));
    BoardCA = ssPanel(this, QStringLiteral("A"), val, Twips::rect(5160, 840, 1455, 375));
    BoardSFI = ssPanel(this, QStringLiteral("Slow"), val, Twips::rect(6720, 840, 1215, 375));
    BoardLevel = ssPanel(this, QStringLiteral("80-140"), val, Twips::rect(8040, 840, 1215, 375));

    // The maximum, SEL and Leq boards sit below the display, and the time of the maximum goes on a
    // wider board under the maximum.
    SSMax = ssPanel(this, QStringLiteral("Max dB"), cap, Twips::rect(5160, 2400, 1095, 345));
    BoardMaxdB = ssPanel(this, QStringLiteral("138.8"), val, Twips::rect(6360, 2400, 1215, 345));
    BoardMaxTime = ssPanel(this, QStringLiteral("2009/03/04 08:00:00"), val,
                           Twips::rect(5160, 2760, 2415, 345));
    SSSEL = ssPanel(this, QStringLiteral("SEL"), cap, Twips::rect(7680, 2400, 735, 345));
    BoardSEL = ssPanel(this, QStringLiteral("133.9"), val, Twips::rect(8520, 2400, 735, 345));
    SSLeq = ssPanel(this, QStringLiteral("Leq"), cap, Twips::rect(7680, 2760, 735, 345));
    BoardLeq = ssPanel(this, QStringLiteral("133.9"), val, Twips::rect(8520, 2760, 735, 345));
}

void FrontPanel::buildGraphs()
{
    // The three options choose which of the three stacked graphs is shown. The tables give each
    // option's top and height down the left edge.
    static const char* const captions[] = {"SPL", "Leq", "SEL"};
    static const int optTops[] = {3240, 4080, 5160};
    static const int optHeights[] = {855, 1215, 975};
    for (int i = 0; i < 3; ++i) {
        auto* o = new SSOption(QString::fromLatin1(captions[i]), this);
        o->setFont(Twips::font(QStringLiteral("MS Sans Serif"), 8.25));
        o->setGeometry(Twips::rect(120, optTops[i], 615, optHeights[i]));
        SSOpt[size_t(i)] = o;
    }
    // SPL is checked first. This matches CWG, which is built last of the three and so lies on top.
    SSOpt[0]->setChecked(true);

    auto graph = [&](const QString& name, QRect r) {
        auto* g = new Graph(this);
        g->setObjectName(name);
        g->setGeometry(r);
        return g;
    };
    // CWSEL, CWLeq and CWG share one rectangle; Panel's option handler shows one and hides the
    // other two.
    CWSEL = graph(QStringLiteral("CWSEL"), Twips::rect(720, 3240, 8520, 2895));
    CWLeq = graph(QStringLiteral("CWLeq"), Twips::rect(720, 3240, 8520, 2895));
    CWG = graph(QStringLiteral("CWG"), Twips::rect(720, 3240, 8520, 2895));
    CWG->Axes(2).setCaption(QStringLiteral("SPL (dB)"));
    CWLeq->Axes(2).setCaption(QStringLiteral("Leq (dB)"));
    CWSEL->Axes(2).setCaption(QStringLiteral("SEL (dB)"));
    // The two bar histograms share the lower place. CWDec starts hidden, so CWInt is the one seen;
    // the two differ in axis 1's format string.
    CWInt = graph(QStringLiteral("CWInt"), Twips::rect(120, 6240, 9120, 2895));
    CWDec = graph(QStringLiteral("CWDec"), Twips::rect(120, 6240, 9120, 2880));
    for (Graph* g : {CWInt, CWDec}) {
        g->Axes(1).setCaption(QStringLiteral("dB"));
        g->Axes(2).setCaption(QStringLiteral("Frequency (Times)"));
        g->setPlotStyle(Graph::Bars);
    }
    CWInt->Axes(1).setFormatString(QStringLiteral("0"));
    CWDec->Axes(1).setFormatString(QStringLiteral("*.1"));
    CWDec->hide();

    const QFont lf = font();
    // The Rec. mark starts hidden, and the count and file name labels start empty.
    LblRec = label(this, QStringLiteral("Rec."), lf, 120, 9240);
    LblRec->hide();
    LblCount = label(this, QString(), lf, 480, 9240, 2400, 285);
    LblFileName = label(this, QString(), lf, -240, 3840, 3000, 285);
    // The clickable port label shows No COM until Panel's load writes the port's name there.
    LblCOM = new ClickLabel(QStringLiteral("No COM"), this);
    LblCOM->setGeometry(Twips::rect(7320, 9240, 1890, 540));
    LblCOM->setFont(Twips::font(QStringLiteral("Times New Roman"), 24, true));
    QPalette cp = LblCOM->palette();
    cp.setColor(QPalette::WindowText, Twips::color(0x000000FF));
    LblCOM->setPalette(cp);
}

void FrontPanel::buildPopups()
{
    // The save pop-up sits over the display's top left. Its two options choose the way of saving,
    // which Panel keeps as SaveMode 1 or 2, and OK confirms.
    PicSave = new QFrame(this);
    PicSave->setGeometry(Twips::rect(120, 480, 3135, 1455));
    PicSave->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PicSave->setAutoFillBackground(true);
    SSFrame1 = new SSFrame(QStringLiteral("Save Data"), PicSave);
    SSFrame1->setGeometry(Twips::rect(120, 0, 2895, 1335));
    OptSampling = new SSOption(QStringLiteral("By PC Sampling Rate"), SSFrame1);
    OptSampling->setGeometry(Twips::rect(240, 360, 2535, 375));
    OptSaveList = new SSOption(QStringLiteral("Saving List Data"), SSFrame1);
    OptSaveList->setGeometry(Twips::rect(240, 840, 2055, 375));
    CmdSaveOK = new SSCommand(QStringLiteral("OK"), SSFrame1);
    CmdSaveOK->setGeometry(Twips::rect(2280, 840, 495, 375));
    PicSave->hide();

    // The erase pop-up's combo box holds only Exit at first.
    PicErase = new QFrame(this);
    PicErase->setGeometry(Twips::rect(3240, 480, 855, 375));
    ComboErase = new QComboBox(PicErase);
    ComboErase->setGeometry(Twips::rect(0, 0, 855, 360));
    ComboErase->setFont(Twips::font(QStringLiteral("MS Sans Serif"), 9.75, true));
    ComboErase->addItem(QStringLiteral("Exit"));
    PicErase->hide();

    // Offline Mode covers almost the whole window below the toolbar. It is built last, so it lies
    // above everything, and Panel's load hides it unless the program runs offline.
    OfflineSSPL = ssPanel(this, QStringLiteral("Offline Mode"),
                          Twips::font(QStringLiteral("Times New Roman"), 48, true),
                          Twips::rect(120, 480, 9135, 8655));
}

void FrontPanel::buildKeys()
{
    // Beyond the right edge of the fixed-size window: never seen, never
    // reached by Tab; only their click handlers make them work.
    for (int i = 0; i < 10; ++i) {
        // The caption and object name come from entry i of the meter's key table, which is key
        // code i + 1.
        auto* b = new SSCommand(QString::fromLatin1(Meter::Keys[i].caption), this);
        b->setObjectName(QString::fromLatin1(Meter::Keys[i].name));
        // The buttons form two columns 2280 apart and rows 570 apart, starting at left 10320.
        // Button 3 therefore lands at left 12600, top 9570.
        b->setGeometry(Twips::rect(10320 + (i % 2) * 2280, 9000 + (i / 2) * 570, 1215, 495));
        b->setFocusPolicy(Qt::NoFocus);
        Btn[size_t(i)] = b;
    }
    // The Leq button also sits beyond the right edge with no focus, so only its click handler
    // reaches it.
    CmdL = new QPushButton(QStringLiteral("Leq"), this);
    CmdL->setGeometry(Twips::rect(12600, 9600, 735, 375));
    CmdL->setFocusPolicy(Qt::NoFocus);
}

void FrontPanel::paintEvent(QPaintEvent*)
{
    // The window's own colour, painted rather than set in the palette so the
    // controls on it keep their usual look.
    QPainter(this).fillRect(rect(), Teal);
}
