// The nick list of a channel window: one row per member, drawn by
// TNickListDelegate, several rows selectable. A right click selects the
// row under it (adding to the selection only with Ctrl); the pop-up
// menu's items are enabled while a nick is selected; files dropped on a
// row are offered to that nick.
#pragma once

#include <QListView>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class NickList;
class QMenu;

class TNickListView : public QListView {
    Q_OBJECT

public:
    explicit TNickListView(QWidget* parent = nullptr);

    // Not owned.
    void SetNickList(NickList* nicks);
    NickList* Nicks() const { return nicks_; }
    // Shown on a right click; not owned.
    void SetPopupMenu(QMenu* menu);
    // Asked for the menu at the first right click, for a menu made then.
    void SetPopupMenuSource(std::function<QMenu*()> source);
    // Gets the focus when a mouse button is released over the list.
    void SetInputCtrl(QWidget* input);

    // The selected members' nicks, in list order.
    std::vector<std::string> SelectedNicks() const;
    // The nick of the row that has the focus; empty when none has.
    std::string FocusedNick() const;
    // Each top-level menu item enabled exactly when a nick is selected.
    void EnableMenuItems();

    // As narrow as still shows a short nick beside its status glyph.
    QSize minimumSizeHint() const override;
    static constexpr int kShortNickChars = 6;

signals:
    // A double click with the left button.
    void UsersDblClick();
    // Local files dropped on the row of that nick.
    void FilesDropped(const std::string& nick, const QStringList& files);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::string NickAtRow(int row) const;

    NickList* nicks_ = nullptr;
    QPointer<QMenu> popupMenu_;
    std::function<QMenu*()> popupSource_;
    QPointer<QWidget> input_;
};
