// pack_song MODULE.xm SONG.bin: the module packed for the DOS build's song player.
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "tools/song_pack/song_pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pack_song MODULE.xm SONG.bin\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "pack_song: cannot read " << argv[1] << "\n";
        return 2;
    }
    const std::vector<uint8_t> module{std::istreambuf_iterator<char>(in), {}};
    const auto song = retrace::song_pack::pack_song(module);
    if (!song) {
        std::cerr << "pack_song: " << argv[1] << ": " << song.refusal().message << "\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(song->data()),
              static_cast<std::streamsize>(song->size()));
    out.close();
    if (!out) {
        std::cerr << "pack_song: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
