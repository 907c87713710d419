#include "windows/Main.h"

#include "app/Application.h"
#include "app/MessageBoxes.h"
#include "brush/TickSource.h"
#include "files/FileDialogName.h"
#include "files/IniFile.h"
#include "files/PictureFile.h"
#include "files/SettingsPlace.h"
#include "files/VersionInfo.h"
#include "platform/ModulePath.h"
#include "print/DocumentGuard.h"
#include "print/StretchDraw.h"
#include "print/TPrinter.h"
#include "program/Exception.h"
#include "program/Messages.h"
#include "windows/ColorSwatch.h"
#include "windows/FrameGeometry.h"
#include "windows/PaperWidget.h"
#include "windows/Version.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

TfrmMain* frmMain = nullptr;

namespace {

// The settings file keeps the window's outer bounds in one section.
const char* const SettingsSection = "SYSTEM";

// The settings file of this run; its folder is made on the first write
// when it is the user's configuration folder.
TIniFile settingsFile()
{
    const SettingsPlace& place = settingsPlace();
    return TIniFile(place.fileName,
                    place.makeFolderOnWrite ? TIniFile::MissingFolder::Make : TIniFile::MissingFolder::Fail);
}

// Neither the user nor the settings make the window smaller than this,
// frame included.
constexpr QSize MinimumOuterSize(500, 400);

// Keeps the brush still while a handler waits for the user: a message box
// or dialog runs its own event loop, which would go on delivering ticks.
// The brush always runs again afterwards, however the handler ends.
//
// Switching the timer on again fails when the system has no timer to give;
// that error ends the handler and reaches the error box, unless the handler
// is already ending with an error of its own, which is then the one shown.
class BrushPause {
public:
    explicit BrushPause(TickSource& timer) : m_timer(timer) { m_timer.setEnabled(false); }
    ~BrushPause() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_unwinding) {
            m_timer.setEnabled(true);
            return;
        }
        try {
            m_timer.setEnabled(true);
        } catch (const Exception&) {
        }
    }
    BrushPause(const BrushPause&) = delete;
    BrushPause& operator=(const BrushPause&) = delete;

private:
    TickSource& m_timer;
    const int m_unwinding = std::uncaught_exceptions();
};

// The letter a caption underlines: the one after "&".
int mnemonicKey(const QString& caption)
{
    const int at = int(caption.indexOf(QLatin1Char('&')));
    if (at < 0 || at + 1 >= caption.size())
        return 0;
    return caption.at(at + 1).toUpper().unicode();
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent)
{
    createControls();
    m_frame = new FrameGeometry(*this, MinimumOuterSize);
    createDialogs();
    bindEvents();
    // The creation handler runs at the end of construction; an error in it
    // is shown and start-up goes on.
    Application->Dispatch([this] { FormCreate(); });
}

// The desktop outlives the window: its pointer watch must no longer wake
// this window's timer.
TfrmMain::~TfrmMain()
{
    if (m_brushMayRest && Application)
        Application->pointer().watchPointer(nullptr);
}

