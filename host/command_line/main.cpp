#include <iostream>
#include <string_view>

#include "host/command_line/command_line.h"
#include "host/command_line/image_commands.h"
#include "host/plugin/study_commands.h"

int main(int argc, char** argv) {
    const std::string_view command = argc >= 2 ? argv[1] : "";
    if (command == "image") return retrace::host::run_image_command(argc - 1, argv + 1);
    if (command == "record")
        return retrace::host::run_record_command(argc - 1, argv + 1, std::cout, std::cerr);
    if (command == "storyboard")
        return retrace::host::run_storyboard_command(argc - 1, argv + 1, std::cout, std::cerr);
    if (command == "timeline")
        return retrace::host::run_timeline_command(argc - 1, argv + 1, std::cout, std::cerr);
    return retrace::host::run_command_line(argc, argv, std::cout, std::cerr);
}
