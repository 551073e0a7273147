// What a connection knows of one of its conversation windows (a channel or a
// query): the common part, and the way back to the specific kind. Targets
// are QObjects so that the connection holds them by QPointer; their owner
// frees them with deleteLater.
#pragma once

#include <QObject>

class ChannelTarget;
class QueryTarget;

class ConversationTarget : public QObject {
    Q_OBJECT

public:
    virtual ChannelTarget* AsChannel() { return nullptr; }
    virtual QueryTarget* AsQuery() { return nullptr; }

    // Empties the window's message view and repaints it.
    virtual void ClearView() = 0;
};
