// The column layout of a list window's header, kept in the store as the
// binary value "Columns" of a key under the program's root, such as
// "Forms\NotifyWin\List" or "DCCMgr\List".
#pragma once

#include <string_view>

class QHeaderView;

// Nothing when none is stored or it does not fit the header.
void RestoreColumnLayout(QHeaderView& header, std::string_view key);
// Writes only when the layout differs from the stored one.
void SaveColumnLayout(const QHeaderView& header, std::string_view key);
