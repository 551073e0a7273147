// The open dialog for files to offer by DCC, run modally over an owner
// that may be freed meanwhile.
#pragma once

#include <QStringList>

#include <optional>

class QWidget;

// The chosen files; none when cancelled or when the owner went.
std::optional<QStringList> ChooseFilesToSend(QWidget* owner);
