// brask-tool decode FILE OUT.pam: decodes a BMP file as the game's reader does, into a fresh
// 640 x 480 picture filled 0xFFFF00FF, writes that whole picture as a PAM file and prints the
// reader's result code (0 loaded, 2 cannot open, 3 unreadable or cut off) on standard output.
//
// Exit status: 0 when the PAM was written, whatever the code (a missing or unreadable file still
// gives the picture the game would hold: the untouched fill, or the rows read before a cut); 1 when
// the PAM cannot be written (the code is printed all the same); 2 for wrong usage.
#include <cstdio>
#include <string>
#include <vector>

#include "display/bitmap_format.h"
#include "display/display.h"
#include "files/files.h"
#include "game/castle_layout.h"
#include "tools/commands.h"
#include "tools/common/output.h"

namespace brask::tool {

namespace {

using layout::pictureHeight;
using layout::pictureWidth;

Image freshPicture() {
    Image image;
    image.width = pictureWidth;
    image.height = pictureHeight;
    image.pitch = pictureWidth * 4;
    image.pixels.assign(static_cast<std::size_t>(pictureWidth) * pictureHeight, newImageColour);
    return image;
}

int decodeFile(const std::string& path, Image& image) {
    std::string bytes;
    const std::string name = bitmap::normaliseBitmapPath(path);
    if (files::readWholeFile(name, bitmap::pictureReadLimit, bytes) != files::ReadResult::ok) return bitmapCannotOpen;
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return decodeBitmap(file, PixelTarget{image.pixels.data(), image.width, image.height, image.pitch / 4});
}

std::vector<std::uint8_t> pamBytes(const Image& image) {
    std::vector<std::uint8_t> out;
    const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                               std::to_string(image.height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.assign(header.begin(), header.end());
    for (int y = 0; y < image.height; ++y) {
        const Colour* row = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            const Colour c = row[x];
            out.push_back(static_cast<std::uint8_t>(c >> 16));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 24));
        }
    }
    return out;
}

}  // namespace

int runDecode(const Args& args) {
    if (args.size() != 2 || args[1].empty()) {
        std::fputs("usage: brask-tool decode FILE OUT.pam\n", stderr);
        return 2;
    }
    Image image = freshPicture();
    const int result = decodeFile(args[0], image);
    std::printf("%d\n", result);
    std::fflush(stdout);
    return writeOutput("decode", args[1], pamBytes(image)) ? 0 : 1;
}

}  // namespace brask::tool
