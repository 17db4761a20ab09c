#include <iostream>
#include <string_view>

#include "host/command_line.h"
#include "host/image_commands.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "image")
        return run_image_command(argc - 1, argv + 1);
    return host::run_command_line(argc, argv, std::cout, std::cerr);
}
