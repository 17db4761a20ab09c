// make_music FILE: writes the intro's tune, data/music.xm, the same bytes every time.
#include <CLI/CLI.hpp>

#include <exception>
#include <fstream>
#include <iostream>

#include "music/song.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the intro's tune as an XM module with its instruments synthesised."};
    std::string path;
    app.add_option("FILE", path, "the module to write (data/music.xm)")->required();
    CLI11_PARSE(app, argc, argv);

    try {
        const std::vector<uint8_t> bytes =
            retrace::music::encode_xm(retrace::music::compose_song());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::cerr << "make_music: cannot write " << path << '\n';
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "make_music: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
