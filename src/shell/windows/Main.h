#pragma once

#include "app/FileDialogs.h"
#include "paper/Brush.h"
#include "session/SessionManager.h"
#include "ui_Main.h"

#include <QWidget>

class FrameGeometry;
class QToolButton;
class TickSource;

// The main window: the toolbar with its commands and colour swatches over
// the paper, and the timer-driven brush that paints on it.
//
// The window is its own layout (resources/Main.ui): the controls the layout
// makes (imgPaper, ToolBar1, btnSave, ... radioRed) are members of the
// window itself, public as a form's components are, so tests reach the paper
// and the buttons through them.
class TfrmMain : public QWidget, public Ui::TfrmMain {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // A close request, as the close box, Alt+F4 and Exit make it: asks
    // FormCloseQuery, then runs FormClose and ends the application.
    void Close();

    // The window's components beside the layout's controls, public as
    // those are: tests reach the brush's timer through it.
    TickSource* Timer1 = nullptr;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

    // The handlers, public so that a test can run a command as its
    // button's click does. Only the swatches' shared handler asks which
    // control raised its event.
    void FormCreate();
    void FormClose();
    void FormCloseQuery(bool& CanClose);
    void Timer1Timer();
    void imgPaperMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void btnClearClick();
    void btnSaveClick();
    void btnLoadClick();
    void btnPrintClick();
    void btnVersionClick();
    void btnExitClick();
    void FormResize();
    void radioButtonClick(QObject* Sender);

    // The brush, for tests and the status of a stroke.
    const Brush& brush() const { return m_brush; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void createDialogs();
    void bindEvents();
    void bindSwatch(ColorSwatch* swatch);
    void bindSession(SessionManager& session);
    void sessionSaveYourself(bool shutdown, SessionManager::Interaction interaction);
    void sessionInteract();
    void sessionEnded(bool lost);
    void answerLogOff(bool agreed);
    QToolButton* commandForKey(int key) const;

    void wakeBrush();
    void FillPaperWhite();
    void StampBrush();
    // Asks where the cursor is, makes the paper when there is none, and
    // tells whether the cursor lies on it.
    bool findCursorOnPaper();

    FrameGeometry* m_frame = nullptr; // the outer bounds, frame included
    Brush m_brush;
    QSize m_lastSize;
    // Where a log-off stands. Asking: its question is up. SharingQuestion:
    // the exit question of a close request was up when the turn came, and
    // its answer is the log-off's too. Orphaned: the log-off was cancelled
    // or its manager lost while the question was up.
    enum class LogOff { None, WaitingForTurn, Asking, SharingQuestion, Orphaned, Agreed };
    SessionManager* m_session = nullptr;
    LogOff m_logOff = LogOff::None;
    bool m_askingToClose = false; // the exit question of a close request is up
    bool m_brushMayRest = false;  // the desktop says when the pointer moves
};

// The main window of the run.
extern TfrmMain* frmMain;
