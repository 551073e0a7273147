// Where TServer::AddToTree puts a tree: a view whose items hold their nodes.
// The servers dialog implements it with its tree widget.
#pragma once

#include <memory>

class TServer;

class ServerTreeView {
public:
    // An item of the view; null stands for the view's top level.
    using Item = void*;

    virtual ~ServerTreeView() = default;
    // An item for the node under parent, holding the node from now on.
    virtual Item AddItem(Item parent, std::unique_ptr<TServer> node) = 0;
    virtual void Expand(Item item) = 0;

protected:
    ServerTreeView() = default;
    ServerTreeView(const ServerTreeView&) = default;
    ServerTreeView& operator=(const ServerTreeView&) = default;
};
