// Finds the links in a line about to be shown, with the catcher's link
// pattern compiled once. No Qt: the fuzz targets compile this file directly.
#pragma once

#include <functional>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

class LinkScanner {
public:
    enum class Jit { Use, Off };

    // Jit::Use compiles the pattern to machine code where the library can.
    explicit LinkScanner(Jit jit = Jit::Use);
    ~LinkScanner();
    LinkScanner(const LinkScanner&) = delete;
    LinkScanner& operator=(const LinkScanner&) = delete;

    bool UsesJit() const { return jit_; }

    // Calls found with the matched text of each link, in order, in the text
    // without its formatting codes. Each search runs on what follows the
    // last link; any failure, the step limit included, ends the scan.
    void ForEachLink(std::string_view text, const std::function<void(std::string_view)>& found);

private:
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    bool jit_ = false;
};
