// The outside programs that open our sample files, run as a user runs them, and what they say:
// sigrok-cli on sessions and WAV files, sox on WAV files. Also the CSV those files must agree with.
//
// sigrok-cli 0.7.2 as Debian ships it ends with a failed glib assertion (status 1) after reading
// any file, its own included, so it is judged by what it prints. Its analog output shows each value
// with two decimals.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vireo::test {

// The path in single quotes for the shell, whatever it holds.
inline std::string ShellQuoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What a command prints on standard output; its standard error is dropped.
inline std::string Output(const std::string& command) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    pclose(pipe);
    return output;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A file as sigrok-cli reads it: "--show" for the sample rate and the channels, "-O analog" for
// the values, each channel's in order.
struct SigrokView {
    long long samplerate = -1;
    std::vector<std::string> channels;
    std::map<std::string, std::vector<double>> values;
    std::vector<std::string> units;  // what follows each value, once per distinct text
};

inline SigrokView SigrokRead(const std::string& path) {
    SigrokView view;
    for (const std::string& line : Lines(Output("sigrok-cli -i " + ShellQuoted(path) + " --show"))) {
        if (line.rfind("Samplerate: ", 0) == 0) view.samplerate = std::stoll(line.substr(12));
        if (line.rfind("- ", 0) == 0 && line.size() > 10 && line.substr(line.size() - 8) == ": analog")
            view.channels.push_back(line.substr(2, line.size() - 10));
    }
    for (const std::string& line : Lines(Output("sigrok-cli -i " + ShellQuoted(path) + " -O analog"))) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || line.rfind("META ", 0) == 0) continue;
        size_t used = 0;
        const std::string rest = line.substr(colon + 2);
        const double value = std::stod(rest, &used);
        view.values[line.substr(0, colon)].push_back(value);
        const std::string unit = rest.substr(used);
        if (std::find(view.units.begin(), view.units.end(), unit) == view.units.end())
            view.units.push_back(unit);
    }
    return view;
}

// `sox --i` of a file, field by field ("Channels" -> "2").
inline std::map<std::string, std::string> SoxInfo(const std::string& path) {
    std::map<std::string, std::string> fields;
    for (const std::string& line : Lines(Output("sox --i " + ShellQuoted(path)))) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        fields[key] = line.substr(colon + 2);
    }
    return fields;
}

// A CSV of a header line and rows of numbers: the column names without units, and the columns.
struct CsvColumns {
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
};

inline CsvColumns ReadCsvColumns(const std::string& text) {
    CsvColumns csv;
    bool header = true;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        if (header) {
            for (std::string& cell : cells) csv.names.push_back(cell.substr(0, cell.find(" (")));
            csv.columns.resize(cells.size());
            header = false;
            continue;
        }
        for (size_t c = 0; c < cells.size() && c < csv.columns.size(); ++c)
            csv.columns[c].push_back(std::strtod(cells[c].c_str(), nullptr));
    }
    return csv;
}

// A value sigrok-cli printed against the CSV's: the two decimals it prints, the CSV's six
// significant digits and the float32 the file holds.
inline double PrintedTolerance(double volts) {
    return 0.005 + std::abs(volts) * (5e-6 + 1.2e-7) + 1e-9;
}

// Every value a client read, channel by channel, against the CSV's columns after the time.
inline void ExpectValuesOfCsv(const SigrokView& view, const std::vector<std::string>& names,
                              const CsvColumns& csv) {
    ASSERT_EQ(csv.columns.size(), names.size() + 1);
    for (size_t c = 0; c < names.size(); ++c) {
        SCOPED_TRACE(names[c]);
        const auto found = view.values.find(names[c]);
        ASSERT_NE(found, view.values.end());
        const std::vector<double>& read = found->second;
        const std::vector<double>& expected = csv.columns[c + 1];
        ASSERT_EQ(read.size(), expected.size());
        int wrong = 0;
        for (size_t i = 0; i < read.size() && wrong < 5; ++i)
            if (!(std::abs(read[i] - expected[i]) <= PrintedTolerance(expected[i])))
                ADD_FAILURE() << "sample " << i << ": read " << read[i] << ", the CSV has " << expected[i],
                    ++wrong;
    }
}

}  // namespace vireo::test
