/*
 * Sets up the servers window, which stays top-level even with a parent.
 */
#include "windows/ServersWin.h"

TServersWin::TServersWin(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Servers"));
    resize(560, 420);
}
