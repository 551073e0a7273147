// A filter's description as rich text in a read-only text edit.
#pragma once

#include "lists/FilterMgr.h"

#include <QTextCursor>

class QTextEdit;

class TextEditDescriptionSink : public FilterDescriptionSink {
public:
    explicit TextEditDescriptionSink(QTextEdit& edit);

    void Clear() override;
    void Write(std::uint32_t colour, std::string_view text) override;
    void LineBreak() override;
    // A disc list from the current line on, up to the line where it ends.
    void Bullets(bool on) override;

private:
    QTextEdit& edit_;
    QTextCursor cursor_;
};

// The description of the filter; empty without one.
void ShowFilterDescription(QTextEdit& edit, const TFilter* filter);
