#pragma once

#include "app/FileDialogs.h"
#include "app/MessageBoxes.h"
#include "brush/TickSource.h"
#include "pointer/Pointer.h"
#include "print/Printers.h"
#include "session/SessionManagers.h"

// How deep the display's pixels are.
class DisplayDepth {
public:
    virtual ~DisplayDepth() = default;

    // How many bits one pixel of the display takes: 32 on the usual
    // desktop, 16 on a 15- or 16-bit one, 8 on a 256-colour one; 0 when the
    // platform has no display depth.
    virtual int displayBitsPerPixel() = 0;
};

// Everything the program asks of a person or of the system while it runs,
// each behind its own small interface. The Qt implementation is the one the
// program ships; tests answer through their own.
class Desktop : public MessageBoxes,
                public FileDialogs,
                public Printers,
                public Pointer,
                public TickSources,
                public SessionManagers,
                public DisplayDepth {};
