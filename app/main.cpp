// vireo: the front panel and screen of the two-channel parallel-port oscilloscope.
#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/QtMessages.h"
#include "ui/RecordControl.h"
#include "ui/RecordTexts.h"
#include "ui/RemoteServer.h"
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
        if (argument == "--device" || argument == "--remote-bind" || argument == "--record" ||
            argument == "--record-measurements") {
            ++i;  // a device name, an address or a file name, whatever it looks like
            continue;
        }
        for (std::string_view option : options)
            if (argument == option) return true;
    }
    return false;
}

// Remote control over SCPI: off unless asked for, and on the loopback address unless another is named.
constexpr const char* REMOTE_LOOPBACK = "127.0.0.1";
const QCommandLineOption& RemoteOption() {
    static const QCommandLineOption option(
        "remote", "Remote control over SCPI on TCP port PORT (5025 when --remote has no =PORT) of 127.0.0.1.",
        "PORT");
    return option;
}
const QCommandLineOption& RemoteBindOption() {
    static const QCommandLineOption option(
        "remote-bind",
        "Remote control listens on ADDRESS instead: anyone who can reach it controls the instrument.",
        "ADDRESS");
    return option;
}

// "--remote" alone asks for the default port.
QStringList WithRemoteDefault(QStringList arguments) {
    for (QString& argument : arguments) {
        if (argument == "--") break;
        if (argument == "--remote") argument += "=" + QString::number(vireo::DEFAULT_REMOTE_PORT);
    }
    return arguments;
}

struct RemoteRequest {
    bool on = false;
    QString address = REMOTE_LOOPBACK;
    quint16 port = vireo::DEFAULT_REMOTE_PORT;
};

// The remote options as given; false, with a message on standard error, when they make no sense.
bool ReadRemoteOptions(const QCommandLineParser& parser, RemoteRequest& request) {
    request.on = parser.isSet(RemoteOption()) || parser.isSet(RemoteBindOption());
    if (!request.on) return true;
    if (parser.isSet(RemoteOption())) {
        bool number = false;
        const uint port = parser.value(RemoteOption()).toUInt(&number);
        if (!number || port < 1 || port > 65535) {
            std::fprintf(stderr, "%s: --remote: PORT must be a number from 1 to 65535, not \"%s\"\n",
                         PROGRAM_NAME, parser.value(RemoteOption()).toLocal8Bit().constData());
            return false;
        }
        request.port = static_cast<quint16>(port);
    }
    if (parser.isSet(RemoteBindOption())) {
        const QHostAddress address(parser.value(RemoteBindOption()));
        if (address.isNull()) {
            std::fprintf(stderr, "%s: --remote-bind: \"%s\" is not an IP address\n", PROGRAM_NAME,
                         parser.value(RemoteBindOption()).toLocal8Bit().constData());
            return false;
        }
        request.address = address.toString();
        if (!address.isLoopback())
            std::fprintf(stderr,
                         "%s: warning: remote control listens on %s port %u: anyone who can reach it there "
                         "controls the instrument\n",
                         PROGRAM_NAME, request.address.toLocal8Bit().constData(), unsigned(request.port));
    }
    return true;
}

// Recording from the first capture on: the samples, or the measurements of each capture.
const QCommandLineOption& RecordOption() {
    static const QCommandLineOption option(
        "record",
        "Record the samples (roll mode: every roll sample; else every block) to FILE, a new CSV file.",
        "FILE");
    return option;
}
const QCommandLineOption& RecordMeasurementsOption() {
    static const QCommandLineOption option(
        "record-measurements", "Record the measurements of each capture to FILE, a new CSV file.", "FILE");
    return option;
}

// The recording asked for, if any; false, with a message on standard error, when it cannot be made:
// a recording never writes over a file.
bool ReadRecordOptions(const QCommandLineParser& parser, bool& on, vireo::RecordOptions& options) {
    const bool samples = parser.isSet(RecordOption()),
               measurements = parser.isSet(RecordMeasurementsOption());
    on = samples || measurements;
    if (!on) return true;
    if (samples && measurements) {
        std::fprintf(stderr, "%s: --record and --record-measurements: one recording at a time\n",
                     PROGRAM_NAME);
        return false;
    }
    const QCommandLineOption& option = samples ? RecordOption() : RecordMeasurementsOption();
    options.path = parser.value(option).toStdString();
    options.what = samples ? vireo::RecordWhat::Samples : vireo::RecordWhat::Measurements;
    options.existing = vireo::ExistingFile::Refuse;
    if (std::string problem; !vireo::CheckCommandLineRecording(options.path, problem)) {
        std::fprintf(stderr, "%s: --%s: %s\n", PROGRAM_NAME,
                     option.names().constFirst().toLocal8Bit().constData(), problem.c_str());
        return false;
    }
    return true;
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
    parser.addOption(RemoteOption());
    parser.addOption(RemoteBindOption());
    parser.addOption(RecordOption());
    parser.addOption(RecordMeasurementsOption());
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
    parser.process(WithRemoteDefault(QCoreApplication::arguments()));
    RemoteRequest remote;
    if (!ReadRemoteOptions(parser, remote)) return 2;
    bool record = false;
    vireo::RecordOptions recordOptions;
    if (!ReadRecordOptions(parser, record, recordOptions)) return 2;
    if (parser.isSet(deviceOption))
        setenv("VIREO_PORT_DEVICE", parser.value(deviceOption).toLocal8Bit().constData(), 1);

    vireo::InstallQtMessageHandler();
    vireo::ScopeApplication scope;
    vireo::CloseOnTerminationSignals([&scope] { scope.OnWindowClosing(); });
    scope.Start();
    if (std::string error; record && !scope.Ending() && !scope.recordControl()->Start(recordOptions, error)) {
        std::fprintf(stderr, "%s: cannot record to \"%s\": %s\n", PROGRAM_NAME, recordOptions.path.c_str(),
                     error.c_str());
        scope.EndProgram();
        scope.CloseDeviceOnce();
        return 2;
    }
    if (QString error;
        remote.on && !scope.Ending() && !scope.StartRemoteControl(remote.address, remote.port, error))
        std::fprintf(stderr, "%s: remote control: cannot listen on %s port %u: %s\n", PROGRAM_NAME,
                     remote.address.toLocal8Bit().constData(), unsigned(remote.port),
                     error.toLocal8Bit().constData());
    // Loaded from the event loop, as the user's Data Load would be, once start-up is complete.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        QTimer::singleShot(0, &scope,
                           [&scope, file = files.first()] { scope.LoadWaveformFromCommandLine(file); });
    // Closed while the splash was still up: start-up has finished, but the program ends here.
    const int result = scope.Ending() ? 0 : application.exec();
    scope.CloseDeviceOnce();
    return result;
}
