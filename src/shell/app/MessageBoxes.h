#pragma once

#include <string>

class QDialog;
class QWidget;

// A message box's buttons, its icon, and the button its user pressed.
enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Error };
enum class BoxAnswer { None, Ok, Yes, No };

// The program's modal boxes and dialogs. A box or dialog with an owner is,
// for the window manager, a dialog of that window: it stays above it, and
// goes away and comes back with it. Without an owner (no window is shown
// yet) it stands alone.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Shows a modal message box; returns the button pressed, or None when
    // the box cannot be shown. A Yes/No box has no way out but its two
    // buttons.
    virtual BoxAnswer showMessage(const std::string& text, const std::string& caption, BoxButtons buttons, BoxIcon icon,
                                  QWidget* owner) = 0;

    // Shows a dialog modally and returns its result.
    virtual int showModal(QDialog& dialog, QWidget* owner) = 0;
};
