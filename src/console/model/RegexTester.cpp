/*
 * Turns the utility's whole-text regex match into the tester's word: any nonzero result reads as
 * Success, zero as Fail.
 */
#include "console/model/RegexTester.h"

#include "util/CUtility.h"

namespace console {

std::string RegexTesterResult(const std::string& pattern, const std::string& text, const LogLineWriter& log)
{
    return CUtility::RegexMatch(pattern, text, log) != 0 ? "Success" : "Fail";
}

}  // namespace console
