// A small plotting routine for the stats: an RGB canvas with lines, dots and a few digits,
// written as an uncompressed PNG. Enough for a chart of figures along the ladder; no
// picture library needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb background);
    int width() const { return w_; }
    int height() const { return h_; }
    void Pixel(int x, int y, Rgb c);
    void Line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1);
    void Dot(int x, int y, int radius, Rgb c);
    // Digits and '.', '%', '-', 3 x 5 cells of `scale` pixels, left to right from (x, y) top-left.
    void Text(int x, int y, const std::string& text, int scale, Rgb c);
    // Returns false when the file cannot be written.
    bool WritePng(const std::string& file) const;

private:
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

// The ladder's chart on a log scale, dots joined: per level the share of random tap orders
// that win (blue), and the thinking player's win share without abilities (green) and with
// them (orange, where the level has any), with red lines at 20 % and 50 %, the band the
// peaks are held to for the thinking player.
struct LadderPoint {
    int number = 0;              // level number, 1..64
    double winShare = 0;         // 0..1
    double thinkShare = -1;      // below 0: not measured
    double thinkWithAbilities = -1;
};
bool PlotLadder(const std::vector<LadderPoint>& points, const std::string& file);

}  // namespace tools
