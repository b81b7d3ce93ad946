/*
 * Collects the rows of one write in a recorder and hands them to the undo stack as a single
 * change, labelled with the description, screen and month given at construction. Each forwarding
 * method and keep() test the same stack pointer, so with a null stack the recorder is never
 * touched.
 */
#include "recorded_change.h"

#include <algorithm>
#include <utility>

namespace paylune {
namespace {

// An empty list counts as unchanged, so a change that touched entries only is decided by its
// entries alone.
template <typename Image> bool unchanged(const std::vector<Image>& images) {
    return std::all_of(images.begin(), images.end(),
                       [](const Image& image) { return image.before == image.after; });
}

} // namespace

RecordedChange::RecordedChange(undo::UndoStack* stack, std::string description, std::string screen,
                               std::optional<std::int64_t> year, std::optional<std::int64_t> month)
    : _stack(stack), _description(std::move(description)), _screen(std::move(screen)), _year(year),
      _month(month) {}

void RecordedChange::watch_entry(std::int64_t id) {
    if (_stack) _recorder.watch_entry(id);
}

void RecordedChange::watch_entries(const std::vector<std::int64_t>& ids) {
    if (_stack) _recorder.watch_entries(ids);
}

void RecordedChange::watch_payment(std::int64_t id) {
    if (_stack) _recorder.watch_payment(id);
}

void RecordedChange::watch_month(std::int64_t id) {
    if (_stack) _recorder.watch_month(id);
}

void RecordedChange::created_entry(std::int64_t id) {
    if (_stack) _recorder.created_entry(id);
}

void RecordedChange::created_payment(std::int64_t id) {
    if (_stack) _recorder.created_payment(id);
}

void RecordedChange::keep() {
    if (!_stack) return;
    undo::Change change = _recorder.finish(_description, _screen, _year, _month);
    // One differing row of any kind is enough to keep the whole change, its unchanged rows
    // included.
    if (unchanged(change.entries) && unchanged(change.payments) && unchanged(change.months)) return;
    _stack->record(std::move(change));
}

} // namespace paylune
