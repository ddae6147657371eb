#pragma once

#include <QModelIndex>

class DeviceOwner;

// The part of a device object that belongs to one page's table.
struct PageRowState
{
    // The page that queued work on the device; written by the page before it queues a task
    // and never reset. Borrowed.
    DeviceOwner* page = nullptr;
    // Qt::CheckState of the row in that page's model.
    int checkState = 0;
    // Index of the row's last column in that page's model, kept for row refreshes.
    QModelIndex lastIndex;
};
