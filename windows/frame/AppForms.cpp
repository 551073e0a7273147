/*
 * Builds the four forms so that the main frame exists before the servers dialog, which takes a
 * reference to it, and then gives the frame plain pointers to the other three.
 */
#include "windows/frame/AppForms.h"

#include "windows/frame/AboutWin.h"
#include "windows/frame/RawWin.h"
#include "windows/servers/ServersWin.h"

TAppForms::TAppForms(TMainWin::Setup setup)
    : mainWin_(std::make_unique<TMainWin>(std::move(setup))),
      aboutWin_(std::make_unique<TAboutWin>()),
      rawWin_(std::make_unique<TRawWin>()),
      serversWin_(std::make_unique<TServersWin>(*mainWin_))
{
    mainWin_->SetForms(aboutWin_.get(), rawWin_.get(), serversWin_.get());
}

TAppForms::~TAppForms()
{
    mainWin_->DestroyServerWindows();
    serversWin_.reset();
    rawWin_.reset();
    aboutWin_.reset();
    mainWin_.reset();
}
