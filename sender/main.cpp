// Pingcaster, the data-sending tool: plays a recorded raw file into the main
// program's simulation input.
#include <QApplication>

#include <clocale>

#include "sender/PingcasterDlg.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    pingcaster::CPingcasterDlg dialog;
    dialog.show();
    return app.exec();
}
