#include "host/command_line/image_commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "dos/dos_program.h"
#include "host/run/refusal.h"
#include "host/run/run_lifecycle.h"
#include "host/run/run_options.h"
#include "image/cycle_table.h"
#include "image/embedded_image.h"
#include "image/image.h"
#include "image/number_text.h"
#include "image/showcase.h"
#include "output/output_file.h"

namespace retrace::host {
namespace {

using retrace::Refusal;

constexpr int kExitDone = 0;
constexpr int kExitFailure = 2;

// What a command ends with: nothing when it is done, otherwise why not, said by the one
// place after the command's name ("retrace image build: ..."). The image library's
// readers and packers hand back their refusals, which the commands pass on unchanged.
using Outcome = std::optional<Refusal>;

// A configuration byte as written on the command line: 0-255, decimal or 0x-hex.
const CLI::Validator kByteValue(
    [](std::string& text) -> std::string {
        const std::optional<uint32_t> value = image::parse_number(text);
        if (!value || *value > 255)
            return "\"" + text + "\" is not a number from 0 to 255 (decimal or 0x-hex)";
        return {};
    },
    "", "BYTE");

const CLI::Validator kCycleTableValue(
    [](std::string& text) -> std::string {
        const auto table = image::parse_cycle_table(text);
        return table ? std::string() : table.refusal().message;
    },
    "", "CYCLE_TABLE");

// CLI11's own check for a folder, without its type shown twice in the help.
const CLI::Validator kExistingFolder = CLI::Validator(CLI::ExistingDirectory).description("");

std::optional<uint8_t> byte_option(const CLI::Option* option, const std::string& text) {
    if (option->count() == 0) return std::nullopt;
    return static_cast<uint8_t>(*image::parse_number(text));  // the validator has accepted it
}

struct BuildCommand {
    std::string effect_flags;
    std::string exit_options;
    std::string sound_irq;
    std::string cycle_table;
    std::string assets;
    std::string output;
    bool showcase = false;
    CLI::Option* effect_flags_option = nullptr;
    CLI::Option* exit_options_option = nullptr;
    CLI::Option* sound_irq_option = nullptr;
    CLI::Option* cycle_table_option = nullptr;

    void add_to(CLI::App& app) {
        CLI::App* build = app.add_subcommand(
            "build",
            "Pack the assets of a data/ folder into an intro image file. With no options the file "
            "is the image built into retrace.");
        effect_flags_option = build
                                  ->add_option("--effect-flags", effect_flags,
                                               "EffectFlags, one bit per effect (stored: 0xBA)")
                                  ->type_name("V")
                                  ->check(kByteValue);
        exit_options_option =
            build
                ->add_option("--exit-options", exit_options,
                             "ExitOptions: bit 0 plain copy (else scroll-in), bit 1 timed "
                             "hold (else until Space) (stored: 0x03)")
                ->type_name("V")
                ->check(kByteValue);
        sound_irq_option =
            build
                ->add_option("--sound-irq", sound_irq,
                             "SoundIrq: 0 no sound, any other value offers the sound menu")
                ->type_name("V")
                ->check(kByteValue);
        cycle_table_option =
            build
                ->add_option(
                    "--cycle-table", cycle_table,
                    "CycleTable entries N:OFFSET[:down],... (N = ByteCount, OFFSET = EntryOffset, "
                    "decimal or 0x-hex; :down sets CYCLE_DOWN; 1 to 16 entries)")
                ->type_name("N:OFFSET[:down],...")
                ->check(kCycleTableValue);
        build->add_flag(
            "--showcase", showcase,
            "Switch on what the stored configuration leaves off: star streaks, palette cycling "
            "of the picture's cycled ranges, the scrolled-in exit screen held until Space "
            "(the options above still override)");
        build
            ->add_option("--assets", assets,
                         "The folder of assets (default: the assets of the image built into "
                         "retrace)")
            ->type_name("DIR")
            ->check(kExistingFolder);
        build->add_option("-o,--output", output, "The image file to write")
            ->type_name("FILE")
            ->required();
    }

