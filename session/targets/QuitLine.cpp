#include "session/targets/QuitLine.h"

#include "irc/FormattingCodes.h"
#include "irc/HostMask.h"

#include <algorithm>

QuitLine::QuitLine(const HostMask& user, std::string_view reason)
    : reason_(reason),
      head_(user.GetNick() + " (" + user.UserHost() + ") has quit "),
      tail_(" (" + reason_ + ")"),
      strippedHead_(StripFormatting(head_)),
      strippedTail_(StripFormatting(tail_))
{
}

std::string QuitLine::Text(std::string_view channel) const
{
    std::string text;
    text.reserve(head_.size() + channel.size() + tail_.size());
    text.append(head_).append(channel).append(tail_);
    return text;
}

std::string QuitLine::Stripped(std::string_view channel) const
{
    // No code in the head reaches past its closing ") has quit ", and a
    // channel name without codes leaves the tail to strip as it would alone.
    if (!std::all_of(channel.begin(), channel.end(), IsTextByte))
        return StripFormatting(Text(channel));
    std::string stripped;
    stripped.reserve(strippedHead_.size() + channel.size() + strippedTail_.size());
    stripped.append(strippedHead_).append(channel).append(strippedTail_);
    return stripped;
}
