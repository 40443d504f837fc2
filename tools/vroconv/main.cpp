// vroconv: checks a Vireo waveform file and turns it into CSV for analysis elsewhere, or into a PNG
// of the screens exactly as Vireo shows them after loading the file.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Conversion.h"
#include "common/Messages.h"
#include "files/ScreensPng.h"
#include "files/TextFiles.h"
#include "files/WaveformFile.h"

namespace {

using namespace vireo;

constexpr int EXIT_INVALID_FILE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUTPUT_FAILED = 3;

constexpr const char* USAGE =
    "Usage: vroconv FILE.vro [--check] [--csv OUT.csv] [--png OUT.png [--size WxH]]\n"
    "       vroconv --help | --version\n";

constexpr const char* HELP =
    "Checks a Vireo waveform file (.vro) and converts it for use elsewhere.\n"
    "\n"
    "  --check        say whether FILE is a valid waveform file, and if not, which line is wrong\n"
    "                 and why (exit status 1 when it is not)\n"
    "  --csv OUT.csv  write the captured record: a header line, then one row per sample with the\n"
    "                 time in seconds from the first sample and the volts of each shown channel.\n"
    "                 Block timebases give the 500 samples of the TIME A sweep as the screen shows\n"
    "                 them; roll timebases (1S and slower) the 500 roll samples, oldest first.\n"
    "                 Volts follow the file's volts/div and probe and are counted from the\n"
    "                 channel's position marker; a GND-coupled channel reads 0.\n"
    "  --png OUT.png  draw the screens as Vireo shows them right after loading FILE (the main\n"
    "                 screen over the overview strip, or the single screen), through plotdraw\n"
    "  --size WxH     the size in pixels of Vireo's main window to lay the screens out for: its\n"
    "                 inner area, inside any frame the window manager draws, from the top of the\n"
    "                 toolbar to the bottom of the status bar. A PNG from Vireo's \"Export PNG...\"\n"
    "                 names that size in its text \"Window size\": give it here to draw the same\n"
    "                 picture (default %dx%d, the window as it first opens where no window manager\n"
    "                 frames it; a frame takes its own size off that)\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Several of --check, --csv and --png may be given together. An invalid file writes nothing.\n"
    "Outputs replace an existing file only once they are complete.\n"
    "Exit status: 0 done, 1 invalid file, 2 wrong arguments, 3 an output could not be made.\n"
    "The manual: man vroconv.\n";

struct Options {
    std::string input;
    bool check = false;
    std::string csv, png;
    int32_t width = vroconv::DefaultInnerSize().width, height = vroconv::DefaultInnerSize().height;
    bool help = false;
    bool version = false;
};

bool ParseSize(const std::string& text, int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest) != 2) return false;
    // Below the program's smallest window nothing sensible is left of the screens.
    constexpr int MIN_SIDE = 100, MAX_SIDE = 10000;
    if (w < MIN_SIDE || h < MIN_SIDE || w > MAX_SIDE || h > MAX_SIDE) return false;
    width = w;
    height = h;
    return true;
}

std::optional<Options> ParseArguments(int argc, char** argv, std::string& error) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--csv") {
            if (!value(options.csv)) return std::nullopt;
        } else if (arg == "--png") {
            if (!value(options.png)) return std::nullopt;
        } else if (arg == "--size") {
            std::string size;
            if (!value(size)) return std::nullopt;
            if (!ParseSize(size, options.width, options.height)) {
                error = "--size wants WIDTHxHEIGHT in pixels, 100 to 10000 each, not \"" + size + "\"";
                return std::nullopt;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            error = "more than one input file";
            return std::nullopt;
        }
    }
    if (options.help || options.version) return options;
    if (options.input.empty()) {
        error = "no waveform file given";
        return std::nullopt;
    }
    if (!options.check && options.csv.empty() && options.png.empty()) {
        error = "nothing to do: give --check, --csv or --png";
        return std::nullopt;
    }
    return options;
}

bool WriteOutput(const std::string& path, const std::string& content, const char* what) {
    std::string error;
    if (WriteFileReplacing(path, content, error)) return true;
    std::fprintf(stderr, "vroconv: cannot write the %s \"%s\": %s\n", what, path.c_str(), error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<Options> options = ParseArguments(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "vroconv: %s\n%s", error.c_str(), USAGE);
        return EXIT_USAGE;
    }
    if (options->help) {
        std::printf("%s\n", USAGE);
        std::printf(HELP, vroconv::DefaultInnerSize().width, vroconv::DefaultInnerSize().height);
        return 0;
    }
    if (options->version) {
        std::printf("vroconv %s\n", VIREO_VERSION);
        return 0;
    }

    // Anything the program would put in a message box (a drawing library that cannot be found)
    // goes to standard error and fails the conversion.
    std::vector<std::string> messages;
    SetMessageHandler([&messages](const MessageRequest& request) {
        messages.push_back(request.text);
        std::fprintf(stderr, "vroconv: %s\n", request.text.c_str());
        return MessageAnswer::Ok;
    });

    WaveformRecord record;
    FileProblem problem;
    if (!ReadWaveformFile(options->input, record, problem)) {
        std::printf("%s: not a valid waveform file: %s\n", options->input.c_str(),
                    DescribeProblem(problem).c_str());
        return EXIT_INVALID_FILE;
    }
    if (options->check) std::printf("%s: valid waveform file\n", options->input.c_str());

    if (!options->csv.empty() && !WriteOutput(options->csv, vroconv::RecordCsv(record), "CSV file"))
        return EXIT_OUTPUT_FAILED;

    if (!options->png.empty()) {
        const ScreenPictures shown = vroconv::RenderAsProgram(record, options->width, options->height);
        if (!messages.empty()) return EXIT_OUTPUT_FAILED;
        std::string png;
        if (!ScreensPng(shown, png)) {
            std::fprintf(stderr, "vroconv: cannot encode the picture as PNG\n");
            return EXIT_OUTPUT_FAILED;
        }
        if (!WriteOutput(options->png, png, "picture")) return EXIT_OUTPUT_FAILED;
    }
    return 0;
}
