// The bar of window buttons along the bottom of the main frame: the buttons
// in bar order, side by side at one width, exactly one of them pressed.
#pragma once

#include "windows/MySpeedButton.h"

#include <QButtonGroup>
#include <QPointer>
#include <QWidget>

#include <vector>

class TWindowBar : public QWidget {
    Q_OBJECT

public:
    explicit TWindowBar(QWidget* parent = nullptr);

    // A button made with this bar as its parent goes last.
    void Append(MySpeedButton* button);
    // A button not on the bar is ignored.
    void Remove(MySpeedButton* button);
    // The buttons in bar order; buttons whose window destroyed them are gone.
    std::vector<MySpeedButton*> Buttons() const;
    // The same buttons in a new order.
    void SetOrder(const std::vector<MySpeedButton*>& buttons);
    bool Contains(const MySpeedButton* button) const;

    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int width);

signals:
    void Resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceButtons();

    std::vector<QPointer<MySpeedButton>> buttons_;
    QButtonGroup group_;
    int buttonWidth_ = MySpeedButton::kDefaultWidth;
};
