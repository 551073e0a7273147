// A row of checkable letter buttons, drawn as the style draws auto-raised
// tool buttons, in one widget: a channel window shows one for its modes.
// A click on a letter toggles it and tells it; a letter can be hidden.
// Screen readers see each shown letter as a checkable button of its own
// (ModeStripAccessible).
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QStyleOptionToolButton;

class ModeStrip : public QWidget {
    Q_OBJECT

public:
    explicit ModeStrip(QWidget* parent = nullptr);
    ~ModeStrip() override;

    // Letters are laid out in the order they are added; the hint is the
    // letter's tool tip and status tip.
    void AddLetter(char letter, const QString& hint);

    bool IsChecked(char letter) const;
    // Setting the state does not tell it.
    void SetChecked(char letter, bool checked);
    bool IsShown(char letter) const;
    void SetShown(char letter, bool shown);
    // As a mouse click on the letter: toggles it and tells it.
    void Click(char letter);
    // The buttons' height; they are cut at the strip's bottom. Until set,
    // the strip's height.
    void SetButtonHeight(int height);
    // Where the letter is drawn; empty while it is hidden.
    QRect LetterRect(char letter) const;
    QString Hint(char letter) const;
    // The shown letters, in order.
    std::vector<char> ShownLetters() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click toggled the letter into its new state.
    void Clicked(char letter, bool checked);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Letter {
        char letter;
        QString hint;
        bool checked = false;
        bool shown = true;
        int left = 0;
        int width = 0;
    };

    int ButtonHeight() const { return buttonHeight_ > 0 ? buttonHeight_ : height(); }
    int IndexOf(char letter) const;
    int IndexAt(const QPoint& pos) const;
    void InitOption(QStyleOptionToolButton& option, const Letter& letter) const;
    // Each shown letter's place, as a tool button's size hint gives it.
    void PlaceLetters();
    void SetHovered(int index);
    void TellStateChanged(int index);

    std::vector<Letter> letters_;
    int totalWidth_ = 0;
    int buttonHeight_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
    bool pressedInside_ = false;
};
