/*
 * Filters a drag's URLs down to local paths in their order, skipping web links.
 */
#include "windows/conversation/FileDrop.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedFiles(const QMimeData& data)
{
    QStringList files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    return files;
}
