// A PNG reader for the browser's screenshots: the chunks, zlib's inflate and the five
// row filters.
#include "pngread.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace pngread {
namespace {

// Gives false in each case, so a caller can set the error and leave in one return statement.
bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

// Needs four bytes from `at` on; the callers check the size first. The unsigned cast keeps a byte
// of 0x80 or more from spreading its sign bit: 00 00 03 20 gives 800.
std::uint32_t BigEndian(std::string_view s, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(s[at + i]);
    return value;
}

// The header's fields into `image`; false when it is no kind this reader knows.
bool ReadHeader(std::string_view body, Image& image, std::string& error) {
    if (body.size() != 13) return Fail(error, "the IHDR chunk is not 13 bytes");
    image.Width = static_cast<int>(BigEndian(body, 0));
    image.Height = static_cast<int>(BigEndian(body, 4));
    if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[12] != 0)
        return Fail(error, "not 8-bit RGB or RGBA without interlace");
    image.Channels = body[9] == 2 ? 3 : 4;
    // A field above the int range turns negative in the cast and is refused here too. With sides
    // up to 16384 and four channels, the buffer sizes worked out later stay near 2^30.
    if (image.Width <= 0 || image.Height <= 0 || image.Width > 1 << 14 || image.Height > 1 << 14)
        return Fail(error, "the image's size is out of range");
    return true;
}

// Walks the chunks: the header into `image`, the image data joined into `data`.
bool ReadChunks(std::string_view s, Image& image, std::string& data, std::string& error) {
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (!s.starts_with(kSignature)) return Fail(error, "no PNG signature");
    bool header = false;
    for (std::size_t at = kSignature.size(); at + 12 <= s.size();) {
        std::uint32_t length = BigEndian(s, at);
        // The 12 bytes are the length, type and checksum around a body. The loop condition keeps
        // this subtraction from wrapping, and a huge length is never added to `at` before the
        // test.
        if (length > s.size() - at - 12) return Fail(error, "a chunk runs past the file's end");
        std::string_view type = s.substr(at + 4, 4), body = s.substr(at + 8, length);
        if (type == "IHDR") {
            if (!ReadHeader(body, image, error)) return false;
            header = true;
        } else if (type == "IDAT") {
            // The IDAT bodies are pieces of one zlib stream, cut anywhere, so they are inflated
            // only once joined.
            data.append(body);
        } else if (type == "IEND") {
            return header || Fail(error, "no IHDR chunk");
        }
        at += 12 + length;
    }
    return Fail(error, "no IEND chunk");
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. For 10, 20, 12 the estimate
// is 18, so b wins.
int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes each row's filter; `raw` holds a filter byte before each row.
bool Unfilter(const std::string& raw, Image& image, std::string& error) {
    const std::size_t bpp = image.Channels, stride = image.Width * bpp;
    image.Pixels.assign(stride * image.Height, 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.Height); ++y) {
        const auto* in = reinterpret_cast<const unsigned char*>(raw.data()) + y * (stride + 1);
        unsigned char* row = image.Pixels.data() + y * stride;
        const unsigned char* up = y > 0 ? row - stride : nullptr;
        if (in[0] > 4) return Fail(error, "a row has an unknown filter");
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours come from the output, already unfiltered, so rows and bytes must go in
            // this order. Those outside the image count as 0.
            int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0;
            int c = up && i >= bpp ? up[i - bpp] : 0;
            const int predicted[5] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
            // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
            row[i] = static_cast<unsigned char>(in[1 + i] + predicted[in[0]]);
        }
    }
    return true;
}

}  // namespace

bool Decode(const std::string& bytes, Image& image, std::string& error) {
    image = Image{};
    std::string data;
    if (!ReadChunks(bytes, image, data, error)) return false;
    // One filter byte precedes each row: 800 x 475 in RGB needs 475 * 2401 = 1140475 bytes.
    uLongf size = static_cast<uLongf>(image.Height) * (image.Width * image.Channels + 1);
    std::string raw(size, '\0');
    // Too much data fails in uncompress; too little succeeds but lowers `size`, hence the second
    // test.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                   reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK ||
        size != raw.size())
        return Fail(error, "the image data do not inflate to the image's size");
    return Unfilter(raw, image, error);
}

// Coordinates count from 0 and must lie inside the image; alpha is left out.
Rgb At(const Image& image, int x, int y) {
    std::size_t at = (static_cast<std::size_t>(y) * image.Width + x) * image.Channels;
    return Rgb{image.Pixels[at], image.Pixels[at + 1], image.Pixels[at + 2]};
}

}  // namespace pngread
