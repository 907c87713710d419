#pragma once

#include <cstdint>

// A colour value with red in the lowest byte: blue * 65536 + green * 256 + red.
using TColor = std::uint32_t;

constexpr TColor rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr std::uint8_t redOf(TColor c)
{
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t greenOf(TColor c)
{
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(TColor c)
{
    return std::uint8_t((c >> 16) & 0xFF);
}

constexpr TColor clBlack = rgb(0, 0, 0);
constexpr TColor clWhite = rgb(255, 255, 255);
constexpr TColor clAqua = rgb(0, 255, 255);
constexpr TColor clBlue = rgb(0, 0, 255);
constexpr TColor clLime = rgb(0, 255, 0);
constexpr TColor clYellow = rgb(255, 255, 0);
constexpr TColor clFuchsia = rgb(255, 0, 255);
constexpr TColor clRed = rgb(255, 0, 0);

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }
    friend bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }
};

// A rectangle that leaves out its right column and bottom row when filled.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t width() const { return Right - Left; }
    std::int32_t height() const { return Bottom - Top; }
    bool isEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect& a, const TRect& b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
    friend bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }
};

// The part of a that lies inside b; an empty rectangle when they do not meet.
inline TRect intersected(const TRect& a, const TRect& b)
{
    TRect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top, a.Right < b.Right ? a.Right : b.Right,
            a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
    if (r.isEmpty())
        return TRect{};
    return r;
}
