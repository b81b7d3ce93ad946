#pragma once

#include <stdexcept>

namespace paylune {

/// A failure of the store; what() carries SQLite's own message.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace paylune
