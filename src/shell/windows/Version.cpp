#include "windows/Version.h"

#include "app/Application.h"
#include "app/ProgramIcon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

TfrmVersion* frmVersion = nullptr;

namespace {

const QColor BlueText(0, 0, 255);
constexpr int IconSize = 32;

} // namespace

TfrmVersion::TfrmVersion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setupUi(this);

    // The layout names the icon's resource; programIcon() is what makes the
    // bundle known, and it may not have run yet when the layout is loaded.
    Image1->setPixmap(programIcon().pixmap(QSize(IconSize, IconSize)));

    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    applyFonts();
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrOk); });
}

// The dialog's font serves the group box and the button; each label has its
// own size, and the name is bold and blue.
void TfrmVersion::applyFonts()
{
    setFont(windowFont(12));
    const struct {
        QLabel* label;
        int pixelSize;
        bool bold;
    } fonts[] = {
        {lbVersion, 15, false},
        {Label1, 21, true},
        {Label2, 13, false},
        {Label3, 15, false},
    };
    for (const auto& entry : fonts) {
        QFont font = windowFont(entry.pixelSize);
        font.setBold(entry.bold);
        entry.label->setFont(font);
    }
    // On the button-face background a label would take the button's text
    // colour; the labels are drawn in the window text colour.
    for (QLabel* label : {lbVersion, Label1, Label2, Label3})
        label->setForegroundRole(QPalette::WindowText);
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, BlueText);
    Label1->setPalette(blue);

    for (QLabel* label : {Label1, Label2, Label3})
        fitToText(label);
}

// The name, the notice and "Version" size themselves to their text. The
// layout's sizes suit the font it was made with; where the font that stands
// in for it is wider or taller, the label grows rather than cutting the
// text. lbVersion keeps its fixed size and cuts off what does not fit.
void TfrmVersion::fitToText(QLabel* label)
{
    const QFontMetrics metrics(label->font());
    label->resize(std::max(label->width(), metrics.horizontalAdvance(label->text())),
                  std::max(label->height(), metrics.height()));
}

// Centred on the screens the first time only; later showings open where the
// dialog was last closed.
void TfrmVersion::setVisible(bool visible)
{
    if (visible && !m_placed) {
        centreOnScreens();
        m_placed = true;
    }
    QDialog::setVisible(visible);
}

// Centred on the area all screens span together.
void TfrmVersion::centreOnScreens()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    const QSize size = sizeWithFrame();
    const int left = std::max(0, (desktop.width() - size.width()) / 2);
    const int top = std::max(0, (desktop.height() - size.height()) / 2);
    move(desktop.left() + left, desktop.top() + top);
}

// The window manager's frame is known once the dialog has been shown; until
// then the frame of another window of the program stands in for it.
QSize TfrmVersion::sizeWithFrame() const
{
    const QSize frame = frameGeometry().size();
    if (frame != size())
        return frame;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible())
            continue;
        const QSize border = window->frameGeometry().size() - window->size();
        if (border.width() > 0 || border.height() > 0)
            return size() + border;
    }
    return frame;
}

void TfrmVersion::reject()
{
    done(mrCancel);
}

// Esc presses btnClose, as Enter does.
void TfrmVersion::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        btnClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
