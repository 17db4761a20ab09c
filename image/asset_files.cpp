// The asset files of an image: its pictures encoded as PNG beside its text files.
#include "image/asset_writers.h"
#include "image/indexed_png.h"

namespace retrace::image {

std::vector<AssetFile> write_back_assets(std::span<const uint8_t> image,
                                         std::u32string_view charset,
                                         const std::string& image_name) {
    AssetContents contents = asset_contents(image, charset, image_name);
    const auto png = [](const IndexedPicture& picture) {
        return encode_indexed_png(picture.width, picture.height, picture.pixels, picture.palette);
    };
    std::vector<AssetFile> files = {{"picture.png", png(contents.picture)},
                                    {"font.png", png(contents.font)}};
    for (AssetFile& file : contents.texts) files.push_back(std::move(file));
    return files;
}

}  // namespace retrace::image
