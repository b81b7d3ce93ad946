/*
 * Works out which unpaid entries of a month the money going out on a statement has paid.
 * match_statement sets aside lines of other months, has score_pair rate each unpaid entry against
 * each remaining line, and gives the surviving candidates to best_pairs, which picks the set with
 * the largest total score through least_cost_assignment. The name score and has_rival then decide
 * whether a pick is sure. Nothing is kept between calls, but the picks are pointers into the
 * candidate list, which must not grow or move while they are in use.
 */
#include "statement_match.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "statement_text.h"

namespace paylune {
namespace {

// The category key of categories.h whose amounts vary from month to month.
constexpr std::string_view VARIABLE_KEY = "variable";
// A fraction of the scheduled amount: 80.00 may be paid by anything from 72.00 to 88.00.
constexpr double VARIABLE_TOLERANCE = 0.10;
// Amounts are doubles, so equal sums can differ in the last bits; less than half a penny apart
// counts as equal.
constexpr double PENNY_HALF = 0.005;
// Scores this close are the same score: the pairing is a tie and the user decides.
constexpr double TIE = 1e-6;

// Words that say how a payment went, not to whom.
bool is_noise_word(std::string_view word) {
    // Words are compared exactly, so additions must be written in the form statement_text::words
    // returns.
    static constexpr std::string_view NOISE[] = {
        "dd",    "so",  "ddr", "fpo", "bgc",     "pos",    "ltd",   "limited", "plc",
        "the",   "to",  "of",  "and", "payment", "direct", "debit", "card",    "standing",
        "order", "ref", "uk",  "co",  "com",     "www",    "online"};
    return std::find(std::begin(NOISE), std::end(NOISE), word) != std::end(NOISE);
}

// Short words have to be equal: "gas" does not agree with "gasco". For different words of the same
// length starts_with fails, so it does not matter which one counts as the shorter.
bool words_agree(const std::string& a, const std::string& b) {
    if (a == b) return true;
    // "netflix" in "netflixcom", "elec" for "electricity": a prefix of four or more letters.
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    return shorter.size() >= 4 && longer.starts_with(shorter);
}

// score_pair leaves both indices at 0 and match_statement fills them in. The name score is kept
// apart from the total because it alone, with has_rival, decides whether a match is sure.
struct Candidate {
    std::size_t entry = 0; ///< index into the entries
    std::size_t line = 0;  ///< index into the lines
    double score = 0;
    double name = 0;
};

// An entry with no paid flag at all counts as unpaid.
bool is_unpaid(const MonthEntry& entry) {
    return entry.is_paid.value_or(0) == 0;
}

// The month must be 1 to 12, as it indexes the table directly.
int days_in(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Up to 3 days apart scores 1, and each further day costs 0.1: 8 days gives 0.5, 13 or more gives
// 0. Only days within the line's own month are compared, so a bill due on the 1st and paid on the
// 30th is 29 days off.
double date_score(const MonthEntry& entry, const CivilDate& date) {
    const std::int64_t due = entry.day_of_month.value_or(0);
    if (due < 1 || due > 31) return 0.5; // no day: the date neither helps nor hurts
    // A bill due on the 31st of a shorter month goes out on its last day.
    const int day = static_cast<int>(std::min<std::int64_t>(due, days_in(date.year, date.month)));
    const int apart = std::abs(date.day - day);
    return apart <= 3 ? 1.0 : std::max(0.0, 1.0 - (apart - 3) / 10.0);
}

std::optional<Candidate> score_pair(const MonthEntry& entry, const StatementLine& line) {
    const double paid = -line.amount;
    const double scheduled = entry.amount;
    // Written as a negation so that a NaN amount is turned away along with zero and negative ones.
    if (!(scheduled > 0)) return std::nullopt;
    const double diff = std::fabs(paid - scheduled);
    const double allowed = amount_tolerance(entry.category.value_or("")) * scheduled;
    const bool exact = diff < PENNY_HALF;
    if (!exact && diff > allowed + PENNY_HALF) return std::nullopt;
    // An inexact amount earns less than half of an exact one: 84 paid for a variable 80 is 4 off
    // with 8 allowed, which gives about 0.25. The added half penny also keeps the divisor above
    // zero when no tolerance is allowed.
    const double amount = exact ? 1.0 : 0.5 * (1.0 - std::min(1.0, diff / (allowed + PENNY_HALF)));
    const double name = name_overlap(entry.name, line.description);
    // With no word in common the day must be within 6 days, which scores 0.7. An entry without a
    // due day scores 0.5 and so needs at least one matching word.
    const double date = date_score(entry, line.date);
    // An amount that fits with neither the name nor the day is chance, not a match.
    if (name == 0 && date < 0.7) return std::nullopt;
    // The weights add up to 1: an exact amount on the right day scores 0.65 without the name and
    // 1.0 with all of it.
    return Candidate{0, 0, 0.5 * amount + 0.35 * name + 0.15 * date, name};
}

/// Column of each row in the assignment of least total cost (rows <= columns), the Hungarian method.
std::vector<int> least_cost_assignment(const std::vector<std::vector<double>>& cost) {
    const int n = static_cast<int>(cost.size());
    const int m = n == 0 ? 0 : static_cast<int>(cost[0].size());
    const double INF = std::numeric_limits<double>::infinity();
    // Rows and columns count from 1 here, leaving 0 for "none". u and v are the row and column
    // potentials: cost minus both stays at or above zero, and is zero for assigned pairs.
    std::vector<double> u(n + 1), v(m + 1);
    // p[j] is the row that holds column j, 0 when free; way[j] is the column before j on the
    // cheapest path found to it.
    std::vector<int> p(m + 1), way(m + 1);
    for (int i = 1; i <= n; ++i) {
        p[0] = i;
        int j0 = 0;
        std::vector<double> minv(m + 1, INF);
        std::vector<bool> used(m + 1, false);
        // Grows a cheapest path from row i, one nearest column per round, until it meets a free
        // column. Having at least as many columns as rows guarantees that there is one.
        do {
            used[j0] = true;
            const int i0 = p[j0];
            double delta = INF;
            int j1 = 0;
            for (int j = 1; j <= m; ++j) {
                if (used[j]) continue;
                const double cur = cost[i0 - 1][j - 1] - u[i0] - v[j];
                if (cur < minv[j]) minv[j] = cur, way[j] = j0;
                if (minv[j] < delta) delta = minv[j], j1 = j;
            }
            // Shifting by delta brings the nearest column's reduced cost to zero and keeps the
            // pairs already on the path at zero, so minv need not be computed anew.
            for (int j = 0; j <= m; ++j) {
                if (used[j])
                    u[p[j]] += delta, v[j] -= delta;
                else
                    minv[j] -= delta;
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks the path back to column 0, handing each column the row of the one before it. Rows
        // placed earlier may change columns but none loses its place.
        do {
            const int j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int> column_of(n, -1);
    for (int j = 1; j <= m; ++j)
        if (p[j] != 0) column_of[p[j] - 1] = j - 1;
    return column_of;
}

bool in_month(const CivilDate& date, int year, int month) {
    return date.year == year && date.month == month;
}

/// The chosen pairs among the candidates, as the largest total score; earlier lines and entries win ties.
std::vector<const Candidate*> best_pairs(const std::vector<Candidate>& candidates) {
    std::vector<std::size_t> rows, columns; // entries and lines that take part
    for (const Candidate& c : candidates) {
        rows.push_back(c.entry);
        columns.push_back(c.line);
    }
    for (auto* list : {&rows, &columns}) {
        // Sorted and without repeats, as the binary search in index_in needs; it also makes lower
        // positions mean earlier entries and lines.
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    auto index_in = [](const std::vector<std::size_t>& list, std::size_t value) {
        return static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), value) - list.begin());
    };
    const std::size_t n = rows.size(), k = columns.size();
    // Every entry has a column of its own meaning "no line", so leaving it unmatched is always possible.
    constexpr double FORBIDDEN = 1e6;
    // The first k columns are the lines, the next n the "no line" columns. Pairs that are no
    // candidates cost so much that the free column, at 0, wins; the value is finite because the
    // solver adds and subtracts costs.
    std::vector<std::vector<double>> cost(n, std::vector<double>(k + n, FORBIDDEN));
    for (std::size_t r = 0; r < n; ++r)
        cost[r][k + r] = 0;
    std::vector<std::vector<const Candidate*>> at(n, std::vector<const Candidate*>(k, nullptr));
    for (const Candidate& c : candidates) {
        const std::size_t r = index_in(rows, c.entry), col = index_in(columns, c.line);
        // Stays near 1e-9, far below TIE, so it only settles equal scores. The line counts first,
        // the entry a thousandth of that: with two lines and one entry the first line gets about
        // 0.67e-9 and the second 0.33e-9.
        const double preference =
            1e-9 * (double(k - col) / double(k + 1) + double(n - r) / double(n + 1) / 1000);
        // Negated because the solver looks for the least cost while the largest score is wanted.
        cost[r][col] = -(c.score + preference);
        at[r][col] = &c;
    }
    std::vector<const Candidate*> chosen;
    const std::vector<int> column_of = least_cost_assignment(cost);
    for (std::size_t r = 0; r < n; ++r) {
        const int col = column_of[r];
        if (col >= 0 && static_cast<std::size_t>(col) < k && at[r][col]) chosen.push_back(at[r][col]);
    }
    return chosen;
}

bool has_rival(const Candidate& pick, const std::vector<Candidate>& candidates) {
    return std::any_of(candidates.begin(), candidates.end(), [&pick](const Candidate& other) {
        // True when exactly one side is shared, which leaves out the pick itself. Two equal
        // payments that suit one entry equally well are rivals, so the pick is unsure although
        // best_pairs settled on the earlier line.
        const bool shares = (other.entry == pick.entry) != (other.line == pick.line);
        return shares && std::fabs(other.score - pick.score) < TIE;
    });
}

} // namespace

double amount_tolerance(std::string_view category) {
    return category == VARIABLE_KEY ? VARIABLE_TOLERANCE : 0.0;
}

double name_overlap(std::string_view entry_name, std::string_view description) {
    std::vector<std::string> wanted = statement_text::words(entry_name);
    std::vector<std::string> meaningful;
    std::copy_if(wanted.begin(), wanted.end(), std::back_inserter(meaningful),
                 [](const std::string& w) { return !is_noise_word(w); });
    // A name made up only of noise words, such as "Card Payment", keeps them all, so it can still
    // match.
    if (!meaningful.empty()) wanted = std::move(meaningful);
    if (wanted.empty()) return 0;
    const std::vector<std::string> found = statement_text::words(description);
    const auto agrees = [&found](const std::string& w) {
        return std::any_of(found.begin(), found.end(),
                           [&w](const std::string& f) { return words_agree(w, f); });
    };
    // The share is taken of the entry's words only, so extra words in the description cost
    // nothing: "Water Rates" against "WATER DD 123" gives 0.5.
    const auto matched = std::count_if(wanted.begin(), wanted.end(), agrees);
    return static_cast<double>(matched) / static_cast<double>(wanted.size());
}

StatementMatch match_statement(const std::vector<MonthEntry>& entries,
                               const std::vector<StatementLine>& lines, int year, int month) {
    StatementMatch result;
    std::vector<std::size_t> debits;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (!(lines[l].amount < 0)) continue; // money coming in, or nothing
        (in_month(lines[l].date, year, month) ? debits : result.outside_month).push_back(l);
    }
    std::vector<Candidate> candidates;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!is_unpaid(entries[e])) continue;
        for (std::size_t l : debits) {
            if (std::optional<Candidate> c = score_pair(entries[e], lines[l])) {
                c->entry = e;
                c->line = l;
                candidates.push_back(*c);
            }
        }
    }
    std::vector<const Candidate*> chosen = best_pairs(candidates);
    std::sort(chosen.begin(), chosen.end(),
              [](const Candidate* a, const Candidate* b) { return a->entry < b->entry; });
    std::vector<bool> entry_taken(entries.size(), false), line_taken(lines.size(), false);
    for (const Candidate* c : chosen) {
        // At least half of the entry's words must be found. The amount need not be exact, so a
        // variable bill within its tolerance can be sure too.
        const bool sure = c->name >= 0.5 && !has_rival(*c, candidates);
        result.matches.push_back({entries[c->entry].id, c->line, -lines[c->line].amount, sure});
        entry_taken[c->entry] = true;
        line_taken[c->line] = true;
    }
    // An entry with an unsure match counts as taken and is not listed here.
    for (std::size_t e = 0; e < entries.size(); ++e)
        if (is_unpaid(entries[e]) && !entry_taken[e]) result.unmatched_entries.push_back(entries[e].id);
    for (std::size_t l : debits)
        if (!line_taken[l]) result.unmatched_lines.push_back(l);
    return result;
}

} // namespace paylune
