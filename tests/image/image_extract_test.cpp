#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image/asset_pack.h"
#include "image/asset_writers.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "image/image_bytes.h"
#include "image/showcase.h"
#include "model/image_layout.h"
#include "tests/case_name.h"
#include "tests/image/fixtures.h"
#include "tests/refusal_checks.h"
#include "tests/small_file_system.h"

namespace retrace::image {
namespace {

using testing::AssetFolder;
using testing::contains;
using testing::starts_with;
using testing::TempFolder;
using testing_support::done;
using testing_support::refusal_text;
using testing_support::value_of;

namespace fs = std::filesystem;

const std::vector<std::string> kAssetNames = {
    "exit-screen.txt", "font-charset.txt", "font.png",      "intro.json",
    "picture.png",     "scroll-text.txt",  "sound-menu.txt"};

std::vector<uint8_t> stored_image() { return {embedded_image().begin(), embedded_image().end()}; }

ExtractOptions stored_charset() {
    ExtractOptions options;
    options.charset = embedded_font_charset();
    return options;
}

Result<std::vector<uint8_t>> build_from(const fs::path& folder) {
    BuildOptions options;
    options.assets_dir = folder.string();
    return build_image(options);
}

std::string extract_error(const std::vector<uint8_t>& image, const fs::path& folder,
                          const ExtractOptions& options = stored_charset()) {
    return refusal_text(extract_image(image, "in.img", folder.string(), options));
}

TEST(ExtractImage, TheStoredImageGivesBackDataFileForFile) {
    TempFolder folder;
    const fs::path out = folder.path() / "assets";
    done(extract_image(stored_image(), "in.img", out.string(), stored_charset()));
    for (const std::string& name : kAssetNames) {
        EXPECT_EQ(testing::read_bytes((out / name).string()),
                  testing::read_bytes((fs::path(RETRACE_DATA_DIR) / name).string()))
            << name;
    }
    EXPECT_EQ(value_of(build_from(out)), stored_image());
}

struct RoundTrip {
    const char* name;
    std::function<BuildOptions()> options;
};

class BuildExtractBuild : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BuildExtractBuild, GivesTheSameBytes) {
    TempFolder folder;
    const std::vector<uint8_t> built = value_of(build_image(GetParam().options()));
    done(extract_image(built, "in.img", (folder.path() / "assets").string(), stored_charset()));
    EXPECT_EQ(value_of(build_from(folder.path() / "assets")), built);
}

const RoundTrip kRoundTrips[] = {
    {"Stored", [] { return BuildOptions{}; }},
    {"Showcase", [] { return showcase_options(); }},
    {"EveryConfigurationByteChanged",
     [] {
         BuildOptions options;
         options.effect_flags = 0x00;
         options.exit_options = 0xFF;
         options.sound_irq = 7;
         return options;
     }},
    {"SixteenCycleEntries",
     [] {
         BuildOptions options;
         options.cycle_table = std::vector<CycleEntry>(16, CycleEntry{9, 30, true});
         return options;
     }},
};

INSTANTIATE_TEST_SUITE_P(Images, BuildExtractBuild, ::testing::ValuesIn(kRoundTrips),
                         testing_support::CaseName());

// The page's editor: an image's text assets, as they are written back, packed over its
// picture and font.
TextAssets texts_of(const std::vector<uint8_t>& image) {
    std::map<std::string, std::string> files;
    for (const AssetFile& file :
         value_of(asset_contents(image, embedded_font_charset(), "in.img")).texts)
        files[file.name] = file.contents;
    return {files.at("intro.json"), files.at("font-charset.txt"), files.at("scroll-text.txt"),
            files.at("exit-screen.txt"), files.at("sound-menu.txt")};
}

TEST_P(BuildExtractBuild, ItsTextsPackedOverItGiveTheSameBytes) {
    const std::vector<uint8_t> built = value_of(build_image(GetParam().options()));
    EXPECT_EQ(value_of(build_image_over(built, texts_of(built), "")), built);
}

// Edited texts packed over the image are what `image build` makes of a folder holding
// them, and a text it refuses is refused in the same words.
TEST(PackOverAnImage, AgreesWithBuildingTheFolder) {
    const struct {
        const char* file;
        std::string TextAssets::*text;
        std::string contents;
    } kEdits[] = {
        {"scroll-text.txt", &TextAssets::scroll_text,
         std::string(200, 'A') + std::string(20, ' ') + "\n"},
        {"scroll-text.txt", &TextAssets::scroll_text, "TOO SHORT\n"},
        {"scroll-text.txt", &TextAssets::scroll_text, std::string(219, 'A') + "~\n"},
        {"intro.json", &TextAssets::intro_json, "{\"sound_irq\": 7}"},
        {"exit-screen.txt", &TextAssets::exit_screen, "short\n"},
    };
    const std::vector<uint8_t> stored = stored_image();
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit.contents);
        const AssetFolder assets;
        assets.write_text(edit.file, edit.contents);
        TextAssets texts = texts_of(stored);
        texts.*edit.text = edit.contents;
        const Result<std::vector<uint8_t>> built = build_from(assets.path());
        const Result<std::vector<uint8_t>> packed =
            build_image_over(stored, texts, assets.path().string());
        EXPECT_EQ(refusal_text(packed), refusal_text(built));
        if (packed && built) {
            EXPECT_EQ(*packed, *built);
        }
    }
}

