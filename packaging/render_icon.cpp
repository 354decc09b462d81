// Build tool: renders the program's icon into an icon theme folder, as
//   <folder>/<N>x<N>/apps/vork.png for each size of the hicolor theme from 16 to 256 pixels
//   <folder>/scalable/apps/vork.svg
// Usage: render_icon <folder>. Status 0 when every file was written, 1 otherwise.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/window/vork_icon_image.h"

namespace {

// Renders the icon at each size, packs the pixels into a PNG assembled here chunk by chunk, with
// zlib supplying the compression and checksums, and then writes the icon's shapes as SVG
// rectangles. Both kinds of image are built in memory and go through WriteFile, which creates the
// folders. A failed file does not stop the others; it only turns the exit status to 1.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Most significant byte first, as PNG stores its numbers: 256 becomes 00 00 01 00.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// The length counts the data alone, while the checksum covers the four type bytes as well. That is
// why `start` is taken after the length is written, and why an empty chunk such as IEND still gets
// a checksum over 4 bytes.
void Chunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<uint32_t>(crc32(0L, out.data() + start, static_cast<uInt>(data.size() + 4))));
}

bool WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
    // The error is not looked at here: a folder that could not be made shows up as a failed fopen.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the condition so that the file is closed after a short write too;
    // buffered data may also fail only at this point.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// An 8-bit RGBA PNG of the icon at `size` pixels.
bool WritePng(const std::filesystem::path& path, int size) {
    const std::vector<uint32_t> pixels = vork_icon::Render(size);
    // Each row is one filter byte and then 4 bytes a pixel: 65 bytes at size 16, 1040 for the
    // whole image.
    const size_t stride = 1 + static_cast<size_t>(size) * 4;
    std::vector<unsigned char> raw(stride * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        unsigned char* o = raw.data() + stride * static_cast<size_t>(y);
        *o++ = 0;  // no filter
        for (int x = 0; x < size; ++x) {
            // The pixel holds alpha in its top byte, but PNG wants it last: 0x80112233 is written
            // as 11 22 33 80.
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
            *o++ = static_cast<unsigned char>(p >> 16);
            *o++ = static_cast<unsigned char>(p >> 8);
            *o++ = static_cast<unsigned char>(p);
            *o++ = static_cast<unsigned char>(p >> 24);
        }
    }
    // This is the upper limit for the packed size; compress2 replaces it with the real length, to
    // which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, static_cast<uint32_t>(size));
    Put32(header, static_cast<uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return WriteFile(path, png.data(), png.size());
}

// The mask drops alpha and so holds the text to seven characters, which with the terminator
// exactly fill the buffer.
std::string Hex(uint32_t argb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(argb & 0xFFFFFF));
    return text;
}

bool WriteSvg(const std::filesystem::path& path) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\""
                      " shape-rendering=\"crispEdges\">\n";
    // SVG paints in document order, so a later shape covers an earlier one where they overlap.
    for (const vork_icon::Shape& s : vork_icon::Shapes()) {
        svg += "  <rect x=\"" + std::to_string(s.x) + "\" y=\"" + std::to_string(s.y) + "\" width=\"" +
               std::to_string(s.width) + "\" height=\"" + std::to_string(s.height) + "\" fill=\"" + Hex(s.argb) + "\"";
        const unsigned alpha = s.argb >> 24;
        // Opacity is written only for shapes that are not fully opaque; an alpha of 0x80 gives 128
        // / 255 = 0.502.
        if (alpha != 0xFF) {
            char opacity[16];
            std::snprintf(opacity, sizeof opacity, "%.3f", alpha / 255.0);
            svg += std::string(" fill-opacity=\"") + opacity + "\"";
        }
        svg += "/>\n";
    }
    svg += "</svg>\n";
    return WriteFile(path, svg.data(), svg.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: render_icon <icon theme folder>\n", stderr);
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    bool ok = true;
    for (int size : kSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        // The call stands left of && so that it still runs after an earlier size has failed.
        ok = WritePng(folder / name / "apps" / "vork.png", size) && ok;
    }
    ok = WriteSvg(folder / "scalable" / "apps" / "vork.svg") && ok;
    return ok ? 0 : 1;
}
