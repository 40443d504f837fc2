// Runs the built vroconv as a user does, from a shell, and collects what it says.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vireo::test {

struct ToolRun {
    int status;
    std::string output;
};

inline ToolRun Vroconv(const std::string& arguments) {
    const std::string command = std::string(VROCONV_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace vireo::test
