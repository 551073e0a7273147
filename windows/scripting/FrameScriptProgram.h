// The script bridge's view of the main frame: the console made and fed
// through the frame, the windows' connection objects, the print path of the
// active window and the message boxes.
#pragma once

#include "scripting/ScriptProgram.h"

#include <QPointer>

class ChannelTarget;
class ConnectionContext;

class TMainWin;

class FrameScriptProgram : public ScriptProgram {
public:
    explicit FrameScriptProgram(TMainWin& frame) : frame_(&frame) {}

    bool ShowConsole() override;
    void AddOutputLine(std::string_view line) override;
    ConnectionContext* FindServer(std::string_view host) const override;
    ConnectionContext* ActiveServer() const override;
    ChannelTarget* ActiveChannel() const override;
    void PrintInActiveWindow(std::string_view text) override;
    int ShowDialog(const ScriptDialog& dialog) override;

private:
    QPointer<TMainWin> frame_;
};
