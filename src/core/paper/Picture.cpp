#include "paper/Picture.h"

void Picture::adopt(std::unique_ptr<Bitmap> bitmap)
{
    m_canvas.reset();
    m_bitmap = std::move(bitmap);
    if (m_bitmap)
        m_canvas = std::make_unique<Canvas>(*m_bitmap);
}

void Picture::clear()
{
    adopt(nullptr);
}

void Picture::assign(Bitmap&& bitmap)
{
    adopt(std::make_unique<Bitmap>(std::move(bitmap)));
}

bool Picture::makePaper(std::int32_t width, std::int32_t height)
{
    if (m_bitmap)
        return false;
    adopt(std::make_unique<Bitmap>(m_paperFormat.whitePaper(width, height)));
    return true;
}

bool Picture::makeEmptyBitmap()
{
    if (m_bitmap)
        return false;
    adopt(std::make_unique<Bitmap>());
    return true;
}
