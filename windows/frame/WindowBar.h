// The bar of window buttons along the bottom of the main frame: the buttons
// in bar order, side by side at one width, exactly one of them pressed.
// Buttons that do not fit in a row wrap to the next; the bar grows to its
// rows, up to kMaxRows, or up to kMaxRowsApart where fewer rows would leave
// two captions that read alike. Changes are laid out together on the next pass of
// the event loop, or, while they keep coming, kLayoutInterval after the last
// layout: a burst of new windows moves each button a few times, not once per
// pass.
#pragma once

#include "windows/MySpeedButton.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <vector>

class TWindowBar : public QWidget {
    Q_OBJECT

public:
    explicit TWindowBar(QWidget* parent = nullptr);
    // Buttons still on the bar go with it, without telling it.
    ~TWindowBar() override;

    // A button made with this bar as its parent goes in at position (last
    // when past the end); the bar shows itself.
    void Insert(MySpeedButton* button, std::size_t position);
    // Takes the button off the bar and frees it; a button not on the bar
    // is ignored. The bar hides itself once empty.
    void Remove(MySpeedButton* button);
    // The buttons in bar order; buttons whose window has gone are not.
    const std::vector<MySpeedButton*>& Buttons() const;
    // The same buttons in a new order; anything else is ignored.
    void SetOrder(const std::vector<MySpeedButton*>& buttons);
    bool Contains(const MySpeedButton* button) const;

    // Rows the bar grows to at most; buttons past them are left out of view.
    static constexpr int kMaxRows = 8;
    // The same for buttons that would be too narrow to tell their captions apart.
    static constexpr int kMaxRowsApart = 12;
    static constexpr int kLayoutInterval = 50;  // milliseconds

    // What the last layout gave each button.
    int ButtonWidth() const { return buttonWidth_; }
    // Buttons in a row at the last layout.
    int ButtonsPerRow() const { return perRow_; }
    // Lays out now what is waiting for the next pass.
    void LayOutPending();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RequestLayout();
    void Forget(QObject* button);
    void PlaceButtons();
    // Tells each button what of its caption tells it apart; the width that
    // shows it on every button.
    int SetEndsThatTellApart();
    // Buttons from this position on need placing again.
    void MovedFrom(std::size_t position);

    // Each leaves the list as it is destroyed.
    std::vector<MySpeedButton*> buttons_;
    QButtonGroup group_;
    int buttonWidth_ = MySpeedButton::kDefaultWidth;
    int perRow_ = 1;
    bool layoutPending_ = false;
    QElapsedTimer sinceLayout_;
    QTimer deferredLayout_;
    static constexpr std::size_t kNoneMoved = static_cast<std::size_t>(-1);
    std::size_t firstMoved_ = 0;
    int nextId_ = 0;
};
