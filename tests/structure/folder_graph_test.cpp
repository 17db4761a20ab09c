// The source folders as a graph: a folder points at every folder it includes a header
// from. Layers only point down, so the graph has no cycle, and the intro and the machine
// reach only the folders below them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::set<std::string>>;

bool is_source(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

bool is_build_output(const fs::path& relative) {
    const std::string top = relative.begin()->string();
    return top.starts_with("build") || top.starts_with(".");
}

// The path an include on this line names between `open` and `close` ('"' and '"' for a
// project header, '<' and '>' for a system one), or nothing.
std::string included_path(const std::string& line, char open, char close) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return {};
    const size_t keyword = line.find_first_not_of(" \t", hash + 1);
    if (keyword == std::string::npos || line.compare(keyword, 7, "include") != 0) return {};
    const size_t start = line.find_first_not_of(" \t", keyword + 7);
    if (start == std::string::npos || line[start] != open) return {};
    const size_t end = line.find(close, start + 1);
    if (end == std::string::npos) return {};
    return line.substr(start + 1, end - start - 1);
}

// The folder of a project include on this line ("pc/vga/dac.h" is pc/vga), or nothing.
std::string included_folder(const std::string& line) {
    const std::string path = included_path(line, '"', '"');
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Calls visit(folder, line) for every line of every source under root, the folder
// relative to root ("" for root itself).
template <typename Visit>
void for_each_source_line(const fs::path& root, Visit visit) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        const fs::path relative = fs::relative(entry.path(), root);
        if (is_build_output(relative)) continue;
        const std::string folder = relative.parent_path().generic_string();
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) visit(folder, line);
    }
}

// Folder to the folders its sources include from, by the include's own path; includes
// beside the file ("recorded_run.h") name no folder.
Graph folder_graph(const fs::path& root) {
    Graph graph;
    for_each_source_line(root, [&](const std::string& folder, const std::string& line) {
        const std::string target = included_folder(line);
        if (target.empty() || target == folder) return;
        if (fs::exists(root / target)) graph[folder].insert(target);  // not a system header's
    });
    return graph;
}

// The folders with a source that includes a system header whose path starts with prefix.
std::set<std::string> folders_including(const fs::path& root, const std::string& prefix) {
    std::set<std::string> folders;
    for_each_source_line(root, [&](const std::string& folder, const std::string& line) {
        if (included_path(line, '<', '>').starts_with(prefix)) folders.insert(folder);
    });
    return folders;
}

std::string top_folder(const std::string& folder) { return folder.substr(0, folder.find('/')); }

// A cycle as "a -> b -> a", or nothing.
std::string find_cycle(const Graph& graph) {
    std::map<std::string, int> state;  // 1 on the current path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    auto visit = [&](auto& self, const std::string& folder) -> bool {
        state[folder] = 1;
        path.push_back(folder);
        if (const auto found = graph.find(folder); found != graph.end()) {
            for (const std::string& next : found->second) {
                if (state[next] == 1) {
                    const auto start = std::find(path.begin(), path.end(), next);
                    for (auto it = start; it != path.end(); ++it) cycle += *it + " -> ";
                    cycle += next;
                    return true;
                }
                if (state[next] == 0 && self(self, next)) return true;
            }
        }
        path.pop_back();
        state[folder] = 2;
        return false;
    };
    for (const auto& [folder, ignored] : graph) {
        if (state[folder] == 0 && visit(visit, folder)) return cycle;
    }
    return {};
}

const Graph& project_graph() {
    static const Graph graph = folder_graph(RETRACE_SOURCE_DIR);
    return graph;
}

TEST(FolderGraph, HasNoCycle) {
    ASSERT_FALSE(project_graph().empty());
    EXPECT_EQ(find_cycle(project_graph()), "");
}

TEST(FolderGraph, FindsACycleThroughSubfolders) {
    const Graph graph{{"host", {"host/window", "pc"}}, {"host/window", {"host"}}, {"pc", {}}};
    EXPECT_EQ(find_cycle(graph), "host -> host/window -> host");
    EXPECT_EQ(find_cycle({{"host/window", {"host"}}, {"host", {"pc"}}}), "");
}

