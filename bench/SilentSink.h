// A connection's outside world that shows nothing: the benchmarks measure
// the connection alone.
#pragma once

#include "session/SessionSink.h"

// Gives each session callback an empty body, so a connection can run with no window or sound
// behind it. Nothing is kept, so a benchmark cannot read back what was reported. A pure virtual
// added to the base needs an empty override here, or SilentConnection, which holds a sink by
// value, stops compiling.
class SilentSink : public SessionSink {
public:
    void AddMessage(std::optional<std::string_view>, std::string_view, TIRCEvent, bool) override {}
    void PrintToCurrent(std::string_view, std::string_view, TIRCEvent) override {}
    void AddViewRow(std::string_view, TIRCEvent) override {}
    void SetInputText(std::string_view) override {}
    void SetCaptions(std::string_view, std::string_view) override {}
    void RawLine(std::string_view) override {}
    void MarkChannelsParted() override {}
    void CloseChannelWindows() override {}
    void ClearChannelList() override {}
    void UpdateStatusPanels() override {}
    void ShowFavourites(std::string_view) override {}
    void PlaySound(SoundEvent) override {}
};
