// Dorvi starts with the port window; the main window ends the program.

#include "meter/panel.h"
#include "meter/portwindow.h"
#include "platform/serialport.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvi"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The meter's line is the program's; the main window's session opens it.
    SerialPort line;
    std::unique_ptr<Panel> panel;
    auto* port = new Port;
    QObject::connect(port, &Port::panelRequested, &app, [&panel, &app, &line] {
        panel = std::make_unique<Panel>(&line);
        QObject::connect(panel.get(), &Panel::unloaded, &app, &QCoreApplication::quit);
        if (panel->Form_Load())
            panel->show();
        else
            QCoreApplication::exit(1);
    });
    port->show();
    const int rc = QApplication::exec();
    panel.reset();
    return rc;
}
