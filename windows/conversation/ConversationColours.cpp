/*
 * Gives the topic bar and the nick list their colours from the user's set; the topic takes them in
 * any case, the list only when they differ from the defaults.
 */
#include "windows/conversation/ConversationColours.h"

#include "irc/IrcEvent.h"
#include "settings/ColorSet.h"
#include "windows/QtColors.h"
#include "windows/conversation/IRCTopic.h"

#include <QAbstractItemView>
#include <QPalette>

namespace {

// Both colours must equal those of a fresh ColorSet. Changing just one makes the list take both
// from the set, so text and background stay a pair.
bool KeepsDefaultListColours(const ColorSet& colours)
{
    const ColorSet defaults;
    return colours.GetColor(ClrTextBackground) == defaults.GetColor(ClrTextBackground)
        && colours.GetColor(ClrNick) == defaults.GetColor(ClrNick);
}

}  // namespace

void ApplyConversationColours(const ColorSet& colours, TIRCTopic& topic, QAbstractItemView& nickList)
{
    topic.SetBackground(colours.GetColor(ClrTextBackground));
    topic.SetForeground(colours.GetColor(EvNormal));
    // A palette without roles of its own follows the window's again.
    QPalette palette;
    if (!KeepsDefaultListColours(colours)) {
        palette.setColor(QPalette::Base, ToQColor(colours.GetColor(ClrTextBackground)));
        palette.setColor(QPalette::Text, ToQColor(colours.GetColor(ClrNick)));
    }
    nickList.setPalette(palette);
}
