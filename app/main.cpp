// vireo: the front panel and screen of the two-channel parallel-port oscilloscope.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ui/QtMessages.h"
#include "ui/ScopeApplication.h"
#include "ui/TerminationSignals.h"

namespace {

constexpr const char* PROGRAM_NAME = "vireo";

// True when the command line asks for the version. Answered before the window system is touched,
// so that it needs no display and opens no window and no device.
bool AsksForVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return false;
        if (argument == "--device") {
            ++i;  // a device name, whatever it looks like
            continue;
        }
        if (argument == "--version" || argument == "-v") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AsksForVersion(argc, argv)) {
        std::printf("%s %s\n", PROGRAM_NAME, VIREO_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    vireo::SetProgramIdentity();
    QApplication::setApplicationVersion(VIREO_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Vireo: the PC side of a two-channel digital storage oscilloscope on the parallel port.\n\n"
        "DEVICE chooses what answers the port requests:\n"
        "  sim[:OPTIONS]      the simulated instrument (see simulator/README.md for OPTIONS)\n"
        "  /dev/port          direct port I/O at 0x378 (root or CAP_SYS_RAWIO; the default)\n"
        "  /dev/parportN      the kernel's ppdev driver (group lp)\n"
        "  PATH.so[:OPTIONS]  any port I/O driver module\n"
        "The environment variable VIREO_PORT_DEVICE does the same when --device is not given.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption deviceOption("device", "The port device to open (see above).", "DEVICE");
    parser.addOption(deviceOption);
    parser.addPositionalArgument("FILE.vro", "A waveform file to load once the program has started.",
                                 "[FILE.vro]");
    parser.process(application);
    if (parser.isSet(deviceOption))
        setenv("VIREO_PORT_DEVICE", parser.value(deviceOption).toLocal8Bit().constData(), 1);

    vireo::InstallQtMessageHandler();
    vireo::ScopeApplication scope;
    vireo::CloseOnTerminationSignals([&scope] { scope.OnWindowClosing(); });
    scope.Start();
    // Loaded from the event loop, as the user's Data Load would be, once start-up is complete.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        QTimer::singleShot(0, &scope,
                           [&scope, file = files.first()] { scope.LoadWaveformFromCommandLine(file); });
    // Closed while the splash was still up: start-up has finished, but the program ends here.
    const int result = scope.Ending() ? 0 : application.exec();
    scope.CloseDeviceOnce();
    return result;
}
