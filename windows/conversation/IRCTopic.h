// The bar above a channel's view: the topic as one formatted line, never
// wrapped.
#pragma once

#include "windows/view/RunSink.h"
#include "windows/view/TextMeasurer.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QMenu;

class TIRCTopic : public QWidget {
    Q_OBJECT

public:
    explicit TIRCTopic(QWidget* parent = nullptr);

    // Bytes with their formatting codes.
    void SetTopic(std::string_view topic);
    const std::string& GetTopic() const { return topic_; }
    // 0x00BBGGRR. The background is also the colour of reversed text
    // without a background of its own.
    void SetBackground(std::uint32_t colour);
    // The text's base colour, 0x00BBGGRR.
    void SetForeground(std::uint32_t colour);
    // Gets the focus when a mouse button is released over the bar.
    void SetInputCtrl(QWidget* input);
    // Shown on a right click; not owned.
    void SetPopupMenu(QMenu* menu);
    // Asked for the menu at the first right click, for a menu made then.
    void SetPopupMenuSource(std::function<QMenu*()> source);

    // Draws the bar; paintEvent passes a painter sink and the font's measurer.
    void Paint(RunSink& sink, const TextMeasurer& measurer) const;

signals:
    void OnClick();
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::string topic_;
    std::uint32_t background_ = 0xFFFFFF;
    std::uint32_t foreground_ = 0x000000;
    QPointer<QWidget> input_;
    QPointer<QMenu> popupMenu_;
    std::function<QMenu*()> popupSource_;
};
