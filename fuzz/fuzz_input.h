#pragma once
// Turns fuzz bytes into values: amounts (ordinary, edge and raw doubles), texts of any bytes, and whole
// months of entries as the report writers receive them.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "database.h"

namespace paylune::fuzz {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

    std::uint8_t byte() { return _at < _size ? _data[_at++] : 0; }

    std::uint64_t raw(std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = (value << 8) | byte();
        return value;
    }

    double raw_double() {
        std::uint64_t bits = raw(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    /// Mostly pence amounts, sometimes an edge value or any bit pattern (infinities and NaN included).
    double amount() {
        static const double EDGES[] = {0.0,
                                       -0.0,
                                       1e308,
                                       -1e308,
                                       1e-9,
                                       0.005,
                                       2.675,
                                       1e15 + 0.5,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN()};
        switch (byte() % 8) {
        case 0:
            return raw_double();
        case 1:
            return EDGES[byte() % (sizeof EDGES / sizeof EDGES[0])];
        default:
            return static_cast<std::int32_t>(raw(4)) / 100.0;
        }
    }

    /// Any bytes, up to a few thousand.
    std::string text() {
        std::size_t length = byte();
        if (length == 255) length += std::size_t{byte()} * 16;
        length = std::min(length, _size - _at);
        std::string out(reinterpret_cast<const char*>(_data + _at), length);
        _at += length;
        return out;
    }

    std::optional<std::string> optional_text() {
        if (byte() % 2 == 0) return std::nullopt;
        return text();
    }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

struct GeneratedMonth {
    MonthRecord month;
    std::vector<MonthEntry> entries;
    MonthSummary summary;
};

inline std::optional<std::string> category_of(Bytes& in) {
    static const char* const KEYS[] = {"direct_debit", "credit_card", "loan", "variable", "other", "Other"};
    std::uint8_t pick = in.byte() % 9;
    if (pick < 6) return KEYS[pick];
    if (pick == 6) return std::nullopt;
    if (pick == 7) return std::string();
    return in.text();
}

inline std::optional<std::int64_t> day_of(Bytes& in) {
    switch (in.byte() % 4) {
    case 0:
        return std::nullopt;
    case 1:
        return static_cast<std::int64_t>(in.raw(8));
    default:
        return in.byte() % 33;
    }
}

inline MonthEntry entry_of(Bytes& in) {
    MonthEntry entry;
    entry.id = static_cast<std::int64_t>(in.raw(2));
    entry.name = in.text();
    entry.amount = in.amount();
    if (in.byte() % 2) entry.amount_paid = in.amount();
    entry.category = category_of(in);
    entry.day_of_month = day_of(in);
    std::uint8_t paid = in.byte() % 4;
    if (paid < 3) entry.is_paid = paid; // 2 stands for any other non-zero value in the file
    entry.date_paid = in.optional_text();
    entry.notes = in.optional_text();
    return entry;
}

/// A month as the writers get it from the history screen; month numbers 0 and 13 stand for a damaged row.
inline GeneratedMonth generated_month(Bytes& in) {
    GeneratedMonth out;
    out.month.id = 1;
    out.month.year = in.byte() % 4 == 0 ? static_cast<std::int16_t>(in.raw(2)) : 2000 + in.byte() % 100;
    out.month.month = in.byte() % 14;
    out.month.income = in.amount();
    out.month.savings_from_previous = in.amount();
    std::size_t count = in.byte() % 33;
    for (std::size_t i = 0; i < count; ++i)
        out.entries.push_back(entry_of(in));
    MonthSummary& s = out.summary;
    for (double* field : {&s.income, &s.savings_in, &s.total_out, &s.total_paid, &s.total_unpaid,
                          &s.remaining, &s.total_savings})
        *field = in.amount();
    return out;
}

/// The same month with every name and date replaced by plain text: what the page's structure must match.
inline std::vector<MonthEntry> plain_entries(std::vector<MonthEntry> entries) {
    for (MonthEntry& entry : entries) {
        entry.name = "x";
        if (entry.date_paid && !entry.date_paid->empty()) entry.date_paid = "x";
        if (entry.notes) entry.notes = "x";
    }
    return entries;
}

/// Whether every text the month carries is well-formed UTF-8 and free of line breaks.
template <typename Check> bool all_texts(const GeneratedMonth& month, Check check) {
    for (const MonthEntry& entry : month.entries) {
        if (!check(entry.name)) return false;
        if (entry.category && !check(*entry.category)) return false;
        if (entry.date_paid && !check(*entry.date_paid)) return false;
    }
    return true;
}

} // namespace paylune::fuzz
