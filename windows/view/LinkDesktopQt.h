// The link gate's desktop side: a confirmation showing the whole link, and
// the desktop's opener.
#pragma once

#include "settings/LinkGate.h"

class LinkDesktopQt : public LinkDesktop {
public:
    bool ConfirmOpen(const QString& link) override;
    void OpenWithDesktop(const QUrl& url) override;
};
