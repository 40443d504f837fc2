// vroconv: checks a Vireo waveform file and turns it into CSV for analysis elsewhere, into a PNG
// of the screens exactly as Vireo shows them after loading the file, or into a sigrok session or a
// WAV file; and turns a recording CSV into a sigrok session or a WAV file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Conversion.h"
#include "common/Messages.h"
#include "files/CaptureExport.h"
#include "files/RecordingCsv.h"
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
    "                        [--sr OUT.sr] [--wav OUT.wav]\n"
    "       vroconv RECORDING.csv [--check] [--sr OUT.sr] [--wav OUT.wav]\n"
    "       vroconv --help | --version\n";

constexpr const char* HELP =
    "Checks a Vireo waveform file (.vro) or recording CSV and converts it for use elsewhere.\n"
    "\n"
    "  --check        say whether FILE is a valid waveform file (or recording CSV), and if not,\n"
    "                 which line is wrong and why (exit status 1 when it is not)\n"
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
    "  --sr OUT.sr    write the samples as a sigrok session for PulseView and sigrok-cli: the\n"
    "                 volts of --csv (FILE.vro) or of the recording, with the sample rate and\n"
    "                 the channel names CH.A and CH.B\n"
    "  --wav OUT.wav  write the same samples as a WAV file: one channel per shown channel,\n"
    "                 32-bit float samples that are the volts, at the sample rate\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Several of --check, --csv, --png, --sr and --wav may be given together. An invalid file\n"
    "writes nothing. Outputs replace an existing file only once they are complete.\n"
    "A recording CSV (by its name ending in .csv, or its first line) gives --check, --sr and --wav.\n"
    "Sessions and WAV files hold samples at one whole number of hertz: a recording of measurements,\n"
    "with dropped rows or a settings change, or a roll rate such as 2.5 Hz is refused (status 3).\n"
    "Exit status: 0 done, 1 invalid file, 2 wrong arguments, 3 an output could not be made.\n"
    "The manual: man vroconv.\n";

struct Options {
    std::string input;
    bool check = false;
    std::string csv, png, sr, wav;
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

std::string LowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The sample writers go by the name's extension: an output's name must say what it is.
bool NamedAs(const std::string& path, const char* extension, const std::string& option, std::string& error) {
    if (LowerExtension(path) == extension) return true;
    error = option + " wants a file name ending in " + extension + ", not \"" + path + "\"";
    return false;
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
        } else if (arg == "--sr") {
            if (!value(options.sr) || !NamedAs(options.sr, ".sr", arg, error)) return std::nullopt;
        } else if (arg == "--wav") {
            if (!value(options.wav) || !NamedAs(options.wav, ".wav", arg, error)) return std::nullopt;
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
        error = "no waveform file or recording given";
        return std::nullopt;
    }
    if (!options.check && options.csv.empty() && options.png.empty() && options.sr.empty() &&
        options.wav.empty()) {
        error = "nothing to do: give --check, --csv, --png, --sr or --wav";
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

// A recording CSV by its name, or by its first line where the name says nothing.
bool IsRecordingCsv(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".csv") return true;
    if (extension == ".vro") return false;
    // Non-blocking, so that a FIFO cannot hang the look; anything unreadable goes to the
    // waveform reader, which says what is wrong with it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    char start[16] = {};
    ssize_t got = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = read(fd, start, sizeof start);
    close(fd);
    const std::string text(start, got > 0 ? static_cast<size_t>(got) : 0);
    return text.rfind("# ", 0) == 0 || text.rfind("time (s)", 0) == 0;
}

// A sample stream to a sigrok session or WAV file; false after saying why on standard error.
bool WriteStream(const std::string& path, const StreamLayout& layout, const SampleChunk& rows,
                 const char* what) {
    std::string error;
    if (ExportStream(path, layout, rows, error)) return true;
    std::fprintf(stderr, "vroconv: cannot write the %s \"%s\": %s\n", what, path.c_str(), error.c_str());
    return false;
}

constexpr const char* SESSION = "sigrok session";
constexpr const char* WAV_FILE = "WAV file";

int ConvertRecording(const Options& options) {
    if (!options.csv.empty() || !options.png.empty()) {
        std::fprintf(stderr,
                     "vroconv: --csv and --png take a waveform file (.vro); %s is a recording CSV\n%s",
                     options.input.c_str(), USAGE);
        return EXIT_USAGE;
    }
    RecordingCsv recording;
    FileProblem problem;
    if (!ReadRecordingCsv(options.input, recording, problem)) {
        std::printf("%s: not a valid recording CSV: %s\n", options.input.c_str(),
                    DescribeProblem(problem).c_str());
        return EXIT_INVALID_FILE;
    }
    if (options.check) std::printf("%s: valid recording CSV\n", options.input.c_str());
    if (options.sr.empty() && options.wav.empty()) return 0;
    // Refused before anything is written, so that no output stands for part of the recording.
    const std::string problemText = vroconv::FixedRateProblem(recording);
    if (!problemText.empty()) {
        std::fprintf(stderr, "vroconv: cannot convert %s to a %s: %s\n", options.input.c_str(),
                     options.sr.empty() ? WAV_FILE : SESSION, problemText.c_str());
        return EXIT_OUTPUT_FAILED;
    }
    if (!options.sr.empty() && !WriteStream(options.sr, recording.layout, recording.rows, SESSION))
        return EXIT_OUTPUT_FAILED;
    if (!options.wav.empty() && !WriteStream(options.wav, recording.layout, recording.rows, WAV_FILE))
        return EXIT_OUTPUT_FAILED;
    return 0;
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

    if (IsRecordingCsv(options->input)) return ConvertRecording(*options);

    WaveformRecord record;
    FileProblem problem;
    if (!ReadWaveformFile(options->input, record, problem)) {
        std::printf("%s: not a valid waveform file: %s\n", options->input.c_str(),
                    DescribeProblem(problem).c_str());
        return EXIT_INVALID_FILE;
    }
    if (options->check) std::printf("%s: valid waveform file\n", options->input.c_str());

    // The samples for a session or WAV file, refused before any output is written when they do
    // not fit one (a roll rate that is not a whole number of hertz, a trace not yet recorded).
    const bool streams = !options->sr.empty() || !options->wav.empty();
    const CaptureStream capture = streams ? vroconv::RecordStream(record) : CaptureStream{};
    if (streams) {
        const std::string problemText =
            vroconv::FixedRateProblem(RecordingCsv{capture.layout, capture.rows, 0, {}});
        if (!problemText.empty()) {
            std::fprintf(stderr, "vroconv: cannot convert %s to a %s: %s\n", options->input.c_str(),
                         options->sr.empty() ? WAV_FILE : SESSION, problemText.c_str());
            return EXIT_OUTPUT_FAILED;
        }
    }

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

    if (!options->sr.empty() && !WriteStream(options->sr, capture.layout, capture.rows, SESSION))
        return EXIT_OUTPUT_FAILED;
    if (!options->wav.empty() && !WriteStream(options->wav, capture.layout, capture.rows, WAV_FILE))
        return EXIT_OUTPUT_FAILED;
    return 0;
}