// What each lower folder may include; everything else is above it.
TEST(FolderGraph, LowerLayersReachOnlyBelowThemselves) {
    const std::set<std::string> intro = {"runner",  "video", "keyboard", "console",
                                         "effects", "sound", "model",    "platform"};
    const std::map<std::string, std::set<std::string>> allowed = {
        {"platform", {}},
        {"model", {}},
        {"charset", {}},
        {"output", {}},
        {"checksum", {}},
        {"refusal", {}},
        {"music", {"mixer"}},
        {"mixer", {}},
        {"effects", {"model", "platform"}},
        {"video", {"model", "platform"}},
        {"keyboard", {"model", "platform"}},
        {"console", {"platform"}},
        {"sound", {"model", "platform", "video", "console"}},
        {"runner", intro},
        {"image", {"model", "charset", "output", "refusal"}},
    };
    for (const auto& [folder, includes] : project_graph()) {
        const std::string top = top_folder(folder);
        if (top == "pc") {
            for (const std::string& target : includes) {
                const std::string target_top = top_folder(target);
                EXPECT_TRUE(target_top == "pc" || target_top == "platform" ||
                            target_top == "charset")
                    << folder << " includes from " << target;
            }
            continue;
        }
        const auto rule = allowed.find(folder);
        if (rule == allowed.end()) continue;
        for (const std::string& target : includes) {
            EXPECT_TRUE(rule->second.count(target)) << folder << " includes from " << target;
        }
    }
}

// The host is one folder per job, the lower ones reaching only below themselves: what
// a display needs, what a run writes, the run itself, what crosses to the plugins; the
// faces (a window, recordings, the page) build on those and never on the command line,
// which sits on top of everything.
const std::map<std::string, std::set<std::string>>& host_folder_rules() {
    static const std::set<std::string> below_faces = {"host/display", "host/trace", "host/run",
                                                      "host/plugin"};
    static const std::map<std::string, std::set<std::string>> rules = {
        {"host/display", {}},
        {"host/trace", {"host/display"}},
        {"host/run", {"host/display", "host/trace"}},
        {"host/plugin", {"host/display", "host/trace", "host/run"}},
        {"host/window", below_faces},
        {"host/record", below_faces},
        {"host/web", below_faces},
    };
    return rules;
}

TEST(FolderGraph, HostFoldersReachOnlyTheJobsBelowThem) {
    const auto& rules = host_folder_rules();
    for (const auto& [folder, includes] : project_graph()) {
        if (top_folder(folder) != "host" || folder == "host/command_line") continue;
        const auto rule = rules.find(folder);
        ASSERT_NE(rule, rules.end()) << folder << " is a host folder with no rule";
        for (const std::string& target : includes) {
            if (top_folder(target) != "host") continue;
            EXPECT_TRUE(rule->second.count(target)) << folder << " includes from " << target;
        }
    }
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(RETRACE_SOURCE_DIR) / "host")) {
        EXPECT_FALSE(entry.is_regular_file() && is_source(entry.path()))
            << entry.path().filename().string() << " is at the top of host/, in no job's folder";
    }
}

// What a display needs comes from the machine and the plain libraries under it, not from
// the intro, its sound or its music.
TEST(FolderGraph, TheDisplayReachesOnlyTheMachineAndPlainLibraries) {
    const std::set<std::string> allowed = {"model",  "charset",  "image",
                                           "output", "platform", "refusal"};
    const auto display = project_graph().find("host/display");
    ASSERT_NE(display, project_graph().end());
    for (const std::string& target : display->second) {
        const std::string top = top_folder(target);
        EXPECT_TRUE(top == "pc" || allowed.count(top)) << "host/display includes from " << target;
    }
}

// The option parser compiles slowly and belongs to the program: in the product, only
// the command line includes it.
TEST(FolderGraph, OnlyTheCommandLineIncludesTheOptionParser) {
    const std::set<std::string> folders = folders_including(RETRACE_SOURCE_DIR, "CLI/");
    ASSERT_TRUE(folders.count("host/command_line")) << "the parser's includes were not found";
    for (const std::string& folder : folders) {
        const std::string top = top_folder(folder);
        EXPECT_TRUE(folder == "host/command_line" || top == "tools" || top == "tests")
            << folder << " includes CLI11";
    }
}

// The asset generators are programs beside the product, not part of it: only they and
// the tests include from tools/.
TEST(FolderGraph, OnlyTheGeneratorsIncludeTools) {
    for (const auto& [folder, includes] : project_graph()) {
        const std::string top = top_folder(folder);
        if (top == "tools" || top == "tests") continue;
        for (const std::string& target : includes) {
            EXPECT_FALSE(target == "tools" || target.starts_with("tools/"))
                << folder << " includes from " << target;
        }
    }
}

}  // namespace