    Outcome run() const {
        image::BuildOptions options = showcase ? image::showcase_options() : image::BuildOptions{};
        options.assets_dir = assets;
        if (const auto value = byte_option(effect_flags_option, effect_flags))
            options.effect_flags = value;
        if (const auto value = byte_option(exit_options_option, exit_options))
            options.exit_options = value;
        options.sound_irq = byte_option(sound_irq_option, sound_irq);
        if (cycle_table_option->count() > 0) {
            // The option's check has read it already.
            auto table = image::parse_cycle_table(cycle_table);
            if (!table) return table.refusal();
            options.cycle_table = std::move(*table);
        }
        // The image file is made only once everything is known to be right.
        std::vector<output::RunFile> inputs;
        if (!assets.empty()) {
            for (std::string_view name : image::kAssetFiles)
                inputs.push_back({"the asset", (std::filesystem::path(assets) / name).string()});
        }
        if (const auto problem = output::check_output(output)) {
            return Refusal{output::display_name(output) + ": cannot be written (" +
                           problem->reason() + ")"};
        }
        if (const auto clash = output::find_clash(inputs, {{"-o", output}})) return Refusal{*clash};
        const Result<std::vector<uint8_t>> image = assets.empty()
                                                       ? image::build_from_embedded_assets(options)
                                                       : image::build_image(options);
        if (!image) return image.refusal();
        // A write that fails (a full disk) is exit code 1, as a run's is.
        Outcome unwritten = image::write_image_file(output, *image);
        if (unwritten) unwritten->exit_code = host::kExitWriteFailed;
        return unwritten;
    }
};

Outcome run_check(const std::string& file, std::ostream& out) {
    const Result<std::vector<uint8_t>> bytes = image::read_image_file(file);
    if (!bytes) return bytes.refusal();
    if (const auto problem = image::check_image(*bytes))
        return Refusal{image::describe_problem(file, *problem)};
    out << file << ": valid intro image\n";
    return std::nullopt;
}

// The charset named on the command line, or the one the built-in image was packed with.
Result<std::u32string> charset_of(const std::string& path) {
    if (path.empty()) return image::embedded_font_charset();
    return image::read_font_charset(path);
}

Outcome run_show(const std::string& file, const std::string& assets, std::ostream& out) {
    const Result<std::vector<uint8_t>> bytes = image::read_image_file(file);
    if (!bytes) return bytes.refusal();
    // The image holds glyph indices only; the charset turns them back into text: the
    // folder's, or the one the built-in image was packed with.
    const Result<std::u32string> charset = charset_of(
        assets.empty() ? "" : (std::filesystem::path(assets) / "font-charset.txt").string());
    if (!charset) return charset.refusal();
    out << image::describe_image(*bytes, *charset);
    // The description ends with the image's problem, said there; a script sees it as
    // check does.
    if (image::check_image(*bytes)) return Refusal{{}, kExitFailure};
    return std::nullopt;
}

// `image exe FILE -o OUT.EXE`: the DOS program around the image, checked first.
Outcome run_exe(const std::string& file, const std::string& output) {
    const Result<std::vector<uint8_t>> bytes = image::read_image_file(file);
    if (!bytes) return bytes.refusal();
    if (const auto problem = image::check_image(*bytes))
        return Refusal{image::describe_problem(file, *problem)};
    if (dos::built_program().empty()) {
        return Refusal{
            "this build has no DOS program (it needs nasm, gcc-multilib and g++-multilib)"};
    }
    const auto unwritable = [&output](const std::string& reason) {
        return output::display_name(output) + ": cannot be written (" + reason + ")";
    };
    if (const auto problem = output::check_output(output))
        return Refusal{unwritable(problem->reason())};
    if (const auto clash = output::find_clash({{"the image", file}}, {{"-o", output}}))
        return Refusal{*clash};
    const std::vector<uint8_t> program = dos::program_with_image(*bytes);
    if (const auto error = output::write_file(
            output, {reinterpret_cast<const char*>(program.data()), program.size()})) {
        // A write that fails (a full disk) is exit code 1, as a run's is.
        return Refusal{unwritable(error->reason()), host::kExitWriteFailed};
    }
    return std::nullopt;
}

struct ExtractCommand {
    std::string file;
    std::string folder;
    std::string charset;
    bool force = false;

