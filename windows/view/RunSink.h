// Where formatted text is drawn: filled rectangles and runs of text in one
// style. The painter sink draws on a widget; tests record the calls.
#pragma once

#include "windows/view/TextMeasurer.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class CharAdvances;

class QPainter;

class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void FillRect(const QRect& rect, const QColor& colour) = 0;
    // Text whose cell has its top-left corner at (x, top), clipped to clip,
    // drawn without a background.
    virtual void DrawRun(int x, int top, const QRect& clip, const QString& text, TextStyle style, const QColor& colour) = 0;
};

class PainterRunSink : public RunSink {
public:
    PainterRunSink(QPainter& painter, const QFont& font);

    void FillRect(const QRect& rect, const QColor& colour) override;
    void DrawRun(int x, int top, const QRect& clip, const QString& text, TextStyle style, const QColor& colour) override;

private:
    // Latin letters, digits and signs need no shaping: their glyphs go
    // where the measured advances put them. False for any other text.
    bool DrawPlainGlyphs(int x, int baseline, const QString& text, TextStyle style);

    QPainter& painter_;
    std::shared_ptr<CharAdvances> advances_;
};
