// Two starts at the same moment on a file of the earlier layout: both run the upgrade, one of them finds
// the column already added by the other. Both must start, and the file must end with the column once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database.h"
#include "earlier_layout.h"
#include "reliability_support.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

constexpr int ROUNDS = 150;

/// A child process that waits for the start signal, runs init_db on the file and reports the outcome
/// through its pipe: nothing for success, the failure's message otherwise.
struct Start {
    pid_t pid = -1;
    int outcome_fd = -1;
};

Start start_waiting(const fs::path& db, int go_fd) {
    int outcome[2];
    if (::pipe(outcome) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(outcome[0]);
        set_db_path(db);
        char byte;
        if (::read(go_fd, &byte, 1) != 1) ::_exit(2);
        std::string message;
        try {
            init_db();
        } catch (const std::exception& failure) {
            message = failure.what();
        }
        if (!message.empty() && ::write(outcome[1], message.data(), message.size()) < 0) ::_exit(3);
        ::_exit(message.empty() ? 0 : 1);
    }
    ::close(outcome[1]);
    return {pid, outcome[0]};
}

/// What the start reported, once it has ended.
std::string finish(const Start& start) {
    std::string message;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(start.outcome_fd, chunk, sizeof chunk)) > 0)
        message.append(chunk, static_cast<std::size_t>(n));
    ::close(start.outcome_fd);
    int status = 0;
    ::waitpid(start.pid, &status, 0);
    if (!WIFEXITED(status)) return "the start ended abnormally";
    if (WEXITSTATUS(status) != 0 && message.empty())
        return "the start ended with " + std::to_string(WEXITSTATUS(status));
    return message;
}

TEST(StartupRace, TwoStartsOnAnEarlierLayoutBothSucceed) {
    ScratchFolder folder;
    int failed_rounds = 0;
    std::string first_failure;
    for (int round = 0; round < ROUNDS; ++round) {
        const fs::path db = folder / ("round-" + std::to_string(round) + ".db");
        RawDb(db).exec(paylune::testing::EARLIER_LAYOUT_TABLES);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const Start first = start_waiting(db, go[0]);
        const Start second = start_waiting(db, go[0]);
        ASSERT_GT(first.pid, 0);
        ASSERT_GT(second.pid, 0);
        ::close(go[0]);
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[1]);
        const std::string outcomes[] = {finish(first), finish(second)};
        for (const std::string& outcome : outcomes) {
            if (outcome.empty()) continue;
            ++failed_rounds;
            if (first_failure.empty()) first_failure = outcome;
        }
        std::vector<std::string> columns = RawDb(db).column_names("month_entries");
        ASSERT_EQ(std::count(columns.begin(), columns.end(), "amount_paid"), 1) << "round " << round;
        fs::remove(db);
    }
    EXPECT_EQ(failed_rounds, 0) << "first failure: " << first_failure;
}

} // namespace
