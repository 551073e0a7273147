/*
 * Builds the server window's context menu and carries out its log toggle, its double-click action
 * and the sending of files by DCC. The menu's actions are kept where later code must update them:
 * the log entry follows the real state of the log, and the search entry is enabled each time the
 * menu opens. DccSendFiles works in two rounds, first asking for files when none is named, then
 * calling itself once for each file chosen.
 */
#include "windows/conversation/ServerWin.h"

#include "lists/DblClickHost.h"
#include "session/ServerConnection.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/ToolWindows.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

// The open dialog's groups; "*" stands for every file.
const char* const kSendFilter =
    "All files (*);;Images (*.gif *.jpg *.tif *.bmp *.png *.jpeg);;Movies (*.mpg *.mpeg *.avi *.qt *.mov);;"
    "Archives (*.zip *.tar *.gz *.rar *.ace);;Programs (*.exe *.dll)";

// A double-click on a server window's text only ever runs a command.
class ServerDblClickHost : public DblClickHost {
public:
    explicit ServerDblClickHost(TServerWin& server) : server_(server) {}
    void RunCommand(const std::string& line) override { server_.RunCommand(line); }
    // Required by the interface, but a server window's text has no nick or channel to open.
    void OpenQuery(const std::string&) override {}
    void OpenChannelProperties() override {}

private:
    TServerWin& server_;
};

}  // namespace

void TServerWin::BuildPopupMenu()
{
    popupMenu_ = new QMenu(this);
    connect(popupMenu_->addAction(QStringLiteral("Clear buffer")), &QAction::triggered, this, [this] { view_->Clear(); });
    connect(popupMenu_->addAction(QStringLiteral("Save buffer...")), &QAction::triggered, this,
            [this] { view_->SaveBuffer(); });
    searchAction_ = popupMenu_->addAction(QStringLiteral("Search..."));
    connect(searchAction_, &QAction::triggered, this, [this] {
        if (const BufferSearchCall& search = RegisteredWindows().bufferSearch)
            search(frame_, *view_);
    });
    popupMenu_->addSeparator();
    logAction_ = popupMenu_->addAction(QStringLiteral("&Log"));
    logAction_->setCheckable(true);
    // Bound to triggered, not toggled: the setChecked() calls in FormShow and LogMenuClick would
    // otherwise set off the handler themselves.
    connect(logAction_, &QAction::triggered, this, &TServerWin::LogMenuClick);
    popupMenu_->addSeparator();
    // Goes straight to RunCommand, so it does not pass the SE_INPUT event that a typed /QUIT does.
    connect(popupMenu_->addAction(QStringLiteral("&Disconnect")), &QAction::triggered, this,
            [this] { RunCommand("QUIT"); });
    connect(popupMenu_, &QMenu::aboutToShow, this,
            [this] { searchAction_->setEnabled(static_cast<bool>(RegisteredWindows().bufferSearch)); });
}

void TServerWin::LogMenuClick()
{
    // Read before anything changes, so that the row below can tell a log just closed from one that
    // failed to open. The log decides the direction, not the check mark, which the click has
    // already flipped.
    const bool wasOpen = log_.IsOpen();
    if (wasOpen)
        log_.Close();
    else
        log_.Open(connection_->Server().Host, "ServerStatus");
    logAction_->setChecked(log_.IsOpen());
    // A log that cannot be opened has told so itself.
    if (log_.IsOpen() || wasOpen)
        view_->AddRow(std::nullopt, log_.IsOpen() ? "Opened log file \"" + log_.GetFileName() + "\"" : "Log closed",
                      EvLocal);
}

void TServerWin::ViewDblClick()
{
    // Lives on the stack for this one call, so nothing may hold on to it afterwards.
    ServerDblClickHost host(*this);
    Preferences.GetDblClickAction(DblClickServer).PerformOnServer(host, connection_->Server().Host);
}

void TServerWin::DccSendFiles(std::string_view nick, std::string_view file)
{
    // Nothing to send with while no DCC engine is registered.
    if (!RegisteredWindows().dccSendFile)
        return;
    if (file.empty()) {
        // The dialog runs its own event loop, in which this window can be freed. The pointer is
        // tested after the dialog and again before each file; a cancelled dialog gives an empty
        // list and sends nothing.
        const QPointer<TServerWin> self(this);
        const QStringList chosen = QFileDialog::getOpenFileNames(this, QString(), QString(), QString::fromLatin1(kSendFilter));
        if (!self)
            return;
        const std::string who(nick);
        for (const QString& name : chosen)
            if (self)
                DccSendFiles(who, QFile::encodeName(name).toStdString());
        return;
    }
    // The copy supplies the terminating null that decodeName needs and a string_view does not
    // promise.
    const std::string path(file);
    const QFileInfo info(QFile::decodeName(path.c_str()));
    // False for a directory as well as for a missing path, so both get the same error.
    if (!info.isFile()) {
        PrintToCurrent({}, "DCC send error: \"" + path + "\" does not exists!", EvError);
        return;
    }
    QWidget* transfers = frame_.EnsureDCCMgrWin();
    // Without a transfer window, nothing is sent.
    if (const DccSendFileCall& send = RegisteredWindows().dccSendFile; transfers && send)
        send(transfers, *this, nick, path);
}
