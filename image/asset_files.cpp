// The asset files of an image: its pictures encoded as PNG beside its text files.
#include "image/asset_writers.h"
#include "image/indexed_png.h"

namespace retrace::image {

Result<std::vector<AssetFile>> write_back_assets(std::span<const uint8_t> image,
                                                 std::u32string_view charset,
                                                 const std::string& image_name) {
    Result<AssetContents> contents = asset_contents(image, charset, image_name);
    if (!contents) return contents.refusal();
    std::vector<AssetFile> files;
    const std::pair<const char*, const IndexedPicture*> pictures[] = {
        {"picture.png", &contents->picture}, {"font.png", &contents->font}};
    for (const auto& [name, picture] : pictures) {
        Result<std::string> png =
            encode_indexed_png(picture->width, picture->height, picture->pixels, picture->palette);
        if (!png) return png.refusal();
        files.push_back({name, std::move(*png)});
    }
    for (AssetFile& file : contents->texts) files.push_back(std::move(file));
    return files;
}

}  // namespace retrace::image
