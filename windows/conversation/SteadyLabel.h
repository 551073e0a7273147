// A one-line label whose new texts lay nothing out: it sits in a box of
// fixed height without a layout, so a changing count repaints the label
// alone instead of the whole window around it, and at most once a frame.
#pragma once

#include "windows/view/RepaintPacer.h"

#include <QString>
#include <QWidget>

class QLabel;

class SteadyLabel : public QWidget {
public:
    explicit SteadyLabel(QWidget* parent = nullptr);

    QLabel* Label() const { return label_; }
    // Shown at once, or when the frame interval after the last one ends.
    void SetText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitHeight();

    QLabel* label_;
    QString text_;
    RepaintPacer pacer_;
};
