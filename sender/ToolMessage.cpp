/*
 * Prints each message to stderr with a prefix. Unless the platform is offscreen, it also shows the
 * message in a modal, plain-text box until dismissed.
 */
#include "sender/ToolMessage.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace pingcaster {

void ShowToolMessage(QWidget* parent, const std::string& text)
{
    std::fprintf(stderr, "Pingcaster: %s\n", text.c_str());
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Pingcaster"), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace pingcaster