void TfrmMain::createControls()
{
    setupUi(this);
    setFont(windowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // The command keys are the window's own (see keyPressEvent), so the
    // buttons keep their underlined letters but not Qt's Alt shortcuts.
    for (QToolButton* button : {btnClear, btnSave, btnLoad, btnPrint, btnVersion, btnExit})
        button->setShortcut(QKeySequence());

    imgPaper->setPaperFormat(Application->displayFormat());

    Timer1 = Application->tickSources().newTickSource(this);
    Timer1->setInterval(1);
    m_brushMayRest = Application->pointer().watchPointer([this] { wakeBrush(); });
}

void TfrmMain::createDialogs()
{
    OpenDialog1.kind = FileDialog::Kind::Open;
    OpenDialog1.DefaultExt = "jpg";
    OpenDialog1.Filter = msg::PictureFilter;
    SaveDialog1.kind = FileDialog::Kind::Save;
    SaveDialog1.DefaultExt = "bmp";
    SaveDialog1.Filter = msg::PictureFilter;
}

// Every event of the controls, bound to its handler (the window's own events
// raise theirs where Qt delivers them: construction, closeEvent,
// resizeEvent). Each handler runs through the application, so an error
// escaping it reaches the error box instead of Qt's own frames.
void TfrmMain::bindEvents()
{
    connect(imgPaper, &PaperWidget::OnMouseMove, this, [this](Qt::KeyboardModifiers shift, int x, int y) {
        Application->Dispatch([&] { imgPaperMouseMove(shift, x, y); });
    });
    // A paper of another extent can bring the cursor onto the paper without
    // any pointer event (Clear under a cursor beyond a small loaded picture):
    // a resting brush wakes to look.
    connect(imgPaper, &PaperWidget::pictureReplaced, this, &TfrmMain::wakeBrush);
    const std::pair<QToolButton*, void (TfrmMain::*)()> clicks[] = {
        {btnClear, &TfrmMain::btnClearClick},     {btnSave, &TfrmMain::btnSaveClick},
        {btnLoad, &TfrmMain::btnLoadClick},       {btnPrint, &TfrmMain::btnPrintClick},
        {btnVersion, &TfrmMain::btnVersionClick}, {btnExit, &TfrmMain::btnExitClick},
    };
    for (const auto& [button, handler] : clicks) {
        connect(button, &QToolButton::clicked, this,
                [this, handler = handler] { Application->Dispatch([&] { (this->*handler)(); }); });
    }
    for (ColorSwatch* swatch :
         {radioBlack, radioWhite, radioAqua, radioBlue, radioLime, radioYellow, radioFuchsia, radioRed})
        bindSwatch(swatch);
    connect(Timer1, &TickSource::OnTimer, this, [this] { Application->Dispatch([this] { Timer1Timer(); }); });
    if (SessionManager* session = Application->sessionManagers().sessionManager())
        bindSession(*session);
}

// The session manager's requests, each through the application like the
// controls' events.
void TfrmMain::bindSession(SessionManager& session)
{
    m_session = &session;
    connect(&session, &SessionManager::saveYourself, this, [this](bool shutdown, SessionManager::Interaction how) {
        Application->Dispatch([&] { sessionSaveYourself(shutdown, how); });
    });
    connect(&session, &SessionManager::interact, this,
            [this] { Application->Dispatch([this] { sessionInteract(); }); });
    connect(&session, &SessionManager::shutdownCancelled, this,
            [this] { Application->Dispatch([this] { sessionEnded(false); }); });
    connect(&session, &SessionManager::lost, this, [this] { Application->Dispatch([this] { sessionEnded(true); }); });
    // The session ends now: whatever is up, the program ends at once, and
    // nothing is written on this way out.
    connect(&session, &SessionManager::die, this, [] { Application->Terminate(); });
}

// A swatch's click reaches the handler only when it selects the swatch: a
// click on the one already selected changes nothing. Only the selected
// swatch is a tab stop; the arrow keys move within the group.
void TfrmMain::bindSwatch(ColorSwatch* swatch)
{
    swatch->setFocusPolicy(swatch->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    connect(swatch, &QAbstractButton::toggled, this, [this, swatch](bool checked) {
        swatch->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        if (checked)
            Application->Dispatch([&] { radioButtonClick(swatch); });
    });
}

void TfrmMain::FormCreate()
{
    {
        // The four values come from one reading of the file, so all of them
        // are one copy's; each takes effect before the next is applied.
        const TIniFile settings = settingsFile();
        const std::vector<std::int32_t> saved =
            settings.ReadIntegers(SettingsSection, {{"Top", 0}, {"Left", 0}, {"Width", 500}, {"Height", 400}});
        m_frame->setTop(saved[0]);
        m_frame->setLeft(saved[1]);
        m_frame->setWidth(saved[2]);
        m_frame->setHeight(saved[3]);
    }

    // The layout is laid out lazily when the window is first shown; the
    // brush and the first paper need the paper's real size now.
    layout()->activate();
    m_lastSize = size();
    FillPaperWhite();
    m_brush.initialise(imgPaper->canvas().ClipRect());
    Timer1Timer();
}

void TfrmMain::FormClose()
{
    // The four values go into the file in one write, so another copy
    // closing at the same moment never mixes its values with ours; a failed
    // write raises, which leaves the window open. They are one reading of
    // the bounds too: the window manager may move the window between two.
    TIniFile settings = settingsFile();
    const QRect outer = m_frame->outerBounds();
    settings.WriteIntegers(
        SettingsSection,
        {{"Top", outer.top()}, {"Left", outer.left()}, {"Width", outer.width()}, {"Height", outer.height()}});
}

void TfrmMain::FormCloseQuery(bool& CanClose)
{
    const BrushPause pause(*Timer1);
    if (Application->boxes().showMessage(msg::ExitQuestion, msg::ExitCaption, BoxButtons::YesNo, BoxIcon::None,
                                         Application->dialogOwner()) == BoxAnswer::No)
        CanClose = false;
}

// One question at a time: a close request while the exit question is up
// (the close request's own or a log-off's) asks nothing more.
void TfrmMain::Close()
{
    if (m_askingToClose || m_logOff == LogOff::Asking)
        return;
    bool CanClose = true;
    m_askingToClose = true;
    const bool answered = Application->Dispatch([&] { FormCloseQuery(CanClose); });
    m_askingToClose = false;
    // The session may have ended the run while the question was up.
    if (Application->Terminated())
        return;
    if (m_logOff == LogOff::SharingQuestion)
        answerLogOff(answered && CanClose);
    if (!answered || !CanClose)
        return;
    if (Application->Dispatch([this] { FormClose(); }))
        Application->Terminate();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Close();
}

// Only a shutdown asks, and only where the manager lets its programs ask;
// a checkpoint, or a shutdown that allows no question, is answered at once:
// the program keeps nothing that a session could restore. A shutdown that
// allows no question ends the program when the manager says so (die).
void TfrmMain::sessionSaveYourself(bool shutdown, SessionManager::Interaction interaction)
{
    if (!shutdown || interaction != SessionManager::Interaction::Any || m_logOff != LogOff::None) {
        m_session->saveYourselfDone(true);
        return;
    }
    m_logOff = LogOff::WaitingForTurn;
    m_session->requestInteraction();
}

// The turn to ask: the same question as a close request, with the same
// pause of the brush. When a close request's question is up already, its
// answer is taken for the log-off too.
void TfrmMain::sessionInteract()
{
    if (m_logOff != LogOff::WaitingForTurn)
        return;
    if (m_askingToClose) {
        m_logOff = LogOff::SharingQuestion;
        return;
    }
    m_logOff = LogOff::Asking;
    bool CanClose = true;
    const bool answered = Application->Dispatch([&] { FormCloseQuery(CanClose); });
    if (Application->Terminated())
        return;
    if (m_logOff == LogOff::Orphaned) {
        // The log-off went away while the question was up; Yes still ends
        // the program, as a log-off does.
        m_logOff = LogOff::None;
        if (answered && CanClose)
            Application->Terminate();
        return;
    }
    answerLogOff(answered && CanClose);
}

// No refuses the shutdown for the whole session at once: the manager asks no
// other program. The save itself went well either way.
void TfrmMain::answerLogOff(bool agreed)
{
    m_logOff = agreed ? LogOff::Agreed : LogOff::None;
    m_session->interactDone(!agreed);
    m_session->saveYourselfDone(true);
}

// The shutdown was refused (by another program or the manager), or the
// manager is gone. A save still open is reported done; a question that is
// up stays until it is answered. With the manager gone after a Yes, no
// word to end will come: the program ends now.
void TfrmMain::sessionEnded(bool lost)
{
    switch (m_logOff) {
    case LogOff::WaitingForTurn:
    case LogOff::SharingQuestion:
        m_logOff = LogOff::None;
        m_session->saveYourselfDone(true);
        return;
    case LogOff::Asking:
        m_logOff = LogOff::Orphaned;
        m_session->saveYourselfDone(true);
        return;
    case LogOff::Agreed:
        m_logOff = LogOff::None;
        if (lost)
            Application->Terminate();
        return;
    case LogOff::None:
    case LogOff::Orphaned:
        return;
    }
}

// A resting brush wakes when the window moves or changes size: the cursor
// may now lie over the paper, and a resized paper is made afresh by the
// next tick.
void TfrmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    wakeBrush();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    wakeBrush();
}

// The window's layout moves and resizes it before the timer exists.
void TfrmMain::wakeBrush()
{
    if (Timer1)
        Timer1->wake();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    wakeBrush();
    // Qt repeats a resize on first show that changed nothing; only a real
    // change of size empties the paper.
    if (size() == m_lastSize)
        return;
    m_lastSize = size();
    Application->Dispatch([this] { FormResize(); });
}

QToolButton* TfrmMain::commandForKey(int key) const
{
    for (QToolButton* button : {btnClear, btnSave, btnLoad, btnPrint, btnVersion, btnExit}) {
        if (button->isVisible() && button->isEnabled() && mnemonicKey(button->text()) == key)
            return button;
    }
    return nullptr;
}

// A command's key letter runs it as a click does, with or without Alt, in
// either case.
void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    if (others == Qt::NoModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        if (QToolButton* button = commandForKey(event->key())) {
            event->accept();
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// The paper goes; Clear makes a new one at once, a resize at the next tick.
void TfrmMain::FormResize()
{
    imgPaper->replacePicture(std::nullopt);
}

void TfrmMain::btnClearClick()
{
    FormResize();
    FillPaperWhite();
}

void TfrmMain::FillPaperWhite()
{
    imgPaper->makePaper();
    Canvas& canvas = imgPaper->canvas();
    canvas.setBrushColor(clWhite);
    imgPaper->repaintDrawn(canvas.FillRect(canvas.ClipRect()));
}

void TfrmMain::Timer1Timer()
{
    bool atRest = false;
    bool placeMatters = true;
    {
        const BrushPause pause(*Timer1);
        // Every tick makes the paper when there is none (after a resize),
        // once it has asked where the cursor is.
        const bool onPaper = findCursorOnPaper();
        const bool held = Application->pointer().leftButtonHeld();
        if (m_brush.tick(onPaper, held))
            StampBrush();
        atRest = m_brush.atRest(onPaper, held);
        placeMatters = m_brush.cursorPlaceMatters(held);
    }
    if (!m_brushMayRest)
        return;
    // No further tick could change anything until the pointer, a button or
    // the window does: the timer sleeps until then. With the button up and
    // the brush at its smallest only a button can, and the pointer's moves
    // need not even be followed.
    Application->pointer().followPointerMoves(!atRest || placeMatters);
    if (atRest)
        Timer1->rest();
}

// The desktop gives the cursor relative to the paper control itself: where
// the window manager has put the window is the display server's to know.
bool TfrmMain::findCursorOnPaper()
{
    const auto local = Application->pointer().cursorPosOn(*imgPaper);
    imgPaper->makePaper();
    return local && isOnPaper(imgPaper->localToClient(*local), imgPaper->canvas().ClipRect());
}

void TfrmMain::StampBrush()
{
    const TRect box = m_brush.stampRect();
    Canvas& canvas = imgPaper->canvas();
    canvas.setBrushColor(m_brush.BrushColor);
    canvas.setPenColor(m_brush.BrushColor);
    imgPaper->repaintDrawn(canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom));
}

void TfrmMain::imgPaperMouseMove(Qt::KeyboardModifiers, int X, int Y)
{
    m_brush.BrushPos = TPoint{X, Y};
}

void TfrmMain::radioButtonClick(QObject* Sender)
{
    m_brush.BrushColor = static_cast<ColorSwatch*>(Sender)->Color();
}

void TfrmMain::btnSaveClick()
{
    const BrushPause pause(*Timer1);
    if (!Application->fileDialogs().execute(SaveDialog1, this))
        return;
    // With no paper yet an empty 0 x 0 one is made, and that is what is
    // saved.
    imgPaper->makeEmptyBitmap();
    savePicture(imgPaper->picture.bitmap(), SaveDialog1.FileName, pictureFormatFromFilterIndex(SaveDialog1.FilterIndex),
                imgPaper->pictureFile());
}

// A picture that fails to load leaves the paper as it was.
void TfrmMain::btnLoadClick()
{
    const BrushPause pause(*Timer1);
    if (!Application->fileDialogs().execute(OpenDialog1, this))
        return;
    BmpFileInfo file;
    Bitmap picture = loadPicture(OpenDialog1.FileName, pictureFormatFromFilterIndex(OpenDialog1.FilterIndex),
                                 Application->displayFormat(), &file);
    imgPaper->replacePicture(std::move(picture), std::move(file));
}

void TfrmMain::btnPrintClick()
{
    const BrushPause pause(*Timer1);
    const bool confirmed = Printer().ExecuteSetup(
        [this](QPrinter& printer) { return Application->printers().executePrinterSetup(printer, this); });
    if (!confirmed)
        return;
    TPrinter& printer = Printer();
    printer.BeginDoc();
    // A failure before EndDoc drops the document: nothing half-drawn is
    // printed, and the next Print starts afresh.
    const DocumentGuard abortUnlessEnded(printer);
    // With no paper yet an empty 0 x 0 one is made, which the drawing
    // refuses as an invalid picture.
    imgPaper->makeEmptyBitmap();
    const Bitmap& paper = imgPaper->picture.bitmap();
    const TRect page = printer.PageRect();
    drawBitmapStretched(printer.Canvas(), page, paper);
    printer.EndDoc();
}

// The version is read afresh at every opening: the FileVersion text of the
// running executable's version record, as it lies in the program's memory.
// Without a record, a translation list or the value, the label is left empty
// rather than showing the layout's own text.
void TfrmMain::btnVersionClick()
{
    const BrushPause pause(*Timer1);
    const std::string versionText = versioninfo::ownFileVersionString(runningImagePath());
    frmVersion->lbVersion->setText(QString::fromStdString(versionText));
    Application->boxes().showModal(*frmVersion, this);
}

void TfrmMain::btnExitClick()
{
    Close();
}
