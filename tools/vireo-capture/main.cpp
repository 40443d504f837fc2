// vireo-capture: captures from the instrument without windows, on the program's own acquisition,
// calibration, measurement and file code, into a recording CSV, a waveform file, a sigrok session
// or a WAV file, and prints the measurements of each capture.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "CaptureOptions.h"
#include "CaptureRun.h"

namespace {

using namespace vireo::capture;

constexpr const char* USAGE =
    "Usage: vireo-capture [--device DEVICE] [--config FILE] [--timebase TIME] [--ch1 SETTING]\n"
    "                     [--ch2 SETTING] [--probe 1|10] [--trigger SETTING]\n"
    "                     (--captures N | --duration TIME | --continuous)\n"
    "                     [--output FILE.csv|.vro|.sr|.wav]... [--measure] [--quiet]\n"
    "       vireo-capture --help | --version\n";

constexpr const char* HELP =
    "Captures from the oscilloscope without a display, with the settings, calibration, measurements\n"
    "and files of the program (vireo).\n"
    "\n"
    "  --device DEVICE    what answers the port: sim[:OPTIONS] (the simulated instrument),\n"
    "                     /dev/port (the default), /dev/parportN, or PATH.so[:OPTIONS]; the variable\n"
    "                     VIREO_PORT_DEVICE does the same when --device is not given\n"
    "  --config FILE      the stored calibration (default: Vireo.ini in the working folder; without\n"
    "                     one the capture is uncalibrated, with a warning)\n"
    "  --timebase TIME    TIME A per division, as the panel lists it: 5nS to 1Hour; 1ms, 1mS, 1e-3,\n"
    "                     0.5us and 2min are read too. 1S and slower roll, sample by sample\n"
    "  --ch1, --ch2 SETTING\n"
    "                     off, or VOLTS[,COUPLING][,pos=DIVISIONS]: volts/div as listed (1V, 100mV,\n"
    "                     0.5; with --probe 10 the 10:1 list), coupling DC, AC or GND, the position\n"
    "                     in divisions above the centre line. Default: CH1 on, 5V, AC; CH2 off\n"
    "  --probe 1|10       the probe factor of both channels (default 1)\n"
    "  --trigger SETTING  any of: CH1, CH2 or EXT; rising or falling; auto, normal or single; AC,\n"
    "                     TV-H or TV-V; level=DIVISIONS. Default: CH1 (CH2 when only CH2 is on),\n"
    "                     rising, auto, AC, level 0. Single takes one capture and ends\n"
    "  --captures N       end after N captures (block timebases)\n"
    "  --duration TIME    end after TIME: 90, 90s, 10min, 2h, 1h30m\n"
    "  --continuous       capture as fast as the instrument delivers until stopped\n"
    "  --output FILE      write the captures by FILE's extension (one file of each format):\n"
    "                     .csv  the recording CSV the program's recorder writes: every capture's\n"
    "                           rows, or every roll sample\n"
    "                     .vro  the last capture as the program's Data Save writes it\n"
    "                     .sr   a sigrok session, .wav a WAV file: the captures' samples one\n"
    "                           after another (500 per channel each), or the roll samples\n"
    "                     An existing file is never written over.\n"
    "  --measure          print the measurements of each capture as CSV on standard output\n"
    "  --quiet            no progress line and no summary on standard error\n"
    "  --help, --version  show this text or the version\n"
    "\n"
    "A value between the list's steps takes the nearest step and says so. Ctrl+C or SIGTERM ends\n"
    "the capture with every file complete. Progress is shown on standard error when it is a\n"
    "terminal.\n"
    "Exit status: 0 done, 1 instrument absent or lost, 2 wrong arguments, 3 output failed.\n"
    "The manual: man vireo-capture.\n";

volatile std::sig_atomic_t stopSignals = 0;

void OnStopSignal(int) {
    stopSignals = stopSignals + 1;
    if (stopSignals > 1) {
        // The files are being completed: a further signal must not cut them short.
        constexpr char text[] = "\nvireo-capture: completing the files, a moment\n";
        const ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
        (void)ignored;
    }
}

void InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed pipe on standard output is a write error the run reports, not a silent end.
    signal(SIGPIPE, SIG_IGN);
}

void ShowProgress(const RunProgress& progress, bool last) {
    if (last) {
        std::fprintf(stderr, "\r\033[K");
        return;
    }
    char line[160];
    if (progress.rollSamples > 0)
        std::snprintf(line, sizeof line, "%.1f s  %lld roll samples", progress.elapsedSeconds,
                      static_cast<long long>(progress.rollSamples));
    else
        std::snprintf(line, sizeof line, "%.1f s  %lld captures  %.1f/s", progress.elapsedSeconds,
                      static_cast<long long>(progress.captures),
                      progress.elapsedSeconds > 0
                          ? static_cast<double>(progress.captures) / progress.elapsedSeconds
                          : 0.0);
    std::string text = line;
    if (progress.rowsWritten > 0) text += "  " + std::to_string(progress.rowsWritten) + " rows on disk";
    std::fprintf(stderr, "\r%s  (Ctrl+C ends)\033[K", text.c_str());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    CaptureOptions options;
    std::string error;
    if (!ParseCommandLine(arguments, options, error)) {
        std::fprintf(stderr, "vireo-capture: %s\n%s", error.c_str(), USAGE);
        return EXIT_USAGE;
    }
    if (options.help) {
        std::printf("%s\n%s", USAGE, HELP);
        return EXIT_DONE;
    }
    if (options.version) {
        std::printf("vireo-capture %s\n", VIREO_VERSION);
        return EXIT_DONE;
    }

    InstallSignals();
    RunHooks hooks;
    hooks.stopRequested = [](const RunProgress&) { return stopSignals > 0; };
    if (!options.quiet && isatty(STDERR_FILENO)) hooks.progress = ShowProgress;
    // Quiet keeps the warnings and errors; only the progress and the summary go.
    hooks.summary = !options.quiet;
    return RunCapture(options, hooks);
}
