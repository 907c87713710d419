/*
 * Steps the brush size between its limits and derives the box to stamp from it. initialise() must
 * run first, since until then both limits are zero and the size cannot grow.
 */
#include "paper/Brush.h"

void Brush::initialise(const TRect& paperClipRect)
{
    BrushPos = TPoint{0, 0};
    BrushColor = clBlack;
    BrushSizeMin = 0;
    const std::int32_t w = paperClipRect.Right - paperClipRect.Left;
    const std::int32_t h = paperClipRect.Bottom - paperClipRect.Top;
    BrushSizeMax = w < h ? w : h;
    BrushSize = BrushSizeMin;
}

bool Brush::tick(bool cursorOnPaper, bool leftButtonHeld)
{
    if (!cursorOnPaper)
        return false;
    if (leftButtonHeld) {
        if (BrushSize < BrushSizeMax)
            ++BrushSize;
    } else if (BrushSize > BrushSizeMin) {
        --BrushSize;
    }
    return true;
}

// Holding the button on the paper is never rest, even at BrushSizeMax, because tick() still asks
// for a stamp.
bool Brush::atRest(bool cursorOnPaper, bool leftButtonHeld) const
{
    return !cursorOnPaper || (!leftButtonHeld && BrushSize == BrushSizeMin);
}

bool Brush::cursorPlaceMatters(bool leftButtonHeld) const
{
    return leftButtonHeld || BrushSize != BrushSizeMin;
}

TRect Brush::stampRect() const
{
    // Integer halving: size 5 gives r = 2, so at X = 10 the box runs from 8 to 12.
    const std::int32_t r = BrushSize / 2;
    return TRect{BrushPos.X - r, BrushPos.Y - r, BrushPos.X + r, BrushPos.Y + r};
}

bool isOnPaper(TPoint p, const TRect& clipRect)
{
    if (p.X < clipRect.Left)
        return false;
    if (p.X > clipRect.Right)
        return false;
    if (p.Y < clipRect.Top)
        return false;
    return p.Y <= clipRect.Bottom;
}
