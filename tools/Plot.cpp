/*
 * Rasterises a chart into a byte buffer in memory and encodes that buffer as a PNG by hand. Lines,
 * dots and glyphs all end in Pixel, the one place that clips and stores colour once the
 * constructor has filled the background. PlotLadder maps level numbers and win shares to pixel
 * positions, draws grid, axes and then the data, and finishes with WritePng. The encoder wraps the
 * pixel rows in a zlib stream and puts each part into a chunk with its own checksum.
 */
#include "tools/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tools {

Canvas::Canvas(int width, int height, Rgb bg) : w_(width), h_(height), px_(static_cast<std::size_t>(width * height * 3)) {
    for (std::size_t i = 0; i < px_.size(); i += 3) px_[i] = bg.r, px_[i + 1] = bg.g, px_[i + 2] = bg.b;
}

// Points off the canvas are dropped here, so the other drawing methods need no bounds checks of
// their own. Pixels are stored row by row from the top, three bytes each.
void Canvas::Pixel(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    std::uint8_t* p = &px_[static_cast<std::size_t>((y * w_ + x) * 3)];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

// Bresenham's line in integers, both ends included. Thickness stamps a square at each step; an
// even one leans up and left, so 2 covers x-1 and x.
void Canvas::Line(int x0, int y0, int x1, int y1, Rgb c, int thickness) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        for (int a = 0; a < thickness; ++a)
            for (int b = 0; b < thickness; ++b) Pixel(x0 + a - thickness / 2, y0 + b - thickness / 2, c);
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the error from before either step, so one pass can move diagonally. From
        // (0,0) to (2,1) the error starts at 1 and the points are (0,0), (1,1), (2,1).
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Canvas::Dot(int x, int y, int radius, Rgb c) {
    for (int a = -radius; a <= radius; ++a)
        for (int b = -radius; b <= radius; ++b)
            if (a * a + b * b <= radius * radius) Pixel(x + a, y + b, c);
}

void Canvas::Text(int x, int y, const std::string& text, int scale, Rgb c) {
    // 3 x 5 glyphs, a row of three bits each, top row first.
    static const char* kGlyphs = "0123456789.%-";
    // The bit worth 4 is the left column: 6 lights the left and middle cells.
    static const std::uint16_t kRows[13][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
        {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 0, 0, 2}, {5, 1, 2, 4, 5},
        {0, 0, 7, 0, 0}};
    for (char ch : text) {
        const char* at = std::strchr(kGlyphs, ch);
        // strchr also finds the string's terminator, so a zero character would give index 13, one
        // past the table; testing ch prevents that.
        if (at && ch) {
            const auto g = static_cast<std::size_t>(at - kGlyphs);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (kRows[g][row] & (4 >> col))
                        for (int a = 0; a < scale; ++a)
                            for (int b = 0; b < scale; ++b) Pixel(x + col * scale + a, y + row * scale + b, c);
        }
        // A character without a glyph still takes its cell, three columns and a gap, and so shows
        // as a blank.
        x += 4 * scale;
    }
}

namespace {

// Bitwise CRC-32, low bit first. The result is not yet inverted; Chunk does that last step.
std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0xffffffffu) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the body alone, while the checksum covers the type and the body. `type` must
// have at least four characters.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
    Be32(png, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Be32(png, Crc(typed.data(), typed.size()) ^ 0xffffffffu);
}

}  // namespace

bool Canvas::WritePng(const std::string& file) const {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> ihdr;
    Be32(ihdr, static_cast<std::uint32_t>(w_));
    Be32(ihdr, static_cast<std::uint32_t>(h_));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(png, "IHDR", ihdr);
    // Rows with filter byte 0, in stored (uncompressed) deflate blocks.
    std::vector<std::uint8_t> raw;
    const std::size_t row = static_cast<std::size_t>(w_) * 3;
    for (int y = 0; y < h_; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), px_.begin() + static_cast<std::ptrdiff_t>(y * row), px_.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // A stored block's length has 16 bits, hence the cut at 65535. The 1280 x 640 chart has 640
    // rows of 3841 bytes, 2458240 in all, which makes 38 blocks. The test for 0 lets empty data
    // still get its one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        // Final flag in the lowest bit, block type 0 above it; then the length and its complement,
        // low byte first.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xff));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n & 0xff));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xff));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last) break;
    }
    // Adler-32 over the uncompressed rows, filter bytes included, stored high byte first unlike
    // the block lengths.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
    Be32(z, (b << 16) | a);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

bool PlotLadder(const std::vector<LadderPoint>& points, const std::string& file) {
    const int W = 1280, H = 640, left = 90, right = 30, top = 30, bottom = 60;
    Canvas c(W, H, {255, 255, 255});
    const Rgb axis{60, 60, 60}, grid{225, 225, 225}, line{30, 90, 200}, limit{210, 80, 60};
    // Win share from 0.01 % to 100 %, log scale.
    const double lo = -4, hi = 0;
    // Shares under 0.0001 sit on the bottom axis, which also keeps log10 away from zero. A share
    // of 0.1 lands a quarter of the way down the 550 pixels, at y = 167.
    auto yOf = [&](double share) {
        const double l = std::log10(std::max(share, 1e-4));
        return top + static_cast<int>((hi - l) / (hi - lo) * (H - top - bottom));
    };
    // Takes the last point as the highest level, so points must come in ascending order.
    const int maxN = points.empty() ? 64 : std::max(64, points.back().number);
    auto xOf = [&](int n) { return left + static_cast<int>((n - 1) * static_cast<double>(W - left - right) / std::max(1, maxN - 1)); };
    const double ticks[] = {1.0, 0.1, 0.01, 0.001, 0.0001};
    const char* labels[] = {"100%", "10%", "1%", "0.1%", "0.01%"};
    for (int i = 0; i < 5; ++i) {
        c.Line(left, yOf(ticks[i]), W - right, yOf(ticks[i]), grid);
        c.Text(8, yOf(ticks[i]) - 7, labels[i], 3, axis);
    }
    c.Line(left, yOf(0.5), W - right, yOf(0.5), limit);
    c.Line(left, yOf(0.2), W - right, yOf(0.2), limit);
    // Ticks at 1, 8, 16, 24 and so on: the first step is 7, to reach multiples of 8.
    for (int n = 1; n <= maxN; n += (n == 1 ? 7 : 8)) {
        c.Line(xOf(n), H - bottom, xOf(n), H - bottom + 8, axis);
        c.Text(xOf(n) - 6, H - bottom + 16, std::to_string(n), 3, axis);
    }
    c.Line(left, top, left, H - bottom, axis, 2);
    c.Line(left, H - bottom, W - right, H - bottom, axis, 2);
    auto series = [&](double LadderPoint::*share, Rgb colour, int radius) {
        const LadderPoint* last = nullptr;
        for (const LadderPoint& p : points) {
            // An unmeasured level gets no dot, and the line runs straight on from the last
            // measured one to the next.
            if (p.*share < 0) continue;
            const int x = xOf(p.number), y = yOf(p.*share);
            if (last) c.Line(xOf(last->number), yOf(last->*share), x, y, colour, 2);
            c.Dot(x, y, radius, colour);
            last = &p;
        }
    };
    series(&LadderPoint::winShare, line, 4);
    series(&LadderPoint::thinkWithAbilities, {235, 150, 30}, 3);
    series(&LadderPoint::thinkShare, {30, 150, 60}, 4);
    return c.WritePng(file);
}

}  // namespace tools
