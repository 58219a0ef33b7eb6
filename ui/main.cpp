// The main program Tamsen.

#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

#include "ui/TamsenProcess.h"

int main(int argc, char* argv[]) {
    // Qt takes its own arguments (-platform and the like) out of argv.
    QApplication app(argc, argv);
    // Numbers in ini files, commands and logs never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // The program ends through its close path, also while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> arguments(argv + 1, argv + argc);
    const ui::BoxDisplay display = ui::BoxDisplayOf(arguments);
    ui::CTamsenProcess process(std::move(arguments), display);
    return process.Run();
}
