// vireo: the front panel and screen of the two-channel parallel-port oscilloscope.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "ui/QtMessages.h"
#include "ui/ScopeApplication.h"
#include "ui/TerminationSignals.h"

namespace {

constexpr const char* PROGRAM_NAME = "vireo";

// True when the command line holds one of the given options. The version and the help are answered
// before the window system is touched, so that they need no display and open no window and no device.
bool AsksFor(int argc, char* argv[], std::initializer_list<std::string_view> options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return false;
        if (argument == "--device") {
            ++i;  // a device name, whatever it looks like
            continue;
        }
        for (std::string_view option : options)
            if (argument == option) return true;
    }
    return false;
}

void DescribeCommandLine(QCommandLineParser& parser, const QCommandLineOption& deviceOption) {
    parser.setApplicationDescription(
        "Vireo: the PC side of a two-channel digital storage oscilloscope on the parallel port.\n\n"
        "DEVICE chooses what answers the port requests:\n"
        "  sim[:OPTIONS]      the simulated instrument (OPTIONS: see the manual, man vireo)\n"
        "  /dev/port          direct port I/O at 0x378 (root or CAP_SYS_RAWIO; the default)\n"
        "  /dev/parportN      the kernel's ppdev driver (group lp)\n"
        "  PATH.so[:OPTIONS]  any port I/O driver module\n"
        "The environment variable VIREO_PORT_DEVICE does the same when --device is not given.\n"
        "The simulated instrument's bench is vireo-bench; waveform files convert with vroconv.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(deviceOption);
    parser.addPositionalArgument("FILE.vro", "A waveform file to load once the program has started.",
                                 "[FILE.vro]");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AsksFor(argc, argv, {"--version", "-v"})) {
        std::printf("%s %s\n", PROGRAM_NAME, VIREO_VERSION);
        return 0;
    }
    const QCommandLineOption deviceOption("device", "The port device to open (see above).", "DEVICE");
    if (AsksFor(argc, argv, {"--help", "-h", "-?", "--help-all"})) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(PROGRAM_NAME);
        QCommandLineParser parser;
        DescribeCommandLine(parser, deviceOption);
        parser.process(core);  // prints the help and ends the program
        return 0;
    }
    QApplication application(argc, argv);
    vireo::SetProgramIdentity();
    QApplication::setApplicationVersion(VIREO_VERSION);

    QCommandLineParser parser;
    DescribeCommandLine(parser, deviceOption);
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
