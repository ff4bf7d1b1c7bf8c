/*
 * Starts a child, draws how many units to wait for and a short delay, polls the shared work
 * counters until those units land or the child ends, then sends SIGKILL, reaps it, and tallies
 * runs and kills for Summary.
 */
#include "testsupport/WorkKiller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "testsupport/WaitUntil.h"

namespace testsupport {
namespace {

// True once the process has ended; it stays a child to reap (WNOWAIT).
bool Ended(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped for Reap; si_pid stays 0 while it still runs.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int Reap(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

WorkKiller::WorkKiller(Work work) : m_work(std::move(work)), m_seed(std::random_device{}()), m_random(m_seed) {}

void WorkKiller::KillOneRun(const std::function<pid_t()>& start)
{
    // A left() of 0 is raised to 1 so the range stays valid; left 3 with mostUnitsPerRun 8 draws
    // units from 1 to 3.
    const size_t mostUnits = std::clamp<size_t>(m_work.left(), 1, m_work.mostUnitsPerRun);
    const size_t units = std::uniform_int_distribution<size_t>(1, mostUnits)(m_random);
    const auto moment = std::chrono::milliseconds(
        std::uniform_int_distribution<int>(0, static_cast<int>(kLongestMoment.count()))(m_random));
    const size_t before = m_work.done();
    const pid_t pid = start();
    ASSERT_GT(pid, 0) << "the run did not start";
    ++m_runs;
    // Ending counts too, so a run that finishes early is not waited on until the bound.
    const bool reached = WaitUntil([&] { return m_work.done() >= before + units || Ended(pid); });
    EXPECT_TRUE(reached) << "run " << m_runs << " did no work within " << kGenerousWait.count() << " ms; "
                         << Summary();
    std::this_thread::sleep_for(moment);
    kill(pid, SIGKILL);
    const int status = Reap(pid);
    // A run that exited before the signal arrived ended on its own and is not counted as a kill.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return;
    ++m_kills;
    if (m_work.done() > before && m_work.left() > 0)
        ++m_killsInsideTheWork;
}

std::string WorkKiller::Summary() const
{
    return "seed " + std::to_string(m_seed) + ": " + std::to_string(m_runs) + " runs, " + std::to_string(m_kills) +
           " kills, " + std::to_string(m_killsInsideTheWork) + " inside the work";
}

}  // namespace testsupport
