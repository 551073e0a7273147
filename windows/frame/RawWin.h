// "Raw server messages": the last 500 lines received from every server,
// as they arrived. Closing it only hides it. The lines are kept as bytes;
// the display is built from them when the window is shown and then follows
// them with paced appends.
#pragma once

#include "windows/view/RepaintPacer.h"

#include <QWidget>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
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
    // The display, brought up to date with the kept lines.
    QPlainTextEdit* Display() const;
    // The timer that paces appends while shown; null is a QTimer.
    void SetPaceTimer(std::unique_ptr<PaceTimer> timer);

    // A line as the display shows it: one block, every character that
    // would end a line or start a block replaced by a visible sign.
    static QString ShownText(std::string_view line);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SyncDisplay() const;

    QPlainTextEdit* display_;
    std::deque<std::string> lines_;
    // The newest kept lines that the display lacks.
    mutable std::size_t unshown_ = 0;
    RepaintPacer pacer_;
};
