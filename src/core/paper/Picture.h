#pragma once

#include "paper/Bitmap.h"
#include "paper/Canvas.h"
#include "paper/DisplayFormat.h"

#include <functional>
#include <memory>
#include <utility>

// The picture of the paper control: either empty or one bitmap with its
// canvas. The canvas belongs to the bitmap, so a new bitmap starts with a
// black pen and a white brush again.
class Picture {
public:
    bool isEmpty() const { return !m_bitmap; }
    const Bitmap* graphic() const { return m_bitmap.get(); }

    // Destroys the bitmap and leaves the picture empty.
    void clear();

    // The picture's bitmap; an empty picture first gets an empty 0 x 0 one.
    Bitmap& bitmap();

    // Replaces the picture by another bitmap (a loaded file).
    void assign(Bitmap&& bitmap);

    // The bitmap's canvas; an empty picture first gets a new white paper of
    // the given size, in the display's format.
    Canvas& canvas(std::int32_t width, std::int32_t height);

    // The format of the papers this picture makes: the display's.
    void setPaperFormat(DisplayFormat format) { m_paperFormat = std::move(format); }

    // Told of every change: a rectangle for drawing, the whole picture for
    // anything else (rect is null then).
    std::function<void(const TRect* rect)> OnChange;

private:
    void adopt(std::unique_ptr<Bitmap> bitmap);
    void changedWhole();

    std::unique_ptr<Bitmap> m_bitmap;
    std::unique_ptr<Canvas> m_canvas;
    DisplayFormat m_paperFormat;
};
