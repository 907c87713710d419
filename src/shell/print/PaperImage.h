#pragma once

#include <QImage>

class Bitmap;

// The paper as a 32-bit Qt image, upright and one pixel per paper pixel,
// whatever the paper's depth: paletted pictures go through their colour
// table, 16- and 32-bit pictures through their masks.
// Throws EInvalidGraphic for an empty paper and EOutOfResources when the
// image cannot be allocated.
QImage paperImage(const Bitmap& paper);
