#pragma once

#include "app/Desktop.h"
#include "paper/Brush.h"
#include "session/SessionManager.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmMain;
}
class ColorSwatch;
class FrameGeometry;
class Bitmap;
class PaperWidget;
class QPainter;
class QToolButton;
class TickSource;

enum TCloseAction { caNone, caHide };

// The main window: the toolbar with its commands and colour swatches over
// the paper, and the timer-driven brush that paints on it.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // A close request, as the close box, Alt+F4 and Exit make it: asks
    // OnCloseQuery, then runs OnClose and ends the application.
    void Close();

    // Public, as a form's components are: tests reach the paper and the
    // brush's timer through them.
    PaperWidget* imgPaper;
    QWidget* ToolBar1;
    QToolButton* btnSave;
    TickSource* Timer1 = nullptr;
    QToolButton* btnLoad;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    QToolButton* btnPrint;
    QWidget* ToolButton1;
    QToolButton* btnVersion;
    QToolButton* btnExit;
    QToolButton* btnClear;
    QWidget* ToolButton2;
    ColorSwatch* radioWhite;
    ColorSwatch* radioBlack;
    ColorSwatch* radioAqua;
    ColorSwatch* radioBlue;
    ColorSwatch* radioLime;
    ColorSwatch* radioYellow;
    ColorSwatch* radioFuchsia;
    ColorSwatch* radioRed;

    // The window's own events, bound to their handlers as the object is
    // made, before the form's layout can resize the window and before any
    // other event can arrive.
    void (TfrmMain::*OnCreate)(QObject* Sender) = &TfrmMain::FormCreate;
    void (TfrmMain::*OnCloseQuery)(QObject* Sender, bool& CanClose) = &TfrmMain::FormCloseQuery;
    void (TfrmMain::*OnClose)(QObject* Sender, TCloseAction& Action) = &TfrmMain::FormClose;
    void (TfrmMain::*OnResize)(QObject* Sender) = &TfrmMain::FormResize;

    // Public too, so that a test can run a command as its button's click
    // does.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void Timer1Timer(QObject* Sender);
    void imgPaperMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnClearClick(QObject* Sender);
    void btnSaveClick(QObject* Sender);
    void btnLoadClick(QObject* Sender);
    void btnPrintClick(QObject* Sender);
    void btnVersionClick(QObject* Sender);
    void btnExitClick(QObject* Sender);
    void FormResize(QObject* Sender);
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
    template <class... Args>
    bool raiseEvent(void (TfrmMain::*handler)(QObject*, Args&...), Args&... args);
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
    // Whether the cursor is on the paper; makes the paper first when there
    // is none.
    bool MakePaperAndTestCursor();
    void GetFileVersionString(std::string& VersionText);
    void DrawBitmapStretched(QPainter& TargetCanvas, const TRect& TargetRect, const Bitmap& SourceBitmap);

    std::unique_ptr<Ui::TfrmMain> ui;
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
