/*
 * Wraps a label in a fixed-height box and passes its texts through a pacer. SetText stores the
 * text and requests a repaint; the pacer's callback reads text_ when it runs, so of several texts
 * set in between only the newest is shown.
 */
#include "windows/conversation/SteadyLabel.h"

#include <QEvent>
#include <QLabel>

SteadyLabel::SteadyLabel(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), pacer_([this] { label_->setText(text_); })
{
    // Its own background, so its repaints stop at the label.
    label_->setAutoFillBackground(true);
    FitHeight();
}

void SteadyLabel::SetText(const QString& text)
{
    text_ = text;
    pacer_.Request();
}

void SteadyLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // There is no layout, so the label must be made to fill the box by hand.
    label_->setGeometry(rect());
}

void SteadyLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitHeight();
}

void SteadyLabel::FitHeight()
{
    const QMargins margins = label_->contentsMargins();
    setFixedHeight(label_->fontMetrics().height() + margins.top() + margins.bottom() + 2 * label_->margin());
}
