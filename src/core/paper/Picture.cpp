/*
 * Each new or removed bitmap goes through adopt(), which rebuilds the canvas, routes its change
 * reports to OnChange and then announces the whole picture.
 */
#include "paper/Picture.h"

void Picture::changedWhole()
{
    if (OnChange)
        OnChange(nullptr);
}

void Picture::adopt(std::unique_ptr<Bitmap> bitmap)
{
    // The canvas was built on the old bitmap, so it goes first, before the move below destroys
    // that bitmap.
    m_canvas.reset();
    m_bitmap = std::move(bitmap);
    if (m_bitmap) {
        m_canvas = std::make_unique<Canvas>(*m_bitmap);
        m_canvas->OnChange = [this](const TRect& rect) {
            if (OnChange)
                OnChange(&rect);
        };
    }
    changedWhole();
}

void Picture::clear()
{
    if (m_bitmap)
        adopt(nullptr);
}

Bitmap& Picture::bitmap()
{
    if (!m_bitmap)
        adopt(std::make_unique<Bitmap>());
    return *m_bitmap;
}

void Picture::assign(Bitmap&& bitmap)
{
    adopt(std::make_unique<Bitmap>(std::move(bitmap)));
}

Canvas& Picture::canvas(std::int32_t width, std::int32_t height)
{
    if (!m_bitmap)
        adopt(std::make_unique<Bitmap>(m_paperFormat.whitePaper(width, height)));
    return *m_canvas;
}
