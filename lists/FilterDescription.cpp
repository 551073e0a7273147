// The readable description of a filter on the options page.
#include "lists/FilterMgr.h"

#include <string>

namespace {

// The window pattern is appended only for the two kinds that use one; an unknown ApplyOn gives an
// empty text.
std::string AppliesTo(const TFilter& filter)
{
    switch (filter.ApplyOn) {
    case ApplyOnAllWindows:
        return "All windows";
    case ApplyOnQueryWindows:
        return "All query windows";
    case ApplyOnChanWindows:
        return "All channel windows";
    case ApplyOnAllMatching:
        return "All windows matching " + filter.WinMatching;
    case ApplyOnAllExcluding:
        return "All windows excluding " + filter.WinExcluding;
    default:
        return {};
    }
}

}  // namespace

// Writes the condition first and then one bulleted line for each action that is set. Fixed wording
// is black, while the filter's own values and the actions are blue. Clearing the sink first lets
// the same sink be used again for another filter.
void TFilter::Describe(FilterDescriptionSink& sink) const
{
    sink.Clear();
    sink.Write(kDescribeBlack, "When incoming text contains: ");
    sink.Write(kDescribeBlue, Filter);
    sink.LineBreak();
    sink.Write(kDescribeBlack, "in: ");
    sink.Write(kDescribeBlue, AppliesTo(*this));
    sink.LineBreak();
    sink.LineBreak();
    sink.Write(kDescribeBlack, "Execute these actions:");
    sink.LineBreak();

    sink.Bullets(true);
    // The text is only viewed, so a temporary string passed in lives just until the call ends.
    const auto line = [&sink](std::string_view text) {
        sink.Write(kDescribeBlue, text);
        sink.LineBreak();
    };
    if (Actions.IsSet(FilterHighlight))
        line("Highlight the line");
    if (Actions.IsSet(FilterHide))
        line("Hide the line");
    if (Actions.IsSet(FilterChangeColor))
        line("Change the line colour");
    if (Actions.IsSet(FilterPrintActive))
        line("Print the line on the active window");
    // The beep flag counts only together with FilterPlaySound, and then it takes precedence over
    // the Sound name. Both branches are std::string so that the conditional has one type.
    if (Actions.IsSet(FilterPlaySound))
        line(Actions.IsSet(FilterSoundBeep) ? std::string("Emit a beep") : "Play " + Sound);
    if (Actions.IsSet(FilterFlashStatusBar))
        line("Flash the status bar button");
    if (Actions.IsSet(FilterStop))
        line("Stop processing filters");
    // Reached even when no action is set, so the bullet mode is switched off again in each case.
    sink.Bullets(false);
}
