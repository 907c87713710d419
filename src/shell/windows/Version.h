#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace Ui {
class TfrmVersion;
}
class QKeyEvent;

// The version dialog: the program's icon, name, file version and copyright.
// One instance is made hidden at start-up and shown modally by every Version
// command; the command sets lbVersion's text before each showing.
class TfrmVersion : public QDialog {
    Q_OBJECT

public:
    // How a modal showing ends: btnClose (by click, Enter, Esc or Alt+C)
    // gives mrOk, the title bar's close box and Alt+F4 mrCancel.
    enum ModalResult : int { mrOk = 1, mrCancel = 2 };

    explicit TfrmVersion(QWidget* parent = nullptr);
    ~TfrmVersion() override;

    void setVisible(bool visible) override;

    // Public, as a form's components are: tests check their places and
    // texts.
    QGroupBox* GroupBox1;
    QPushButton* btnClose;
    QLabel* lbVersion;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Image1;

public slots:
    // The close box and Alt+F4 end here.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyFonts();
    static void fitToText(QLabel* label);
    void centreOnScreens();
    QSize sizeWithFrame() const;

    std::unique_ptr<Ui::TfrmVersion> ui;
    bool m_placed = false;
};

// The version dialog of the run.
extern TfrmVersion* frmVersion;
