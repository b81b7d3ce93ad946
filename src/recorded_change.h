#pragma once
// A change a screen is about to make, watched so that the window's undo stack can take it back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "undo.h"

namespace paylune {

/// Watch the rows inside the write, before writing; keep() once the write is stored. Without a stack (a
/// screen shown on its own) nothing is read or kept.
class RecordedChange {
public:
    RecordedChange(undo::UndoStack* stack, std::string description, std::string screen,
                   std::optional<std::int64_t> year = {}, std::optional<std::int64_t> month = {});

    void watch_entry(std::int64_t id);
    /// Several entries at once, read over one connection.
    void watch_entries(const std::vector<std::int64_t>& ids);
    void watch_payment(std::int64_t id);
    void watch_month(std::int64_t id);
    void created_entry(std::int64_t id);
    void created_payment(std::int64_t id);

    /// Reads the watched rows again and puts the change on the stack; a change that left every row as it
    /// was (a record already gone, say) is not kept, so an undo never does nothing.
    void keep();

private:
    undo::UndoStack* _stack;
    std::string _description;
    std::string _screen;
    std::optional<std::int64_t> _year;
    std::optional<std::int64_t> _month;
    undo::ChangeRecorder _recorder;
};

/// The screen keys a change names, as the window's navigation uses them.
inline constexpr const char* DASHBOARD_SCREEN = "dashboard";
inline constexpr const char* PAYMENTS_SCREEN = "payments";

} // namespace paylune