    void add_to(CLI::App& app) {
        CLI::App* extract = app.add_subcommand(
            "extract",
            "Write the assets of an intro image file back into a folder, in the forms that 'build "
            "--assets' "
            "reads: building from the folder gives the same image, byte for byte.");
        extract->add_option("FILE", file, "The image file")->type_name("")->required();
        extract->add_option("DIR", folder, "The folder to write; new or empty unless --force")
            ->type_name("")
            ->required();
        extract
            ->add_option(
                "--charset", charset,
                "The font-charset.txt that names each glyph's character (default: the one the "
                "embedded image was built with)")
            ->type_name("FILE");
        extract->add_flag("--force", force,
                          "Write into a folder that holds other files, replacing the assets");
    }

    Outcome run() const {
        const Result<std::vector<uint8_t>> bytes = image::read_image_file(file);
        if (!bytes) return bytes.refusal();
        Result<std::u32string> glyphs = charset_of(charset);
        if (!glyphs) return glyphs.refusal();
        image::ExtractOptions options;
        options.charset = std::move(*glyphs);
        options.force = force;
        options.inputs.push_back({"the image", file});
        if (!charset.empty()) options.inputs.push_back({"--charset", charset});
        return image::extract_image(*bytes, file, folder, options);
    }
};

}  // namespace

int run_image_command(int argc, char** argv) {
    return run_image_command(argc, argv, std::cout, std::cerr);
}

int run_image_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Intro image files: pack them from the assets, check them, show what they hold, write "
        "their assets "
        "back, wrap them in a DOS program.",
        "retrace image");
    app.require_subcommand(1);
    app.footer(std::string(host::kExitCodesHelp));

    BuildCommand build;
    build.add_to(app);

    std::string check_file;
    CLI::App* check =
        app.add_subcommand("check", "Check an intro image file against the data model.");
    check->add_option("FILE", check_file, "The image file")->type_name("")->required();

    std::string show_file;
    std::string show_assets;
    CLI::App* show = app.add_subcommand(
        "show", "Show the configuration and state of an intro image file in words.");
    show->add_option("FILE", show_file, "The image file")->type_name("")->required();
    show->add_option("--assets", show_assets,
                     "The folder whose font-charset.txt turns the scroller text into characters "
                     "(default: the one the image built into retrace was packed with)")
        ->type_name("DIR")
        ->check(kExistingFolder);

    ExtractCommand extract;
    extract.add_to(app);

    std::string exe_file;
    std::string exe_output;
    CLI::App* exe = app.add_subcommand(
        "exe", "Write a DOS program that plays an intro image: RETRACE.EXE with the image inside.");
    exe->add_option("FILE", exe_file, "The image file")->type_name("")->required();
    exe->add_option("-o,--output", exe_output, "The DOS program to write, e.g. MINE.EXE")
        ->type_name("FILE")
        ->required();

    // The command comes first; CLI11 would take an unknown one for a stray argument.
    const std::string_view name = argc >= 2 ? argv[1] : "";
    if (!name.starts_with('-')) {
        const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
        if (std::none_of(commands.begin(), commands.end(),
                         [name](const CLI::App* command) { return command->get_name() == name; })) {
            const std::string wrong = name.empty()
                                          ? "a command is needed"
                                          : "there is no command '" + std::string(name) + "'";
            host::say(err,
                      {wrong + "; the commands are build, check, show, extract and exe\n"
                               "Run 'retrace image --help' for usage."},
                      "retrace image");
            return kExitFailure;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitDone;
    } catch (const CLI::ParseError& error) {
        const auto selected = app.get_subcommands();
        const std::string command =
            selected.empty() ? "retrace image" : "retrace image " + selected.front()->get_name();
        return host::refuse(err, {error.what() + ("\nRun '" + command + " --help' for usage.")},
                            command);
    }

    const CLI::App* chosen = app.get_subcommands().front();
    const std::string& command = chosen->get_name();
    Outcome outcome;
    if (command == "build") {
        outcome = build.run();
    } else if (command == "check") {
        outcome = run_check(check_file, out);
    } else if (command == "extract") {
        outcome = extract.run();
    } else if (command == "exe") {
        outcome = run_exe(exe_file, exe_output);
    } else {
        outcome = run_show(show_file, show_assets, out);
    }
    if (!outcome) return kExitDone;
    return host::refuse(err, *outcome, "retrace image " + command);
}

}  // namespace retrace::host
