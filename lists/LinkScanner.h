// Finds the links in a line about to be shown, with the catcher's link
// pattern compiled once. No Qt: the fuzz targets compile this file directly.
#pragma once

#include "lists/LinkSearch.h"

#include <functional>
#include <string_view>

// Group 1 is the link: a scheme word and "://", "telnet:" or "mailto:" (with
// an optional user part), or "www." or "ftp.", then the host, port and path;
// or an e-mail address. It must be followed by a blank, one of ><"]) or the
// end of the text. The leading run stops before a delimiter, where no link
// can begin, so the two-step search runs only its "anywhere" step.
inline constexpr LinkPattern kCatcherLinkPattern{
    R"RE((?:.*(?=[ <>\(\[]))?((?:(?:(?:(?:[[:alnum:]]+://|telnet:|mailto:)(?:[^@]+@)?)|(?:www\.|ftp\.))\|?[[:alnum:]]+(?:[\|\.\-[:alnum:]]+)*(?::[[:digit:]]+)?(?:/[^ /]*)*)|(?:[[:alnum:]\-_\.]+@[[:alnum:]]+(?:\.[\-[:alnum:]]+)))(?=[ ><"\]\)]|$))RE",
    R"RE((?:.*(?=[ <>\(\[]))?)RE",
    {},
};

// False only when the stripped text cannot hold a link of that pattern: it
// has none of "://", "telnet:", "mailto:", "www." and "ftp." (in any case),
// and no "@" with a mail address around it.
bool MayHoldCatcherLink(std::string_view stripped);

class LinkScanner {
public:
    enum class Jit { Use, Off };

    // Jit::Use runs the pattern's machine code where the library has it.
    explicit LinkScanner(Jit jit = Jit::Use);

    bool UsesJit() const { return jit_; }

    // Calls found with the matched text of each link, in order, in the text
    // without its formatting codes. Each search runs on what follows the
    // last link; any failure, the step limit included, ends the scan.
    void ForEachLink(std::string_view text, const std::function<void(std::string_view)>& found,
                     LinkPatternForm form = LinkPatternForm::TwoStep) const;
    // The links of text that is already stripped; a text that cannot hold
    // one is not searched.
    LinkSearchResult Find(std::string_view stripped, LinkPatternForm form = LinkPatternForm::TwoStep) const;

private:
    const LinkSearch& search_;
    bool jit_ = false;
};
