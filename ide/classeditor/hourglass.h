#pragma once
// The hourglass of long operations: shown while the object lives, the previous cursor back at
// its end however the block ends. TFinally (core/finally.h) comes with it for the other closing
// steps of such operations.

#include "core/finally.h"

#include <QApplication>
#include <QCursor>

class THourglass {
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;
};
