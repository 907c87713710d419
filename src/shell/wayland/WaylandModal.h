#pragma once

class QWindow;

namespace waylandmodal {

// Tells a GNOME compositor (mutter) that the window is a modal dialog of its
// transient parent, through GTK's own protocol (gtk_shell1), which is how
// GTK's dialogs say so: mutter then centres it over the parent when it first
// maps it and hands the keyboard on to it whenever the parent is clicked.
// Plain xdg-shell has no word for modal, so there the dialog is a free
// window at a spot of its own and the parent takes the keyboard.
//
// Call it when the window is exposed: its shell surface exists then, and its
// first frame has not been committed yet; mutter places a window when its
// first frame maps it. Each new surface of the window (Qt makes one per
// showing) is marked once; later calls do nothing. Does nothing on another
// platform or a compositor without gtk_shell1.
void markModal(QWindow& window);

} // namespace waylandmodal
