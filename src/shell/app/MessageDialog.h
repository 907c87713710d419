#pragma once

#include "app/MessageBoxes.h"

#include <QMessageBox>

// A message box: OK or Yes/No, with or without the error icon. A Yes/No box has no way out but its two buttons: Esc and
// the title bar's close button leave it up.
class MessageDialog : public QMessageBox {
    Q_OBJECT

public:
    MessageDialog(const QString& text, const QString& caption, BoxButtons buttons, BoxIcon icon,
                  QWidget* parent = nullptr);

    // Shows the box and returns the button pressed: Ok, Yes or No.
    BoxAnswer execute();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_answerRequired = false;
};
