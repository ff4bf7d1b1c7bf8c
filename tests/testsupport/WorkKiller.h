// Kills runs of a process (SIGKILL) at random points of their work, the points measured in the
// work each run is seen to do, never in time: a run is waited for until it has done its k-th
// unit of work (a mail the SMTP server took, a file the spool got), k drawn at random, and is
// killed a random moment of some milliseconds later. On a busy machine a run takes longer to
// get there; the kill still falls inside its work.
// A kill counts as inside the work when the run had done a unit of work before it and left work
// to do after it. A run that ends on its own first is reaped without a kill; one that shows no
// work within the generous bound of WaitUntil is killed and fails the test.
// Used by one test thread; the runs are child processes of the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <random>
#include <string>

namespace testsupport {

class WorkKiller {
public:
    struct Work {
        // Units of work all runs together were seen doing so far; never decreasing.
        std::function<size_t()> done;
        // Units still to do; 0 once the work is complete.
        std::function<size_t()> left;
        // A run is killed after its 1st to this many-th unit: about twice the units of the
        // whole work over the runs, so the kills spread over all of it.
        size_t mostUnitsPerRun;
    };

    explicit WorkKiller(Work work);

    // Starts a run with `start` (returning its process id), kills it at a random point of its
    // work and reaps it.
    void KillOneRun(const std::function<pid_t()>& start);

    int Kills() const { return m_kills; }
    int KillsInsideTheWork() const { return m_killsInsideTheWork; }
    // "seed S: R runs, K kills, I inside the work", for the test's messages.
    std::string Summary() const;

    // The moment after the k-th unit lands the kill in what follows it: the rename after the
    // server's reply, the next command, the middle of the next transfer.
    static constexpr std::chrono::milliseconds kLongestMoment{20};

private:
    Work m_work;
    unsigned m_seed;
    std::mt19937 m_random;
    int m_runs = 0;
    int m_kills = 0;
    int m_killsInsideTheWork = 0;
};

}  // namespace testsupport
