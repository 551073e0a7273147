// The link gate's desktop side: a confirmation showing the whole link, and
// the desktop's opener. An opening that fails is told to the innermost
// LinkFailureReport as "Cannot open <link>: <reason>".
#pragma once

#include "settings/LinkGate.h"

#include <functional>

class LinkDesktopQt : public LinkDesktop {
public:
    // Opens the link; false when it could not.
    using Opener = std::function<bool(const QUrl&)>;
    // The default opener is the desktop's (QDesktopServices).
    explicit LinkDesktopQt(Opener opener = {});

    bool ConfirmOpen(const QString& link) override;
    void OpenWithDesktop(const QUrl& url) override;
    void OpenFailed(const QString& link, const QString& reason) override;

private:
    Opener opener_;
};

// While one lives, failed openings are told to it; reports nest.
class LinkFailureReport {
public:
    using Report = std::function<void(const QString& line)>;
    explicit LinkFailureReport(Report report);
    ~LinkFailureReport();
    LinkFailureReport(const LinkFailureReport&) = delete;
    LinkFailureReport& operator=(const LinkFailureReport&) = delete;

    // To the innermost report; without one, to the program's warnings.
    static void Tell(const QString& line);

private:
    Report report_;
    LinkFailureReport* outer_;
};
