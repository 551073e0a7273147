// "Raw server messages": the last 500 lines received from every server,
// as they arrived. Closing it only hides it.
#pragma once

#include <QWidget>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

class QPlainTextEdit;

class TRawWin : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kMaxLines = 500;
    static constexpr std::string_view kFormName = "RawWin";

    explicit TRawWin(QWidget* parent = nullptr);

    // One received line, without its line end.
    void AddLine(std::string_view line);
    // "Clear".
    void Button1Click();
    // "Save...": asks for a file, then writes the lines.
    void Button2Click();
    // Every kept line as it was received, each ended by CR LF; false when
    // the file cannot be written.
    bool SaveLines(const std::filesystem::path& file) const;

    const std::deque<std::string>& Lines() const { return lines_; }
    QPlainTextEdit* Display() const { return display_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPlainTextEdit* display_;
    std::deque<std::string> lines_;
};
