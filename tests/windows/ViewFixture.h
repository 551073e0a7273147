// A shown message view that measures with fixed widths (6 a character, 8
// bold, 12 high, so a line is 13) and stamps every row 12:34:56.
#pragma once

#include "settings/ColorSet.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/view/IRCList.h"
#include "windows/view/ServerLineSink.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class RecordingServer : public ServerLineSink {
public:
    void QueueLine(const std::string& line) override { lines.push_back(line); }

    std::vector<std::string> lines;
};

class ViewTest : public testing::Test {
protected:
    static constexpr int kCharWidth = 6;
    static constexpr int kLineHeight = 13;
    static constexpr int kTextWidth = 400;  // left of the scroll bar
    static constexpr int kHeight = 120;

    ViewTest() { view = MakeView(&server); }

    std::unique_ptr<TIRCList> MakeView(ServerLineSink* sink)
    {
        auto made = std::make_unique<TIRCList>(nullptr, sink, &colours);
        made->SetTextMeasurer(std::make_unique<FixedMeasurer>(kCharWidth, 8, 12));
        made->SetClock([] { return QDateTime(QDate(2024, 1, 2), QTime(12, 34, 56)); });
        made->SetAdaptToNick(false);
        made->resize(made->ScrollBar()->sizeHint().width() + kTextWidth, kHeight);
        made->show();
        return made;
    }

    // Timestamp column 52, nick column 58.
    int TextLeft() const { return view->TimestampWidth() + view->NickWidth(); }
    // The middle of the character at a 1-based column of the line at y.
    QPoint AtColumn(int column, int y) const { return {TextLeft() + (column - 1) * kCharWidth + kCharWidth / 2, y}; }
    // y inside the line n lines above the bottom one.
    static int LineY(int fromBottom) { return kHeight - kLineHeight / 2 - fromBottom * kLineHeight; }

    std::string TextAt(int y) const
    {
        const int line = view->GetRowAt(y, true);
        return line >= 0 && line < view->LineEntryCount() ? view->LineEntry(line).row->Text() : std::string();
    }

    RecordingServer server;
    ColorSet colours;
    std::unique_ptr<TIRCList> view;
};
