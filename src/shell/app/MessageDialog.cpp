#include "app/MessageDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

MessageDialog::MessageDialog(const QString& text, const QString& caption, BoxButtons buttons, BoxIcon icon,
                             QWidget* parent)
    : QMessageBox(parent)
{
    setWindowTitle(caption);
    setText(text);
    setTextFormat(Qt::PlainText);
    setIcon(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (buttons == BoxButtons::YesNo) {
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

BoxAnswer MessageDialog::execute()
{
    exec();
    switch (standardButton(clickedButton())) {
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    default:
        return BoxAnswer::Ok;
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
