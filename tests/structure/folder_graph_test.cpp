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

// The folder of a project include on this line ("pc/vga/dac.h" is pc/vga), or nothing.
std::string included_folder(const std::string& line) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return {};
    const size_t keyword = line.find_first_not_of(" \t", hash + 1);
    if (keyword == std::string::npos || line.compare(keyword, 7, "include") != 0) return {};
    const size_t open = line.find('"', keyword + 7);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) return {};
    const std::string path = line.substr(open + 1, close - open - 1);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Folder to the folders its sources include from, by the include's own path; includes
// beside the file ("recorded_run.h") name no folder.
Graph folder_graph(const fs::path& root) {
    Graph graph;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        const fs::path relative = fs::relative(entry.path(), root);
        if (is_build_output(relative)) continue;
        const std::string folder = relative.parent_path().generic_string();
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            const std::string target = included_folder(line);
            if (target.empty() || target == folder) continue;
            if (fs::exists(root / target)) graph[folder].insert(target);  // not a system header's
        }
    }
    return graph;
}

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
        {"music", {"mixer"}},
        {"mixer", {}},
        {"effects", {"model", "platform"}},
        {"video", {"model", "platform"}},
        {"keyboard", {"model", "platform"}},
        {"console", {"platform"}},
        {"sound", {"model", "platform", "video", "console"}},
        {"runner", intro},
        {"image", {"model", "charset", "output"}},
    };
    for (const auto& [folder, includes] : project_graph()) {
        const std::string top = folder.substr(0, folder.find('/'));
        if (top == "pc") {
            for (const std::string& target : includes) {
                const std::string target_top = target.substr(0, target.find('/'));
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

// The asset generators are programs beside the product, not part of it: only they and
// the tests include from tools/.
TEST(FolderGraph, OnlyTheGeneratorsIncludeTools) {
    for (const auto& [folder, includes] : project_graph()) {
        const std::string top = folder.substr(0, folder.find('/'));
        if (top == "tools" || top == "tests") continue;
        for (const std::string& target : includes) {
            EXPECT_FALSE(target == "tools" || target.starts_with("tools/"))
                << folder << " includes from " << target;
        }
    }
}

}  // namespace
