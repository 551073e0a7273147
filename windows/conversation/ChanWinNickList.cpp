/*
 * Connects a channel window with its nick list and with drags onto its text view, and keeps the
 * width of the nick column. Double clicks run the action chosen in the preferences, which reaches
 * back through RunCommand, OpenQuery or OpenChannelProperties. The event filter watches the
 * splitter, to hold the column at rightPanelWidth_, and the view, to turn a dropped link into
 * input. That width is restored from the registry and saved there again.
 */
#include "windows/conversation/ChanWin.h"

#include "platform/Registry.h"
#include "session/ServerConnection.h"
#include "session/channel/ChannelModel.h"
#include "settings/Prefs.h"
#include "windows/conversation/FileDrop.h"
#include "windows/conversation/NickListView.h"
#include "windows/conversation/QueryWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/conversation/SideColumn.h"
#include "windows/view/IRCList.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QSplitter>
#include <QUrl>

namespace {

constexpr std::string_view kRightPanelWidth = "PanelRight.Width";
constexpr int kDefaultRightPanelWidth = 140;

std::string FormKey()
{
    return std::string(kVelkoRootKey) + "\\Forms\\" + std::string(TChanWin::kFormName);
}

// The link a drag carries; empty when it carries none, and for local
// files, which are never sent as text.
QString DraggedLink(const QMimeData& data)
{
    // Local files are ruled out first, because such a drag also carries URLs and would pass as a
    // link below. One local file among several URLs is enough to refuse the drag.
    if (!DroppedFiles(data).isEmpty())
        return {};
    if (data.hasUrls() && !data.urls().isEmpty())
        return data.urls().front().toString();
    return data.hasText() ? data.text() : QString();
}

}  // namespace

void TChanWin::UsersDblClick()
{
    // Each nick is looked up again before its action: an action may change the members.
    const QPointer<TChanWin> self(this);
    for (const std::string& nick : SelectedNicks()) {
        // Checked before each nick, since the action for the previous one may have destroyed the
        // window.
        if (!self)
            return;
        if (const TUser* user = model_->FindUser(nick)) {
            // A copy, because the action may remove the user entry that holds the nick.
            const std::string target = user->Nick;
            Preferences.GetDblClickAction(DblClickNickList).PerformOnNick(*this, target);
        }
    }
}

void TChanWin::ViewDblClick()
{
    Preferences.GetDblClickAction(DblClickChannel).PerformOnChannel(*this, channel_);
}

void TChanWin::RunCommand(const std::string& line)
{
    // The model goes along as the target, so the command runs in the context of this channel.
    server_.Connection().ExecuteCommand(model_, line);
}

void TChanWin::OpenQuery(const std::string& nick)
{
    OpenQueryWindow(server_, nick);
}

void TChanWin::OpenChannelProperties()
{
    ShowProperties();
}

void TChanWin::FilesDropped(const std::string& nick, const QStringList& files)
{
    // Sending may end in the destruction of the window, and server_ is reached through it on the
    // next round.
    const QPointer<TChanWin> self(this);
    for (const QString& file : files) {
        server_.DccSendFiles(nick, QFile::encodeName(file).toStdString());
        if (!self)
            return;
    }
}

bool TChanWin::eventFilter(QObject* watched, QEvent* event)
{
    // The flag marks the resize sent again below: it passes this filter a second time and must
    // then fall through to the splitter instead of starting over.
    if (watched == splitter_ && event->type() == QEvent::Resize && rightPanelWidth_ > 0 && !fittingColumns_) {
        // The splitter shares out the new width first, then the nick list gives way.
        fittingColumns_ = true;
        QCoreApplication::sendEvent(splitter_, event);
        fittingColumns_ = false;
        // Needs the sizes the splitter has just worked out. The event then counts as handled, as
        // the splitter has already had it.
        FitSideColumn(*splitter_, rightPanelWidth_);
        return true;
    }
    if (watched != view_)
        return TConversationWin::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag-enter event is a kind of drag-move event in Qt, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DraggedLink(*drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::LinkAction);
            drag->accept();
        }
        // True for a refused drag too, so that the view's own drag handling does not answer it
        // differently.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString link = DraggedLink(*drop->mimeData());
        if (link.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::LinkAction);
        drop->accept();
        // The link goes to the model as UTF-8 input text, not into the input line.
        model_->InputText(link.toUtf8().toStdString());
        return true;
    }
    default:
        return TConversationWin::eventFilter(watched, event);
    }
}

void TChanWin::SaveRightPanelWidth() const
{
    const int width = rightPanelWidth_;
    Registry registry;
    // An unchanged width ends here without a write. A missing value compares unequal to any width
    // and so is written.
    if (registry.OpenKey(FormKey(), false) && registry.ReadInteger(kRightPanelWidth) == static_cast<std::uint32_t>(width))
        return;
    if (registry.OpenKey(FormKey(), true))
        registry.WriteInteger(kRightPanelWidth, static_cast<std::uint32_t>(width));
    registry.Commit();
}

void TChanWin::RestoreRightPanelWidth()
{
    int width = kDefaultRightPanelWidth;
    Registry registry;
    // Stored values of 4096 and above are ignored and the default of 140 stays. A width of -1
    // would have been stored as 4294967295 and is dropped this way.
    if (registry.OpenKey(FormKey(), false))
        if (const std::optional<std::uint32_t> stored = registry.ReadInteger(kRightPanelWidth); stored && *stored < 4096)
            width = static_cast<int>(*stored);
    rightPanelWidth_ = width;
    FitSideColumn(*splitter_, rightPanelWidth_);
}
