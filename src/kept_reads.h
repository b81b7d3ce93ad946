#pragma once
// What the last few reads of a kind found, each with the stamp of the file it was read from: a read asked
// for again while the file's stamp is the same is answered from here, and any write reads it again. Shared
// between the window's thread and the workers that read ahead.

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "database.h"

namespace paylune {

template <typename Asked, typename Found, std::size_t KEPT> class KeptReads {
public:
    std::optional<Found> find(const StoreStamp& stamp, const Asked& asked) {
        const std::lock_guard<std::mutex> hold(_lock);
        for (const Read& read : _reads)
            if (read.stamp == stamp && read.asked == asked) return read.found;
        return std::nullopt;
    }

    /// Keeps what a read of the file at `stamp` found, forgetting every read of another state of the file.
    void keep(const StoreStamp& stamp, const Asked& asked, const Found& found) {
        const std::lock_guard<std::mutex> hold(_lock);
        std::erase_if(_reads, [&](const Read& read) { return read.stamp != stamp || read.asked == asked; });
        if (_reads.size() == KEPT) _reads.erase(_reads.begin());
        _reads.push_back({stamp, asked, found});
    }

private:
    struct Read {
        StoreStamp stamp;
        Asked asked;
        Found found;
    };
    std::mutex _lock;
    std::vector<Read> _reads; ///< oldest first
};

} // namespace paylune
