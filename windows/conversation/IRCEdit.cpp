/*
 * The input line of a conversation: it turns keys into submitted lines, history steps, formatting
 * codes and scrolling of the text view. Submit hands a line to OnCommand or OnMessage.
 * historyIndex_ is -1 while the user is not browsing and otherwise points into history_, oldest
 * first; ordinary typing sets it back and also drops the state of nick completion.
 */
#include "windows/conversation/IRCEdit.h"

#include "irc/FormattingCodes.h"
#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "windows/conversation/TypingHandOver.h"
#include "windows/view/IRCList.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// The code a Ctrl key inserts, or 0. Only keys that no menu claims: the
// frame's Ctrl+O, Ctrl+I and Ctrl+R open their windows from here too.
char CodeOfKey(int key)
{
    switch (key) {
    case Qt::Key_B: return kCodeBold;
    case Qt::Key_G: return kCodeBell;
    case Qt::Key_K: return kCodeColour;
    case Qt::Key_U: return kCodeUnderline;
    default: return 0;
    }
}

// Shift+Tab arrives as Backtab and counts too. With Ctrl or Alt held the key is left to the usual
// handling.
bool IsTab(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

TIRCEdit::TIRCEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
}

void TIRCEdit::SetNickList(const QAbstractItemModel* nicks)
{
    nicks_ = nicks;
}

void TIRCEdit::SetWheelTarget(TIRCList* view)
{
    wheelTarget_ = view;
}

void TIRCEdit::SetChannelName(std::string_view channel)
{
    channel_ = DecodeForDisplay(channel);
}

void TIRCEdit::ResetCompletion()
{
    completionIndex_ = 0;
    stem_.clear();
}

// Empties the line and leaves history browsing; the stored history itself stays.
void TIRCEdit::Clear()
{
    setText(QString());
    historyIndex_ = -1;
    ResetCompletion();
}

// A line starting with a slash is a command and loses the slash: "/join #qt" runs as "join #qt".
// With Ctrl held it is sent as a message, slash included. An empty line calls no handler but still
// ends browsing and completion.
void TIRCEdit::Submit(bool ctrl)
{
    const QString line = text();
    if (!line.isEmpty()) {
        const std::string bytes = line.toUtf8().toStdString();
        AddToHistory(bytes);
        const QPointer<TIRCEdit> self(this);
        // Empty before the line runs: a window it brings to the front at
        // once finds nothing typed since.
        setText(QString());
        // Copies: the handler may delete this line.
        if (bytes.front() == '/' && !ctrl) {
            TypingHandOver::CommandEntered(*this, std::string_view(bytes).substr(1));
            if (LineHandler handler = OnCommand)
                handler(bytes.substr(1));
        } else if (LineHandler handler = OnMessage) {
            handler(bytes);
        }
        // The handler may have deleted this line, and the members below must not be written then.
        if (!self)
            return;
    }
    historyIndex_ = -1;
    ResetCompletion();
}

// Only the newest entry is compared, ignoring case, so "/JOIN" right after "/join" is not stored
// while an older duplicate is. At the limit the oldest entry makes room.
void TIRCEdit::AddToHistory(const std::string& text)
{
    if (!history_.empty() && EqualsNoCase(history_.back(), text))
        return;
    if (history_.size() == kHistoryLimit)
        history_.erase(history_.begin());
    history_.push_back(text);
}

void TIRCEdit::HistoryPrev()
{
    // Starts one past the newest entry: with 3 entries the index becomes 3 and the step below
    // shows entry 2. At entry 0 the text stays as it is.
    if (historyIndex_ == -1)
        historyIndex_ = static_cast<int>(history_.size());
    if (historyIndex_ > 0) {
        --historyIndex_;
        setText(QString::fromStdString(history_[static_cast<std::size_t>(historyIndex_)]));
        end(false);
    }
    ResetCompletion();
}

void TIRCEdit::HistoryNext()
{
    // Stops at the newest entry and does nothing while not browsing; the line typed before
    // browsing is not brought back.
    if (historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(history_.size())) {
        ++historyIndex_;
        setText(QString::fromStdString(history_[static_cast<std::size_t>(historyIndex_)]));
        end(false);
    }
    ResetCompletion();
}

void TIRCEdit::InsertCode(char code)
{
    insert(QString(QChar(static_cast<char16_t>(code))));
}

// Returns whether the key was used up. Without Ctrl it is plain typing: the caller passes it on,
// but browsing and completion end all the same.
bool TIRCEdit::InsertCtrlKey(char code, bool ctrl)
{
    if (ctrl)
        InsertCode(code);
    historyIndex_ = -1;
    ResetCompletion();
    return ctrl;
}

// One page key counts as a wheel step of 120, the delta Qt reports for one notch, with the flag
// set that wheelEvent sets for Ctrl.
void TIRCEdit::PageScroll(int direction)
{
    if (wheelTarget_)
        wheelTarget_->WheelScroll(direction * 120, true);
}

void TIRCEdit::DeleteBeforeCursor()
{
    // setText puts the cursor at the end, so it has to be moved back to the start: "hello world"
    // with the cursor at 6 becomes "world" with the cursor at 0.
    setText(text().mid(cursorPosition()));
    setCursorPosition(0);
}

void TIRCEdit::DeleteAfterCursor()
{
    setText(text().left(cursorPosition()));
    end(false);
}

bool TIRCEdit::event(QEvent* event)
{
    // Tab stays here instead of moving the focus.
    if (event->type() == QEvent::KeyPress && IsTab(static_cast<QKeyEvent*>(event))) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void TIRCEdit::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (ctrl) {
            DeleteBeforeCursor();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The key is swallowed even without a nick list, so Tab never reaches the text.
        if (nicks_)
            TabCompletion();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Submit(ctrl);
        return;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Moving the cursor or pressing a modifier ends a completion but keeps the place in the
        // history.
        ResetCompletion();
        break;
    case Qt::Key_Escape:
        Clear();
        return;
    case Qt::Key_PageUp:
        PageScroll(1);
        return;
    case Qt::Key_PageDown:
        PageScroll(-1);
        return;
    case Qt::Key_Up:
        HistoryPrev();
        return;
    case Qt::Key_Down:
        HistoryNext();
        return;
    case Qt::Key_Delete:
        if (ctrl) {
            DeleteAfterCursor();
            return;
        }
        break;
    case Qt::Key_G:
        if (InsertCtrlKey(kCodeBell, ctrl))
            return;
        break;
    default:
        historyIndex_ = -1;
        ResetCompletion();
        // Tested before pasting and before Qt's own handling, so these Ctrl keys insert a code
        // instead of running a line edit shortcut.
        if (ctrl && CodeOfKey(event->key()) != 0) {
            InsertCode(CodeOfKey(event->key()));
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            PasteFromClipboard();
            return;
        }
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void TIRCEdit::wheelEvent(QWheelEvent* event)
{
    // Without a view to scroll the line edit treats the wheel as usual; with one the event is
    // accepted here, so it does not go on to the parent.
    if (!wheelTarget_) {
        QLineEdit::wheelEvent(event);
        return;
    }
    wheelTarget_->WheelScroll(event->angleDelta().y(), event->modifiers().testFlag(Qt::ControlModifier));
    event->accept();
}
