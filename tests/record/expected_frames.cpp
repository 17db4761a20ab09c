#include "tests/record/expected_frames.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "host/display/processor_scaler.h"

namespace retrace::record_test {

std::optional<DumpPicture> read_dump(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return std::nullopt;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    DumpPicture picture;
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> rows(pixels * (picture.indexed ? 1 : 3));
    std::vector<png_bytep> row_pointers(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        row_pointers[static_cast<size_t>(y)] =
            rows.data() + static_cast<size_t>(y) * picture.width * (picture.indexed ? 1 : 3);
    if (picture.indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count && i < 256; ++i) {
            picture.palette[static_cast<size_t>(i) * 3] = colours[i].red;
            picture.palette[static_cast<size_t>(i) * 3 + 1] = colours[i].green;
            picture.palette[static_cast<size_t>(i) * 3 + 2] = colours[i].blue;
        }
    }
    png_read_image(png, row_pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (picture.indexed) {
        picture.indices = std::move(rows);
        picture.rgb.resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) {
            for (size_t c = 0; c < 3; ++c)
                picture.rgb[i * 3 + c] = picture.palette[size_t{picture.indices[i]} * 3 + c];
        }
    } else {
        picture.rgb = std::move(rows);
    }
    return picture;
}

std::vector<uint32_t> refresh_pixels(const DumpPicture& uploaded, const DumpPicture& drawn) {
    std::vector<uint32_t> pixels(drawn.indices.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* colour = &uploaded.palette[size_t{drawn.indices[i]} * 3];
        pixels[i] = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    }
    return pixels;
}

std::vector<uint32_t> picture_pixels(const DumpPicture& picture) {
    std::vector<uint32_t> pixels(picture.rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint32_t{picture.rgb[i * 3]} << 16 | uint32_t{picture.rgb[i * 3 + 1]} << 8 |
                    picture.rgb[i * 3 + 2];
    }
    return pixels;
}

std::vector<uint8_t> scaled_frame(const std::vector<uint32_t>& pixels, host::Size source,
                                  host::Size frame, host::Scaling scaling) {
    const host::Rect place = host::picture_rect(source, frame, host::PictureShape{});
    std::vector<uint32_t> picture(static_cast<size_t>(place.width) * place.height);
    host::scale_pixels(pixels, source, host::scaling_taps(scaling, source.width, place.width),
                       host::scaling_taps(scaling, source.height, place.height), picture.data(),
                       place.width);
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * frame.height * 3, 0);
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            const uint32_t colour = picture[static_cast<size_t>(y) * place.width + x];
            uint8_t* out = &rgb[(static_cast<size_t>(y + place.y) * frame.width + x + place.x) * 3];
            out[0] = static_cast<uint8_t>(colour >> 16);
            out[1] = static_cast<uint8_t>(colour >> 8);
            out[2] = static_cast<uint8_t>(colour);
        }
    }
    return rgb;
}

Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    if (a.size() != b.size() || a.empty()) return {1e9, 255};
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int delta = std::abs(int{a[i]} - int{b[i]});
        sum += delta;
        if (delta > d.largest) d.largest = delta;
    }
    d.mean = sum / static_cast<double>(a.size());
    return d;
}

}  // namespace retrace::record_test
