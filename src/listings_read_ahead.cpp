#include "listings_read_ahead.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "clock.h"
#include "first_frame.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace paylune {
namespace {

// The read runs in a heap of the worker thread's own, which keeps what the read freed resident after it:
// handed back, the window's memory stays what it was before the read.
MarkedListings read_and_give_back(const std::filesystem::path& file, int year, int month, ReadPass pass) {
    struct GiveBack {
        ~GiveBack() {
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
        }
    } give_back;
    return read_marked_listings(file, year, month, pass);
}

} // namespace

void ListingsReadAhead::start_after_first_frame(QWidget& window) {
    QPointer<ListingsReadAhead> reader = new ListingsReadAhead(window);
    after_first_frame(window, [reader] {
        if (reader) reader->_start();
    });
}

void ListingsReadAhead::read_beside_the_build(QWidget& window) {
    ListingsReadAhead* reader = of(window);
    if (!reader) reader = new ListingsReadAhead(window);
    reader->_start(ReadPass::shared_out);
}

ListingsReadAhead* ListingsReadAhead::of(const QWidget& window) {
    return window.findChild<ListingsReadAhead*>(QString(), Qt::FindDirectChildrenOnly);
}

ListingsReadAhead::ListingsReadAhead(QWidget& window) : QObject(&window) {
    setObjectName("listings_read_ahead");
}

ListingsReadAhead::~ListingsReadAhead() {
    wait();
}

// The path and the month are taken here, on the window's thread; the worker touches nothing shared.
void ListingsReadAhead::_start(ReadPass pass) {
    if (_spent || _read.valid()) return;
    const std::filesystem::path file = db_path();
    const LocalTime now = local_now();
    try {
        _read = std::async(std::launch::async, read_and_give_back, file, now.year, now.month, pass);
    } catch (const std::system_error&) {
        // No thread to spare: the history reads when it is first shown, as it would without this.
    }
}

bool ListingsReadAhead::wait() {
    if (!_read.valid()) return false;
    _read.wait();
    return true;
}

std::optional<std::vector<MonthListing>> ListingsReadAhead::take(const ReadMark& now) {
    _spent = true;
    if (!_read.valid()) return std::nullopt;
    try {
        MarkedListings read = _read.get();
        if (now.unchanged_since(read.mark)) return std::move(read.listings);
    } catch (const std::exception&) {
        // The caller reads as it would have without a read ahead, and reports what fails then.
    }
    return std::nullopt;
}

} // namespace paylune
