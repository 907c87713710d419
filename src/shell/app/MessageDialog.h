#pragma once

#include <QMessageBox>

// A message box laid out from a flags word: OK or Yes/No, with or without
// the error icon. A Yes/No box has no way out but its two buttons: Esc and
// the title bar's close button leave it up.
class MessageDialog : public QMessageBox {
    Q_OBJECT

public:
    MessageDialog(const QString& text, const QString& caption, unsigned flags, QWidget* parent = nullptr);

    // Shows the box and returns IDOK, IDYES or IDNO.
    int execute();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_answerRequired = false;
};
