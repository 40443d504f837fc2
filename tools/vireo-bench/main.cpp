// vireo-bench: the simulated bench beside the program. Without arguments it opens the bench window;
// --set and --status serve scripts (see simulator/README.md).
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "BenchClient.h"
#include "BenchWindow.h"

int main(int argc, char** argv) {
    using namespace vireo::simbench;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The command line needs no display.
    if (IsCommandLine(arguments)) return RunCommandLine(arguments, std::cout, std::cerr);
    QApplication application(argc, argv);
    QStringList left = QApplication::arguments().mid(1);
    if (!left.isEmpty()) {
        std::vector<std::string> unknown;
        for (const QString& argument : left) unknown.push_back(argument.toStdString());
        return RunCommandLine(unknown, std::cout, std::cerr);
    }
    BenchWindow window;
    window.show();
    return QApplication::exec();
}
