// Runs one delivery run over a prepared spool, for the test that kills delivering processes at
// random moments: DeliveryKillDriver <data folder> <sink port> [extract]
// With "extract", attachments of the type "exe" are taken out before delivery.
#include <cstdlib>
#include <string>

#include "delivery/DeliveryHarness.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    DeliveryHarness harness(argv[1]);
    harness.AddServer(std::atoi(argv[2]));
    if (argc == 4 && std::string(argv[3]) == "extract") {
        harness.Config().ExtractAttachments = 1;
        harness.Config().ScanAllExceptGoods = 0;
        harness.Config().m_badTypes = {"exe"};
    }
    harness.Run();
    return 0;
}
