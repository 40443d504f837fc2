// vireo: the front panel and screen of the two-channel parallel-port oscilloscope.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdlib>

#include "ui/QtMessages.h"
#include "ui/ScopeApplication.h"
#include "ui/TerminationSignals.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("vireo");
    QApplication::setApplicationDisplayName("Vireo");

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
