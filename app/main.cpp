#include "settings/VersionInfo.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString productName = QString::fromStdString(TheVersionInfo().GetProductName());
    QApplication::setApplicationName(productName);

    QMainWindow window;
    window.setWindowTitle(productName);
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
