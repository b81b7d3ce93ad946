#pragma once
// The history's listings read on a worker thread just after the window's first frame, so that the
// history's first show need not read them itself; or, when there is none, beside the history's build.

#include <QObject>

#include <future>
#include <optional>
#include <vector>

#include "database.h"

class QWidget;

namespace paylune {

class ListingsReadAhead : public QObject {
    Q_OBJECT
public:
    /// Reads the listings on a worker thread just after the window's first frame, unless the history has
    /// read them by then. The reader belongs to the window: closing the window waits for a read under way.
    static void start_after_first_frame(QWidget& window);
    /// For a history being built: unless the window's read ahead has begun, reads the listings on a worker
    /// thread from now, shared out between threads, and the history takes them once built, as it takes a
    /// read ahead. (A window not yet painted has not begun its read ahead; one that has taken it has none.)
    static void read_beside_the_build(QWidget& window);
    /// The window's reader; null when it has none (any more).
    static ListingsReadAhead* of(const QWidget& window);

    explicit ListingsReadAhead(QWidget& window);
    ~ListingsReadAhead() override;

    /// Waits for a read under way to end; true when a read ahead has ended and is there to take.
    bool wait();
    /// What the read ahead found, when a read now, leaving `now`, would find the same (the rule a screen
    /// shown again follows); nothing when the read failed, has not begun or the file or the month changed
    /// since. A read under way is waited for. Either way the reader is spent: nothing is read ahead after.
    std::optional<std::vector<MonthListing>> take(const ReadMark& now);

private:
    void _start(ReadPass pass = ReadPass::one);

    bool _spent = false;
    std::future<MarkedListings> _read;
};

} // namespace paylune
