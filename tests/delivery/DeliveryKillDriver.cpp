// Runs one delivery run over a prepared spool, for the test that kills delivering processes at
// random moments: DeliveryKillDriver <data folder> <sink port>
#include <cstdlib>
#include <string>

#include "delivery/DeliveryHarness.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    DeliveryHarness harness(argv[1]);
    harness.AddServer(std::atoi(argv[2]));
    harness.Run();
    return 0;
}
