// A PNG reader for the browser's screenshots: 8-bit RGB or RGBA, not interlaced, which is
// what a headless Chromium writes.
#pragma once

#include <string>
#include <vector>

namespace pngread {

struct Image {
    int Width = 0;
    int Height = 0;
    int Channels = 0;                   // 3 (RGB) or 4 (RGBA)
    std::vector<unsigned char> Pixels;  // rows top to bottom, Channels bytes a pixel
};

struct Rgb {
    int R = 0, G = 0, B = 0;
};

// Decodes the bytes of a PNG file; false with a reason in `error` when it is none this
// reader knows.
bool Decode(const std::string& bytes, Image& image, std::string& error);

// The colour of the pixel at (x, y), both from 0 and inside the image.
Rgb At(const Image& image, int x, int y);

}  // namespace pngread
