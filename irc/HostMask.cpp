/*
 * Parse cuts a sender text into nick, user and host, and the other methods put those parts
 * together again for display, for ban masks and for wildcard tests. An object whose three parts
 * are all empty counts as no sender: Get gives the empty text for it, not "!@", and Match follows
 * the same rule. GetMask takes its domain form from DomainMask, and Match leaves the comparison to
 * MatchStr.
 */
#include "irc/HostMask.h"

#include "irc/MatchStr.h"
#include "platform/Address.h"

#include <algorithm>
#include <cstdint>

void HostMask::Parse(std::string_view text)
{
    const std::size_t bang = text.find('!');
    if (bang == std::string_view::npos) {
        // Without an '@', at is npos and the substr below takes the whole text as the nick.
        const std::size_t at = text.find('@');
        nick_.assign(text.substr(0, at));
        user_.clear();
        if (at == std::string_view::npos)
            host_.clear();
        else
            host_.assign(text.substr(at + 1));
        return;
    }
    nick_.assign(text.substr(0, bang));
    // The search for '@' starts after the '!', so an '@' inside the nick does not split the text.
    const std::string_view rest = text.substr(bang + 1);
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos) {
        user_.assign(rest);
        host_.clear();
    } else {
        user_.assign(rest.substr(0, at));
        host_.assign(rest.substr(at + 1));
    }
}

void HostMask::Clear()
{
    nick_.clear();
    user_.clear();
    host_.clear();
}

std::string HostMask::Get() const
{
    if (nick_.empty() && user_.empty() && host_.empty())
        return {};
    std::string out;
    out.reserve(nick_.size() + user_.size() + host_.size() + 2);
    out.append(nick_).append(1, '!').append(user_).append(1, '@').append(host_);
    return out;
}

std::string HostMask::UserHost() const
{
    if (user_.empty() && host_.empty())
        return {};
    return user_ + '@' + host_;
}

namespace {

bool IsIdentMarker(char c)
{
    return c == '+' || c == '-' || c == '=' || c == '^' || c == '~';
}

}  // namespace

std::string HostMask::GetMask(int kind) const
{
    if (kind < 0 || kind > 5)
        return {};
    // A copy is changed, so GetUser and Get keep the marker: "~joe" is "*joe" only in the mask.
    std::string user = user_;
    if (!user.empty() && IsIdentMarker(user.front()))
        user.front() = '*';

    std::string out;
    out.append(kind <= 1 ? nick_ : "*").append(1, '!');
    out.append(kind <= 3 ? user : "*").append(1, '@');
    // The odd kinds 1, 3 and 5 are the ones that use the domain form.
    out.append(kind % 2 ? DomainMask() : host_);
    return out;
}

std::string HostMask::DomainMask() const
{
    std::uint32_t address;
    if (ParseAddress(host_, address)) {
        const std::size_t lastDot = host_.rfind('.');
        if (lastDot == std::string::npos)
            return host_;
        return host_.substr(0, lastDot + 1) + '*';
    }
    // At least two dots are needed: "a.b.c" becomes "*.b.c", while "b.c" stays whole, as "*.c"
    // would cover far too many hosts.
    const std::size_t firstDot = host_.find('.');
    if (firstDot == std::string::npos || host_.find('.', firstDot + 1) == std::string::npos)
        return host_;
    std::string mask = "*";
    mask.append(host_, firstDot);
    return mask;
}

bool HostMask::Match(std::string_view pattern) const
{
    // The copy below would build "!@" here, which a pattern such as "*!*@*" matches and the empty
    // text does not.
    if (nick_.empty() && user_.empty() && host_.empty())
        return MatchStr(std::string_view(), pattern);

    // Built on the stack for the usual lengths: this runs for every line.
    const std::size_t length = nick_.size() + user_.size() + host_.size() + 2;
    char local[512];
    std::string large;
    char* out = local;
    // A length of exactly 512 still fits, because the view carries the length and no terminating
    // zero is written.
    if (length > sizeof local) {
        large.resize(length);
        out = large.data();
    }
    char* p = std::copy(nick_.begin(), nick_.end(), out);
    *p++ = '!';
    p = std::copy(user_.begin(), user_.end(), p);
    *p++ = '@';
    std::copy(host_.begin(), host_.end(), p);
    return MatchStr(std::string_view(out, length), pattern);
}
