// Fakes for the message-view tests: a fixed-width measurer, a sink that
// records what is drawn, and mouse events sent one by one.
#pragma once

#include "windows/view/RunSink.h"
#include "windows/view/TextMeasurer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

// Every character is charWidth wide, boldWidth when bold.
class FixedMeasurer : public TextMeasurer {
public:
    FixedMeasurer(int charWidth, int boldWidth, int height) : charWidth_(charWidth), boldWidth_(boldWidth), height_(height) {}

    int Width(const QString& text, TextStyle style) const override
    {
        // QString::size counts UTF-16 units, so a character outside the basic plane measures as
        // two. Bold is the sole part of the style that changes the width.
        return static_cast<int>(text.size()) * (style.bold ? boldWidth_ : charWidth_);
    }
    int Height() const override { return height_; }

private:
    int charWidth_;
    int boldWidth_;
    int height_;
};

struct RecordedRun {
    int x = 0;
    int top = 0;
    QRect clip;
    QString text;
    TextStyle style;
    QColor colour;
};

struct RecordedFill {
    QRect rect;
    QColor colour;
};

class RecordingSink : public RunSink {
public:
    // Fills and runs go into separate vectors, so the order within each is kept but not the order
    // between a fill and a run.
    void FillRect(const QRect& rect, const QColor& colour) override { fills.push_back({rect, colour}); }
    void DrawRun(int x, int top, const QRect& clip, const QString& text, TextStyle style, const QColor& colour) override
    {
        runs.push_back({x, top, clip, text, style, colour});
    }

    // The texts drawn, in order.
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const RecordedRun& run : runs)
            texts.push_back(run.text);
        return texts;
    }

    std::vector<RecordedRun> runs;
    std::vector<RecordedFill> fills;
};

inline void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt reports the buttons that are down after the event. The pressed button is therefore among
    // them for a press or double-click, but no longer for its release.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held, modifiers);
    // sendEvent delivers before it returns, so the event can live on the stack and a test can
    // check the result on its next line.
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* widget, QPoint pos)
{
    SendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, pos);
}

inline void Release(QWidget* widget, QPoint pos)
{
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, pos);
}

inline void MoveWithButton(QWidget* widget, QPoint pos)
{
    // A move is caused by no button, so the left button appears only among those held. That is
    // what marks it as a drag.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Hover(QWidget* widget, QPoint pos)
{
    // With no button held, QApplication hands a move only to a widget that has mouse tracking on.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What a real double-click delivers: press, release, double-click, release.
inline void DoubleClick(QWidget* widget, QPoint pos)
{
    Press(widget, pos);
    Release(widget, pos);
    SendMouse(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, pos);
    Release(widget, pos);
}

inline std::string Bytes(const QString& text)
{
    // Gives UTF-8 whatever the source encoding was, so expected strings must be written as UTF-8
    // bytes.
    return text.toUtf8().toStdString();
}
