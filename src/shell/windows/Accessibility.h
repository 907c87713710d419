#pragma once

// Tells screen readers what the main window's own widgets are: the window
// itself, the toolbar, its command buttons and separators, and the paper.
// The swatches are Qt's radio buttons and need only the names their layout
// gives them. Call once the QApplication exists, before any window is made.
void installAccessibility();
