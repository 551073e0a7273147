// The one gate every link passes before anything opens it. Links must parse
// as strict, absolute URLs; http, https, ftp and mailto pass at once, any
// other scheme only when the user confirms the whole link.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>

// What the windows provide: a confirmation and the desktop's opener. Until
// one is installed, other schemes are refused and nothing opens through the
// desktop.
class LinkDesktop {
public:
    virtual ~LinkDesktop() = default;
    // Shows the whole link and asks whether to open it.
    virtual bool ConfirmOpen(const QString& link) = 0;
    // Opens the link with the desktop's handler for its scheme.
    virtual void OpenWithDesktop(const QUrl& url) = 0;
    // The configured browser could not be started for the link.
    virtual void OpenFailed(const QString& link, const QString& reason)
    {
        (void)link;
        (void)reason;
    }
};

// Null uninstalls. The caller keeps the object alive while installed.
void InstallLinkDesktop(LinkDesktop* desktop);
LinkDesktop* InstalledLinkDesktop();

// Schemes that open without asking.
bool IsImmediateLinkScheme(const QString& scheme);

// The link as a URL when it may be opened; nullopt when it is malformed,
// has no scheme, or was not confirmed.
std::optional<QUrl> PassLinkGate(std::string_view link);

// Opens a link through the desktop's opener, after the gate.
void OpenLinkWithDesktop(std::string_view link);
