// Drags that carry local files: a file drop is never text.
#pragma once

#include <QStringList>

class QMimeData;

// The local files of a drag or drop, as paths; empty when it carries none.
QStringList DroppedFiles(const QMimeData& data);
