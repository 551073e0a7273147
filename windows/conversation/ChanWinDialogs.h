// The modal dialogs of a channel window that other libraries bring: the
// channel properties and the favourite editor. Until one is registered,
// what would open it does nothing.
#pragma once

#include <functional>

class QWidget;
class TChanWin;
class TFavourite;

struct ChannelDialogs {
    // Runs the properties dialog of the window's channel modally; while it
    // is open the model's PropertiesLists are its lists.
    std::function<void(TChanWin& window)> channelProperties;
    // Lets the user edit a new favourite (or adds one in the open favourites
    // window); true when the caller should add the edited favourite.
    std::function<bool(QWidget* owner, TFavourite& favourite)> editFavourite;
};

ChannelDialogs& RegisteredChannelDialogs();
