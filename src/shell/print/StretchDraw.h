#pragma once

#include "paper/Types.h"

class Bitmap;
class QPainter;

// Draws the whole of a bitmap stretched over a rectangle of the target, each
// axis on its own (no aspect ratio, no centring, no margin), by plain pixel
// selection: no smoothing, no blending, every paper pixel a solid block of
// target pixels in its own colour. The target's drawing state is left as it
// was found.
//
// On a raster target whose transform is a whole-pixel shift the blocks
// follow stretchRuns() exactly; elsewhere (the printer's PDF stream) the
// paper goes out once, at its own size, lossless and marked not to be
// interpolated, and the device's rasteriser makes the blocks.
//
// Throws EInvalidGraphic for an empty bitmap and EOutOfResources when its
// image cannot be made; nothing is drawn then.
void drawBitmapStretched(QPainter& target, const TRect& rect, const Bitmap& source);
