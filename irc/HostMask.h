// The sender of an IRC line, nick!user@host, with its display and ban-mask
// forms and a case-insensitive wildcard test. No Qt here.
#pragma once

#include <string>
#include <string_view>
#include <utility>

class HostMask {
public:
    HostMask() = default;
    explicit HostMask(std::string_view text) { Parse(text); }
    // Taken as they are, without any checking.
    HostMask(std::string nick, std::string user, std::string host)
        : nick_(std::move(nick)), user_(std::move(user)), host_(std::move(host))
    {
    }

    // Nick up to the first '!', user up to the first '@' after it, host the
    // rest. Without '!', nick@host splits at the first '@' (no user); a text
    // without either is all nick (a server name).
    void Parse(std::string_view text);
    void Clear();

    // nick!user@host; empty when all three parts are.
    std::string Get() const;
    // user@host; empty when user and host are.
    std::string UserHost() const;

    const std::string& GetNick() const { return nick_; }
    const std::string& GetUser() const { return user_; }
    const std::string& GetHost() const { return host_; }

    // Ban masks, by kind:
    //   0 nick!user@host   1 nick!user@D   2 *!user@host
    //   3 *!user@D         4 *!*@host      5 *!*@D
    // with D the DomainMask. A leading ident marker of the user (+ - = ^ ~)
    // becomes "*", so the mask still matches the marked user. Other kinds
    // give the empty text.
    std::string GetMask(int kind) const;
    // 10.1.2.3 gives 10.1.2.*, h.d1.d2 gives *.d1.d2; a name with fewer
    // than two dots, and an address without a dot, stay unchanged.
    std::string DomainMask() const;

    // Whether Get() matches the wildcard pattern, ASCII case folded.
    bool Match(std::string_view pattern) const;

private:
    std::string nick_;
    std::string user_;
    std::string host_;
};
