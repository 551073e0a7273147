/*
 * Paints the topic as a single formatted line and turns mouse input on the bar into signals. The
 * setters store a value, and those that affect the look schedule a repaint; paintEvent builds a
 * sink and a measurer from the same font and leaves the drawing to Paint.
 */
#include "windows/conversation/IRCTopic.h"

#include "windows/view/DrawState.h"
#include "windows/view/LinePainter.h"
#include "windows/QtColors.h"
#include "windows/view/RowBytes.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

TIRCTopic::TIRCTopic(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the widget before a paint, so Paint has to fill the whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TIRCTopic::SetTopic(std::string_view topic)
{
    topic_ = topic;
    update();
}

void TIRCTopic::SetBackground(std::uint32_t colour)
{
    background_ = colour;
    update();
}

void TIRCTopic::SetForeground(std::uint32_t colour)
{
    foreground_ = colour;
    update();
}

void TIRCTopic::SetInputCtrl(QWidget* input)
{
    input_ = input;
}

void TIRCTopic::SetPopupMenu(QMenu* menu)
{
    popupMenu_ = menu;
}

void TIRCTopic::SetPopupMenuSource(std::function<QMenu*()> source)
{
    popupSource_ = std::move(source);
}

void TIRCTopic::Paint(RunSink& sink, const TextMeasurer& measurer) const
{
    const QRect area = rect();
    sink.FillRect(area, ToQColor(background_));
    const LineCanvas canvas{sink, measurer, area, measurer.Height() + 1, {}, {}};
    // Plain style.
    const DrawBase base{foreground_, false, false, background_};
    DrawState state = ResetState(base);
    DrawLine(canvas, topic_, RowIsUtf8(topic_), state, base, 0, 0, {});
    // Drawn last, so the separating pixel row at the bottom covers any text that reaches it.
    sink.FillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Button));
}

void TIRCTopic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PainterRunSink sink(painter, font());
    Paint(sink, FontMeasurer(font()));
}

void TIRCTopic::mousePressEvent(QMouseEvent* event)
{
    emit OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TIRCTopic::mouseMoveEvent(QMouseEvent* event)
{
    emit OnMouseMove(event->modifiers(), event->position().toPoint());
}

void TIRCTopic::mouseReleaseEvent(QMouseEvent* event)
{
    if (input_)
        input_->setFocus();
    // A slot on OnMouseUp may delete the bar; the guard keeps OnClick from being emitted on a dead
    // object.
    const QPointer<TIRCTopic> self(this);
    emit OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (self && event->button() == Qt::LeftButton)
        emit OnClick();
}

void TIRCTopic::mouseDoubleClickEvent(QMouseEvent*)
{
    emit OnDblClick();
}

void TIRCTopic::contextMenuEvent(QContextMenuEvent* event)
{
    // The pointer turns null when the menu is destroyed, so the source is asked again then, not
    // just the first time.
    if (!popupMenu_ && popupSource_)
        popupMenu_ = popupSource_();
    if (!popupMenu_) {
        event->ignore();
        return;
    }
    popupMenu_->popup(event->globalPos());
    event->accept();
}
