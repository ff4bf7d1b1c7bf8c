// Runs one receive run for one account, for the test that kills receiving processes at random
// moments: ReceiveKillDriver <data folder> <server type> <port> <user> <password> <pull duplicates 0|1>
#include <cstdlib>
#include <string>

#include "receive/ReceiveHarness.h"

int main(int argc, char** argv)
{
    if (argc != 7)
        return 2;
    ReceiveHarness harness(argv[1], {std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]});
    harness.Config().PullDuplicates = std::atoi(argv[6]);
    harness.Run();
    return 0;
}
