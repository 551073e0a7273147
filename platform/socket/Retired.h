// Objects taken out of use inside one of their own callbacks, freed on the
// next pass of the event loop (or with the holder).
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

template <typename T>
class Retired {
public:
    void Add(std::unique_ptr<T> object)
    {
        if (!object)
            return;
        items_.push_back(std::move(object));
        if (items_.size() == 1)
            QTimer::singleShot(0, &context_, [this] { items_.clear(); });
    }

private:
    QObject context_;  // outlives items_: a pending free dies with it
    std::vector<std::unique_ptr<T>> items_;
};
