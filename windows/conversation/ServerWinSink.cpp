/*
 * Carries out what the session side asks of a server window: rows for its view, captions, sounds,
 * and work passed on to the main frame. Most methods forward to one object and keep no state here.
 * The channel windows are reached through the connection's window list, not through a list kept by
 * this window. The raw window, the window button and the channel list may not exist, so each is
 * tested before use.
 */
#include "windows/conversation/ServerWin.h"

#include "platform/DisplayText.h"
#include "session/ServerConnection.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/ChanListWin.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/TypingHandOver.h"
#include "windows/frame/MainWin.h"
#include "windows/frame/RawWin.h"
#include "windows/view/IRCList.h"

void TServerWin::AddViewRow(std::string_view text, TIRCEvent kind)
{
    view_->AddRow(std::nullopt, text, kind);
}

void TServerWin::SetInputText(std::string_view text)
{
    input_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    input_->setFocus();
}

void TServerWin::SetCaptions(std::string_view caption, std::string_view buttonCaption)
{
    // The undecoded bytes are kept in caption_; only the title gets the decoded form.
    caption_ = std::string(caption);
    setWindowTitle(DecodeForDisplay(caption_));
    if (button_)
        button_->SetCaption(buttonCaption);
}

void TServerWin::RawLine(std::string_view line)
{
    if (TRawWin* raw = frame_.RawWin())
        raw->AddLine(line);
}

void TServerWin::MarkChannelsParted()
{
    // Walks a copy, so a change to the connection's list during the loop can't upset the
    // iteration. A window destroyed meanwhile reads as null and is skipped.
    for (const QPointer<ChannelTarget>& channel : std::vector(connection_->Windows().ChanWindows()))
        if (channel)
            channel->SetInputDisabled(true);
}

bool TServerWin::CurrentIsServerWindow() const
{
    // No current window counts as the server window.
    return !current_ || current_ == this;
}

void TServerWin::CloseChannelWindows()
{
    // Destroyed with the server window, not closed: no SE_CLOSE.
    if (destroying_)
        return;
    // Copied because closing windows may change the list being walked.
    for (const QPointer<ChannelTarget>& channel : std::vector(connection_->Windows().ChanWindows()))
        if (channel)
            channel->CloseSilently();
}

void TServerWin::ClearChannelList()
{
    if (chanList_)
        chanList_->Clear();
}

TChanListWin* TServerWin::ChannelList() const
{
    return chanList_;
}

ChanListTarget* TServerWin::ChannelListWindow()
{
    // Created on first demand, while ChannelList() above returns null until then.
    if (!chanList_)
        chanList_ = new TChanListWin(*this);
    return chanList_;
}

void TServerWin::BringForward(ConversationTarget& target)
{
    for (TConversationWin* window : Conversations()) {
        // Targets are compared by address. A target without a window here leaves the frame as it
        // is.
        if (window->Target() != &target)
            continue;
        frame_.ActivateChild(*window);
        if (TIRCEdit* input = window->InputLine())
            input->setFocus();
        return;
    }
}

void TServerWin::JoinRefused(std::string_view channel)
{
    TypingHandOver::JoinRefused(*this, channel);
}

void TServerWin::UpdateStatusPanels()
{
    frame_.UpdateStatusPanels();
}

void TServerWin::ShowFavourites(std::string_view)
{
    frame_.ShowFavourites(this);
}

void TServerWin::PlaySound(SoundEvent slot)
{
    Preferences.GetSounds().Play(slot);
}

void TServerWin::RequestAttention()
{
    frame_.RequestAttention();
}

void TServerWin::LookupHost(std::string_view host)
{
    frame_.LookupHost(host, *this);
}

void TServerWin::OpenServerWindow(const TServer& settings)
{
    frame_.OpenServerWindow(settings);
}

void TServerWin::ClearView()
{
    view_->Clear();
    view_->update();
}
