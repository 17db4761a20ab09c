// make_artwork OUTDIR: writes every asset file of data/ into OUTDIR.
#include <CLI/CLI.hpp>

#include <exception>
#include <filesystem>
#include <iostream>

#include "tools/artwork/asset_files.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the intro's assets: picture, font, texts and configuration."};
    std::filesystem::path out_dir;
    app.add_option("OUTDIR", out_dir, "folder to write the asset files into")->required();
    CLI11_PARSE(app, argc, argv);

    try {
        retrace::artwork::write_asset_files(out_dir);
    } catch (const std::exception& error) {
        std::cerr << "make_artwork: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
