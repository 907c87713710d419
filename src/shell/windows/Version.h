#pragma once

#include "ui_Version.h"

#include <QDialog>

class QKeyEvent;

// The version dialog: the program's icon, name, file version and copyright.
// One instance is made hidden at start-up and shown modally by every Version
// command; the command sets lbVersion's text before each showing.
//
// The dialog is its own layout (Version.ui): the controls it makes
// (GroupBox1, btnClose, lbVersion, Label1 to Label3, Image1) are members of
// the dialog itself, public as a form's components are, so tests check their
// places and texts.
class TfrmVersion : public QDialog, public Ui::TfrmVersion {
    Q_OBJECT

public:
    // How a modal showing ends: btnClose (by click, Enter, Esc or Alt+C)
    // gives mrOk, the title bar's close box and Alt+F4 mrCancel.
    enum ModalResult : int { mrOk = 1, mrCancel = 2 };

    explicit TfrmVersion(QWidget* parent = nullptr);

    void setVisible(bool visible) override;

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

    bool m_placed = false;
};

// The version dialog of the run.
extern TfrmVersion* frmVersion;
