#pragma once

#include "paper/Bitmap.h"
#include "paper/Canvas.h"
#include "paper/DisplayFormat.h"

#include <memory>
#include <utility>

// The picture of the paper control: either empty or one bitmap with its
// canvas. The canvas belongs to the bitmap, so a new bitmap starts with a
// black pen and a white brush again. Nothing here makes a bitmap on its
// own: an empty picture gets one only by an explicit make or assign.
class Picture {
public:
    bool isEmpty() const { return !m_bitmap; }
    const Bitmap* graphic() const { return m_bitmap.get(); }

    // The bitmap and its canvas; the picture must not be empty.
    const Bitmap& bitmap() const { return *m_bitmap; }
    Canvas& canvas() { return *m_canvas; }

    // Destroys the bitmap and leaves the picture empty.
    void clear();

    // Replaces the picture by another bitmap (a loaded file).
    void assign(Bitmap&& bitmap);

    // An empty picture gets a new white paper of the given size, in the
    // display's format; true when it did.
    bool makePaper(std::int32_t width, std::int32_t height);

    // An empty picture gets an empty 0 x 0 bitmap (what Save and Print of
    // no paper work on); true when it did.
    bool makeEmptyBitmap();

    // The format of the papers this picture makes: the display's.
    void setPaperFormat(DisplayFormat format) { m_paperFormat = std::move(format); }

private:
    void adopt(std::unique_ptr<Bitmap> bitmap);

    std::unique_ptr<Bitmap> m_bitmap;
    std::unique_ptr<Canvas> m_canvas;
    DisplayFormat m_paperFormat;
};