TEST(ExtractImage, AnEditedPictureAndTextComeBackAsEdited) {
    // What a user changes in the assets with ordinary tools survives build and extract.
    testing::AssetFolder assets;
    IndexedPng picture = value_of(read_indexed_png(assets.file("picture.png"), 320, 200));
    std::fill(picture.pixels.begin(), picture.pixels.begin() + 320, uint8_t{7});
    picture.palette.resize(256);
    picture.palette[7] = {255, 0, 0};
    testing::write_indexed_png(assets.file("picture.png"), 320, 200, picture);
    std::string text = assets.read_text("scroll-text.txt");
    text.replace(0, 5, "HELLO");
    assets.write_text("scroll-text.txt", text);

    BuildOptions options;
    options.assets_dir = assets.path().string();
    const std::vector<uint8_t> built = value_of(build_image(options));
    TempFolder folder;
    done(extract_image(built, "in.img", (folder.path() / "out").string(), stored_charset()));

    const IndexedPng back =
        value_of(read_indexed_png((folder.path() / "out" / "picture.png").string(), 320, 200));
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(back.palette[7], (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(testing::read_bytes((folder.path() / "out" / "scroll-text.txt").string()),
              std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(ExtractImage, AnotherCharsetNamesTheGlyphsItsWay) {
    TempFolder folder;
    ExtractOptions options;
    options.charset = U"abcdefghijklmnopqrstuvwxyz0123456789*+/ ";
    done(extract_image(stored_image(), "in.img", (folder.path() / "out").string(), options));
    const std::vector<uint8_t> charset =
        testing::read_bytes((folder.path() / "out" / "font-charset.txt").string());
    EXPECT_EQ(std::string(charset.begin(), charset.end()),
              "abcdefghijklmnopqrstuvwxyz0123456789*+/ \n");
    EXPECT_EQ(value_of(build_from(folder.path() / "out")), stored_image());
}

struct Unwritable {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    std::string message;  // after "in.img: "
};

class ExtractRefuses : public ::testing::TestWithParam<Unwritable> {};

TEST_P(ExtractRefuses, NamingFieldOffsetAndRuleAndWritesNothing) {
    std::vector<uint8_t> image = stored_image();
    GetParam().change(image);
    TempFolder folder;
    EXPECT_TRUE(
        starts_with(extract_error(image, folder.path() / "out"), "in.img: " + GetParam().message));
    EXPECT_TRUE(folder.names().empty());
}

const Unwritable kUnwritable[] = {
    {"InvalidImage", [](auto& image) { image[layout::kScrollText + 17] = 40; },
     "ScrollText[17] at 1DB9h is 40; allowed: a glyph index from 0 to 39"},
    {"CurrentPaletteOfTwoColours", [](auto& image) { image[layout::kCurrentPalette + 3 * 5] = 9; },
     "CurrentPalette[5].red at 0816h is 9; intro.json's start_colour gives every entry"},
    {"TargetPaletteEntryZeroNotBlack", [](auto& image) { image[layout::kTargetPalette + 2] = 1; },
     "TargetPalette[0].blue at 0B09h is 1; picture.png's PLTE"},
    {"PicturePixelInTheBand", [](auto& image) { image[layout::kPicture + 182 * 320 + 319] = 5; },
     "Picture[319,182] at 1944Fh is index 5; picture.png keeps rows 149 to 182 all index 0"},
    {"FontPixelOfAnotherColour",
     [](auto& image) { image[layout::kScrollFont + 928 + 29 * 3 + 4] = 1; },
     "ScrollFont[glyph 1, pixel 3,4] at 228Bh is index 1; font.png holds only indices 0, 2, 3 and "
     "254"},
    {"BlankGlyphInked", [](auto& image) { image[layout::kScrollFont + 39 * 928] = 3; },
     "ScrollFont[glyph 39, pixel 0,0] at ABF0h is index 3; font.png's glyph 39, the blank, is all "
     "0"},
    {"ExitScreenAttributeOffStructure",
     [](auto& image) { image[layout::kExitScreen + 4 * 160 + 1] = 0x07; },
     "ExitScreen[row 4, column 0].attribute at 1088h is 07h; exit-screen.txt holds no attributes"},
    {"ExitScreenBlankRowWritten",
     [](auto& image) { image[layout::kExitScreen + 3 * 160 + 10] = 'x'; },
     "ExitScreen[row 3, column 5].character at 0FF1h is 78h; exit-screen.txt holds the characters"},
    {"ExitScreenHalfBlockRowBroken",
     [](auto& image) { image[layout::kExitScreen + 2 * 160] = 0xDC; },
     "ExitScreen[row 2, column 0].character at 0F47h is DCh"},
    {"SoundMenuChanged", [](auto& image) { image[layout::kMenuText + 30] = 'Z'; },
     "MenuText[30] at 0060h is 5Ah; sound-menu.txt is a fixed text"},
    {"StarSlotInUse",
     [](auto& image) {
         write_word(image, layout::kStarSlots + 3, 320 * 150 + 7);
         image[layout::kStarSlots + 5] = 3;
     },
     "StarSlot[1].Position at 0153h is 87h; the asset files cannot carry it: a build from them "
     "gives 00h"},
    {"RevealHalfWay", [](auto& image) { image[layout::kRevealRowsRemaining] = 100; },
     "RevealState.RowsRemaining at 0123h is 64h; the asset files cannot carry it"},
    {"UnusedByteSet", [](auto& image) { image[0x1DA7] = 1; },
     "unused byte at 1DA7h is 01h; the asset files cannot carry it"},
    {"CycleTableTailSet", [](auto& image) { image[layout::kCycleTable + 40] = 1; },
     "CycleTable[40] at 01E8h is 01h; the asset files cannot carry it"},
};

INSTANTIATE_TEST_SUITE_P(EveryField, ExtractRefuses, ::testing::ValuesIn(kUnwritable),
                         testing_support::CaseName());

class ExtractFolder : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path out = folder.path() / "out";
};

TEST_F(ExtractFolder, AnExistingEmptyFolderIsFilled) {
    fs::create_directory(out);
    done(extract_image(stored_image(), "in.img", out.string(), stored_charset()));
    EXPECT_EQ(value_of(build_from(out)), stored_image());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out"});
}

TEST_F(ExtractFolder, ATrailingSlashNamesTheSameFolder) {
    done(extract_image(stored_image(), "in.img", out.string() + "/", stored_charset()));
    EXPECT_EQ(value_of(build_from(out)), stored_image());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out"});
}

TEST_F(ExtractFolder, AFolderWithFilesIsRefusedUnlessForced) {
    fs::create_directory(out);
    testing::write_bytes((out / "notes.txt").string(), {'h', 'i'});
    testing::write_bytes((out / "picture.png").string(), {'o', 'l', 'd'});
    EXPECT_EQ(extract_error(stored_image(), out),
              out.string() +
                  ": not empty; extract writes into a new or empty folder (--force replaces the "
                  "asset files in "
                  "it and leaves the rest)");
    EXPECT_EQ(testing::read_bytes((out / "picture.png").string()),
              (std::vector<uint8_t>{'o', 'l', 'd'}));

    ExtractOptions forced = stored_charset();
    forced.force = true;
    done(extract_image(stored_image(), "in.img", out.string(), forced));
    EXPECT_EQ(value_of(build_from(out)), stored_image());
    EXPECT_EQ(testing::read_bytes((out / "notes.txt").string()), (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out"});
}

TEST_F(ExtractFolder, AFileOrAMissingParentIsRefused) {
    testing::write_bytes(out.string(), {'x'});
    EXPECT_EQ(extract_error(stored_image(), out), out.string() + ": not a folder");
    const fs::path deep = folder.path() / "no" / "such";
    EXPECT_EQ(extract_error(stored_image(), deep),
              deep.string() + ": its parent folder does not exist");
}

TEST_F(ExtractFolder, ACharsetOfTheWrongLengthIsRefused) {
    ExtractOptions options;
    options.charset = U"ABC";
    EXPECT_TRUE(
        starts_with(extract_error(stored_image(), out, options), "the charset has 3 characters"));
    EXPECT_TRUE(folder.names().empty());
}

// Everything under a folder: each file's bytes, each link's target, each folder.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            found[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            found[name] = "folder";
        } else {
            const std::vector<uint8_t> bytes = testing::read_bytes(entry.path().string());
            found[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return found;
}

// With --force, what stands in the folder is checked and every file written before the
// first is put in place: a refusal leaves the folder exactly as it was.
TEST_F(ExtractFolder, AForcedExtractThatFailsLeavesTheFolderAsItWas) {
    struct Case {
        const char* what;
        std::function<void(ExtractOptions&)> arrange;
        std::string said;
    };
    const fs::path charset = out / "font-charset.txt";
    const std::vector<Case> cases = {
        {"a folder where a file is to go",
         [&](ExtractOptions&) { fs::create_directory(out / "intro.json"); },
         (out / "intro.json").string() + ": a folder; extract replaces only files"},
        {"a link to a folder where a file is to go",
         [&](ExtractOptions&) {
             fs::create_directory(folder.path() / "elsewhere");
             fs::create_directory_symlink(folder.path() / "elsewhere", out / "sound-menu.txt");
         },
         (out / "sound-menu.txt").string() + ": a folder"},
        {"two places that are one file",
         [&](ExtractOptions&) { fs::create_symlink("picture.png", out / "font.png"); },
         (out / "picture.png").string() + " and " + (out / "font.png").string() + " are one file"},
        {"the charset read as an input",
         [&](ExtractOptions& options) {
             testing::write_bytes(charset.string(), {'o', 'l', 'd'});
             options.inputs = {{"--charset", charset.string()}};
         },
         charset.string() + " is also --charset " + charset.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.path() / "elsewhere");
        fs::remove_all(out);
        fs::create_directory(out);
        testing::write_bytes((out / "picture.png").string(), {'o', 'l', 'd'});
        testing::write_bytes((out / "notes.txt").string(), {'h', 'i'});
        ExtractOptions forced = stored_charset();
        forced.force = true;
        c.arrange(forced);
        const auto before = snapshot(out);
        EXPECT_TRUE(starts_with(extract_error(stored_image(), out, forced), c.said));
        EXPECT_EQ(snapshot(out), before);
    }
}

TEST_F(ExtractFolder, ALinkedAssetIsWrittenThrough) {
    fs::create_directory(out);
    fs::create_directory(folder.path() / "shared");
    testing::write_bytes((folder.path() / "shared" / "intro.json").string(), {'{', '}'});
    fs::create_symlink("../shared/intro.json", out / "intro.json");
    ExtractOptions forced = stored_charset();
    forced.force = true;
    done(extract_image(stored_image(), "in.img", out.string(), forced));
    EXPECT_TRUE(fs::is_symlink(out / "intro.json"));
    EXPECT_EQ(testing::read_bytes((folder.path() / "shared" / "intro.json").string()),
              testing::read_bytes(std::string(RETRACE_DATA_DIR) + "/intro.json"));
    EXPECT_EQ(value_of(build_from(out)), stored_image());
}

// A folder that is a mount point lies on another file system than its parent: the files
// are staged inside it.
TEST(ExtractMountPoint, FillsAFolderOnAFileSystemOfItsOwn) {
    testing_support::SmallFileSystem disk(4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    done(extract_image(stored_image(), "in.img", disk.path().string(), stored_charset()));
    EXPECT_EQ(TempFolder::names_in(disk.path()), kAssetNames);
    EXPECT_EQ(value_of(build_from(disk.path())), stored_image());
}

// The files do not fit: whatever was there before stays, and nothing is left of the
// attempt, new folder or forced into an old one.
TEST(ExtractMountPoint, AFullFileSystemLeavesTheFolderAsItWas) {
    testing_support::SmallFileSystem disk(16 << 10);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path old = disk.path() / "old";
    fs::create_directory(old);
    testing::write_bytes((old / "picture.png").string(), {'o', 'l', 'd'});
    const auto before = snapshot(disk.path());

    ExtractOptions forced = stored_charset();
    forced.force = true;
    for (const fs::path& target : {disk.path() / "new", old}) {
        const std::string said = extract_error(stored_image(), target, forced);
        EXPECT_TRUE(contains(said, "cannot be written (No space left on device)")) << said;
        EXPECT_EQ(snapshot(disk.path()), before) << target;
    }
}

}  // namespace
}  // namespace retrace::image
