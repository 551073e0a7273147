// The servers dialog's place: a top-level window that closing hides and
// that is told the active connection's host. Its own part fills it.
#pragma once

#include <QWidget>

#include <string>
#include <string_view>

class TServersWin : public QWidget {
    Q_OBJECT

public:
    explicit TServersWin(QWidget* parent = nullptr);

    // The session host of the active server window; empty without one.
    void SetActiveServer(std::string_view host) { activeHost_ = host; }
    const std::string& ActiveServer() const { return activeHost_; }

private:
    std::string activeHost_;
};
