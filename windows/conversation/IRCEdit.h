// The input line under a conversation view: history, nick completion with
// Tab, formatting-code keys, paging the view, and multi-line paste. Lines
// leave it as UTF-8 bytes.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QStringList>
#include <QPointer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractItemModel;
class TIRCList;

class TIRCEdit : public QLineEdit {
    Q_OBJECT

public:
    using LineHandler = std::function<void(const std::string& text)>;

    static constexpr std::size_t kHistoryLimit = 1000;
    // Characters a paste hands on; the line that passes it stays in the
    // input line, and the window is told how many lines were left out.
    static constexpr std::size_t kPasteLimit = 1'000'000;

    explicit TIRCEdit(QWidget* parent = nullptr);

    // A line that starts with "/" (Ctrl not held), without the "/".
    LineHandler OnCommand;
    // Any other line, and every line of a multi-line paste.
    LineHandler OnMessage;
    // Local files dropped on the line; without a handler such a drop is
    // refused. Files are never pasted as text.
    std::function<void(const QStringList& files)> OnFilesDropped;

    // DisplayRole of column 0 is the bare nick; not owned.
    void SetNickList(const QAbstractItemModel* nicks);
    void SetWheelTarget(TIRCList* view);
    void SetChannelName(std::string_view channel);

    // Empties the text and stops browsing and completing.
    void Clear();
    void Submit(bool ctrl);
    void AddToHistory(const std::string& text);
    void HistoryPrev();
    void HistoryNext();
    void TabCompletion();
    // Replaces the characters after position p up to c (0-based p, c).
    void Complete(const QString& replacement, int p, int c);
    // With Ctrl, the code replaces the selection; true when inserted.
    bool InsertCtrlKey(char code, bool ctrl);
    // 1 towards older lines, -1 towards newer.
    void PageScroll(int direction);
    void PasteFromClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
    void DeleteBeforeCursor();
    void DeleteAfterCursor();

    const std::vector<std::string>& History() const { return history_; }
    int HistoryIndex() const { return historyIndex_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ResetCompletion();
    void PasteText(const QString& text);
    // In the window's view (the wheel target).
    void TellLeftOut(std::size_t lines);
    void InsertCode(char code);
    bool MatchesStem(int row) const;

    std::vector<std::string> history_;
    int historyIndex_ = -1;
    int completionIndex_ = 0;
    QPointer<const QAbstractItemModel> nicks_;
    QString stem_;
    QPointer<TIRCList> wheelTarget_;
    QString channel_;
};
