#pragma once

#include "paper/Types.h"

#include <cstdint>

// The brush: a disc of ink whose diameter grows by one pixel on every tick
// while the left button is held and shrinks by one after it is released,
// so a stroke thickens the longer the user presses and tapers on release.
struct Brush {
    TPoint BrushPos;             // last position the paper reported
    TColor BrushColor = clBlack; // outline and fill of every disc
    std::int32_t BrushSize = 0;  // current diameter
    std::int32_t BrushSizeMin = 0;
    std::int32_t BrushSizeMax = 0; // the paper's shorter side at start-up

    // Starts at the top-left corner, in black, at the smallest size; the
    // largest size is the shorter side of the paper it will paint on.
    void initialise(const TRect& paperClipRect);

    // One tick: with the cursor off the paper nothing happens; on it the
    // size moves one step towards the limit for the button's state and a
    // disc is due. Returns whether to stamp.
    bool tick(bool cursorOnPaper, bool leftButtonHeld);

    // Whether a further tick with the same cursor and button would change
    // nothing: the cursor is off the paper, or the button is up and the
    // brush is at its smallest, where a stamp draws nothing.
    bool atRest(bool cursorOnPaper, bool leftButtonHeld) const;

    // Whether where the cursor is could change what a tick does: not with
    // the button up and the brush at its smallest, where a tick anywhere
    // changes nothing.
    bool cursorPlaceMatters(bool leftButtonHeld) const;

    // The box the stamped disc is inscribed in: 2r across with r = size / 2,
    // so sizes 2k and 2k + 1 draw the same disc and sizes 0 and 1 nothing.
    TRect stampRect() const;
};

// Whether a paper position lies on the paper. The bounds are inclusive on
// every side, so the column just right of the paper and the row just below
// it count as on it.
bool isOnPaper(TPoint p, const TRect& clipRect);
