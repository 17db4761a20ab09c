// Every asset file of data/, written into one folder.
#pragma once

#include <filesystem>

namespace retrace::artwork {

// picture.png, font.png, font-charset.txt, scroll-text.txt, exit-screen.txt,
// sound-menu.txt and intro.json. Throws std::exception when a file cannot be written.
void write_asset_files(const std::filesystem::path& folder);

}  // namespace retrace::artwork
