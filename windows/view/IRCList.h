// The scrolling message view of every conversation window: the last 1000
// rows, painted bottom-up with their formatting codes; links, selection,
// copying and saving. A row is stored at once; layout waits for the next
// paint or the next question about it, and paints are paced.
#pragma once

#include "irc/IrcEvent.h"
#include "platform/FlagSet.h"
#include "windows/view/IRCListRow.h"
#include "windows/view/LinePainter.h"
#include "windows/view/RepaintPacer.h"
#include "windows/view/RowStore.h"
#include "windows/view/RunSink.h"
#include "windows/view/TextMeasurer.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ColorSet;
class QMenu;
class QScrollBar;
class ServerLineSink;

using ViewClock = std::function<QDateTime()>;

// One line of the view: a row and the number of its wrapped line.
struct RowPtr {
    IRCListRow* row = nullptr;
    int line = 0;
};

class TIRCList : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 1000;
    // The adaptive nick column takes at most this part of the view's width.
    static constexpr int kNickColumnShare = 4;

    // Option bits.
    static constexpr std::uint32_t kShowNick = 0x01;
    static constexpr std::uint32_t kShowTimestamp = 0x02;
    static constexpr std::uint32_t kSelecting = 0x04;
    static constexpr std::uint32_t kSelectFromTimestamp = 0x08;
    static constexpr std::uint32_t kSelectFromNick = 0x10;
    static constexpr std::uint32_t kDoubleClicked = 0x20;
    static constexpr std::uint32_t kAdaptToNick = 0x40;

    // server and colours are not owned; server may be null.
    TIRCList(QWidget* parent, ServerLineSink* server, ColorSet* colours);
    ~TIRCList() override;

    // nick undecorated, or none for the kind's label.
    void AddRow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind);
    // A row whose nick is decorated already, stamped with the given time.
    void AddDecoratedRow(std::string nick, std::string_view text, TIRCEvent kind, const QDateTime& time);
    void Clear();
    // Row i, oldest first, laid out; null past the end.
    const IRCListRow* GetRow(int i) const;
    int RowCount() const { return static_cast<int>(rows_.size()); }

    void ShowTimestamp(bool on);
    void ShowNick(bool on);
    void SetAdaptToNick(bool on);
    std::uint32_t Options() const { return options_.Value(); }

    // The control that gets the focus back after clicks and scrolling.
    void SetInputCtrl(QWidget* input);
    ColorSet* GetColors() const { return colours_; }
    // Shown on a right click; not owned.
    void SetPopupMenu(QMenu* menu);
    // Asked for the menu at the first right click, for a menu made then.
    void SetPopupMenuSource(std::function<QMenu*()> source);

    // A wheel turn of delta (120 a notch); Ctrl scrolls by pages.
    void WheelScroll(int delta, bool ctrl);

    // Hit tests against the layout. Each question below lays out first
    // what is waiting.
    int GetRowAt(int y, bool forLinks) const;
    int GetColumnAt(int line, int x, bool forLinks) const;
    // The line index: every wrapped line, oldest first.
    int LineEntryCount() const;
    RowPtr LineEntry(int i) const;
    QScrollBar* ScrollBar() const;
    int LineHeight() const;
    int TimestampWidth() const;
    int NickWidth() const;

    void CopyToClipboard();
    // Asks for a file, then appends every row in the log format.
    void SaveBuffer();
    void SaveBuffer(const std::string& fileName);

    // Lays out and draws the view; paintEvent passes a painter sink and
    // the area to repaint, outside which no line is drawn.
    void Paint(RunSink& sink, const QRect& area = QRect());

    // Null measures with the view's font.
    void SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer);
    // An empty clock is the system clock.
    void SetClock(ViewClock clock);
    // Null is the desktop opener.
    void SetLinkOpener(LinkOpener* opener);
    // The timer that paces repaints; null is a QTimer.
    void SetPaceTimer(std::unique_ptr<PaceTimer> timer);

signals:
    void OnClick();
    // A double-click that hit no link.
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct VisibleLine {
        int entry = 0;
        int top = 0;
        int bottom = 0;
    };
    struct SelectionEnd {
        int line = 0;
        int column = 0;
    };
    struct SelectionBounds {
        SelectionEnd first;
        SelectionEnd last;
    };

    // Layout: everything painting does except drawing.
    void Layout();
    // Lays out when something changed since the last layout.
    void LayOutIfChanged() const;
    int BottomRowIndex() const;
    void WrapRows(std::size_t first, int width);
    int NickColumnWidth(int bottomRow) const;
    int RowIndex(const IRCListRow* row) const;
    int DropOldestRow();
    // Marks the layout stale and asks for a paced repaint.
    void Refresh();
    // Repaints the part of the view that windows in front leave uncovered.
    void UpdateShownPart();
    void SetScroll(int minimum, int maximum, int position);
    // Along the right edge, the full height.
    void PlaceScrollBar();
    void SetScrollPosition(int position);
    void FocusInput();
    const TextMeasurer& Measurer() const;
    DrawBase BaseFor(const IRCListRow& row) const;

    // Drawing.
    void Draw(RunSink& sink, const QRect& area) const;
    void DrawLineCells(RunSink& sink, const VisibleLine& visible) const;

    // Links and selection.
    bool IsEntry(int line) const { return line >= 0 && line < LineEntryCount(); }
    const Hotspot* HotspotAt(int line, int column) const;
    void CheckHotspots(int line, int column);
    SelectionBounds GetSelectionBoundaries() const;
    // The highlighted columns of a line; SelectionOf only while selecting.
    static LineSelection SelectionInBounds(int line, const SelectionBounds& bounds);
    LineSelection SelectionOf(int line) const;
    void ShiftSelection(int dropped);

    ServerLineSink* server_;
    ColorSet* colours_;
    QPointer<QWidget> input_;
    QPointer<QMenu> popupMenu_;
    std::function<QMenu*()> popupSource_;
    QScrollBar* scrollBar_;
    RowStore rows_;
    // The lines of every row but the newest pendingRows_, which wait for
    // the next layout.
    std::deque<RowPtr> entries_;
    std::size_t pendingRows_ = 0;
    // Lines dropped with old rows since the last layout, which moves the
    // scroll position by them.
    int droppedLines_ = 0;
    // The view showed its last line when rows came or the user scrolled:
    // the next layout puts the newest line at the bottom.
    bool followBottom_ = false;
    bool changed_ = true;
    RepaintPacer pacer_;
    std::uint64_t nextSerial_ = 0;
    FlagSet options_{kShowNick | kShowTimestamp | kAdaptToNick};

    std::unique_ptr<TextMeasurer> customMeasurer_;
    mutable std::unique_ptr<FontMeasurer> fontMeasurer_;
    // Changes with the measurer; rows keep their nick widths for one.
    std::uint32_t measurerGeneration_ = 1;
    ViewClock clock_;
    qint64 nowSecond_ = -1;
    QDateTime nowTime_;
    int stampSecond_ = -1;
    std::string stamp_;
    LinkOpener* linkOpener_ = nullptr;

    // From the last layout.
    bool laidOut_ = false;
    int bitmapWidth_ = 0;
    int lineHeight_ = 0;
    int timestampWidth_ = 0;
    int nickWidth_ = 0;
    int wrapWidth_ = 0;
    int bottomLine_ = -1;
    std::vector<VisibleLine> visibleLines_;

    SelectionEnd anchor_;
    SelectionEnd current_;
    QPoint mouseDown_;
    int wheelAccumulator_ = 0;
};
