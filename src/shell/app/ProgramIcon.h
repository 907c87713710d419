#pragma once

#include <QIcon>

// The program's icon in its two sizes, 32 × 32 and 16 × 16; the main window, the application and the
// version dialog all show this one picture.
QIcon programIcon();
