#pragma once

#include <QWidget>

#include <utility>

// Opens a till dialog modally with its request and gives back its answer (empty when it was cancelled).
// The dialog takes the request in its constructor, its parent last, and holds the answer in answer().
template <typename Dialog, typename... Request> auto askModal(QWidget* parent, Request&&... request)
{
    Dialog d(std::forward<Request>(request)..., parent);
    d.exec();
    return d.answer();
}
