/*
 * Builds a Qt message box from a flags word and turns the clicked button back into an ID code. The
 * constructor records whether an answer is required; the key and close handlers consult that to
 * keep the box up until a button is clicked.
 */
#include "app/MessageDialog.h"

#include "app/Desktop.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr unsigned ButtonsMask = 0x0F;
constexpr unsigned IconMask = 0xF0;
} // namespace

MessageDialog::MessageDialog(const QString& text, const QString& caption, unsigned flags, QWidget* parent)
    : QMessageBox(parent)
{
    setWindowTitle(caption);
    setText(text);
    // Left to itself, Qt would guess the format and render text that looks like HTML as markup.
    setTextFormat(Qt::PlainText);
    setIcon((flags & IconMask) == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon);
    if ((flags & ButtonsMask) == MB_YESNO) {
        m_answerRequired = true;
        setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        setDefaultButton(QMessageBox::Yes);
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    } else {
        setStandardButtons(QMessageBox::Ok);
        setDefaultButton(QMessageBox::Ok);
        setEscapeButton(QMessageBox::Ok);
    }
    setWindowModality(Qt::ApplicationModal);
}

int MessageDialog::execute()
{
    exec();
    // With no clicked button this yields NoButton, which falls to IDOK like the OK button.
    switch (standardButton(clickedButton())) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

void MessageDialog::keyPressEvent(QKeyEvent* event)
{
    if (m_answerRequired && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void MessageDialog::closeEvent(QCloseEvent* event)
{
    // Once a button is clicked, the close goes through.
    if (m_answerRequired && !clickedButton()) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}
