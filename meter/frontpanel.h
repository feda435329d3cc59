#pragma once
// The main window's controls as designed, laid out like the meter's front
// panel: their names, places, fonts and first captions. What they do is the
// main window's (Panel).

#include "platform/threed.h"

#include <QWidget>
#include <array>

class Graph;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class Toolbar;

class FrontPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FrontPanel(QWidget* parent = nullptr);

    // Controls, by their names.
    Toolbar* Toolbar1;
    QFrame* Shape1;
    QLabel* ShownLCD;
    QLabel* LblValue;
    QLabel* LbldB;
    QLabel* LblBarMin;
    QLabel* LblBarMax;
    QProgressBar* SoundBar; // in tenths of a dB
    QLabel* LblUnder;
    QLabel* LblFast;
    QLabel* LblSlow;
    QLabel* LblOver;
    QLabel* LblIMP;
    QLabel* LblCA;
    QLabel* LblRun;
    QLabel* LblPause;
    QLabel* LblStop;
    SSPanel* SSFreq;
    SSPanel* SSTW;
    SSPanel* SSSR;
    SSPanel* BoardCA;
    SSPanel* BoardSFI;
    SSPanel* BoardLevel;
    SSPanel* SSMax;
    SSPanel* BoardMaxdB;
    SSPanel* BoardMaxTime;
    SSPanel* SSSEL;
    SSPanel* BoardSEL;
    SSPanel* SSLeq;
    SSPanel* BoardLeq;
    std::array<SSOption*, 3> SSOpt;
    Graph* CWG;
    Graph* CWLeq;
    Graph* CWSEL;
    Graph* CWInt;
    Graph* CWDec;
    QLabel* LblRec;
    QLabel* LblCount;
    QLabel* LblFileName;
    ClickLabel* LblCOM;
    QFrame* PicSave;
    SSFrame* SSFrame1;
    SSOption* OptSampling;
    SSOption* OptSaveList;
    SSCommand* CmdSaveOK;
    QFrame* PicErase;
    QComboBox* ComboErase;
    SSPanel* OfflineSSPL;
    std::array<SSCommand*, 10> Btn; // the meter keys, code = index + 1
    QPushButton* CmdL;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildToolbar();
    void buildDisplay();
    void buildBoards();
    void buildGraphs();
    void buildPopups();
    void buildKeys();
};
