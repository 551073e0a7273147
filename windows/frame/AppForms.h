// The four forms of the program in their creation order (the main frame,
// the about box, the raw-messages window, the servers dialog) and their
// destruction in the documented order: every server window newest first,
// then the servers dialog, the raw-messages window, the about box and last
// the main frame.
#pragma once

#include "windows/frame/MainWin.h"

#include <memory>

class TAboutWin;
class TRawWin;
class TServersWin;

class TAppForms {
public:
    explicit TAppForms(TMainWin::Setup setup = {});
    ~TAppForms();
    TAppForms(const TAppForms&) = delete;
    TAppForms& operator=(const TAppForms&) = delete;

    TMainWin& MainWin() const { return *mainWin_; }
    TAboutWin& AboutWin() const { return *aboutWin_; }
    TRawWin& RawWin() const { return *rawWin_; }
    TServersWin& ServersWin() const { return *serversWin_; }

private:
    std::unique_ptr<TMainWin> mainWin_;
    std::unique_ptr<TAboutWin> aboutWin_;
    std::unique_ptr<TRawWin> rawWin_;
    std::unique_ptr<TServersWin> serversWin_;
};
