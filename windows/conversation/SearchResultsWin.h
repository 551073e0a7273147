// The rows a buffer search found, in a message view of their own, stamped
// with the time of the search; the window frees itself when closed.
#pragma once

#include "irc/IrcEvent.h"

#include <QDateTime>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class QMenu;
class TIRCList;

// A found row as the searched view showed it: the nick decorated already.
struct FoundRow {
    std::string nick;
    std::string text;
    TIRCEvent kind = EvNormal;
};

class TSearchResultsWin : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "SearchResultsWin";

    // A top-level window owned by owner.
    TSearchResultsWin(QWidget* owner, const std::vector<FoundRow>& rows, const QDateTime& searchTime);

    TIRCList* View() const { return view_; }
    QMenu* PopupMenu() const { return popupMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TIRCList* view_ = nullptr;
    QMenu* popupMenu_ = nullptr;
};
