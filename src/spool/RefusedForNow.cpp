#include "spool/RefusedForNow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/UniqueFd.h"
#include "spool/AccountSpool.h"

namespace {

std::string RecordPathOf(const std::string& mailPath)
{
    const AccountSpool spool(std::filesystem::path(mailPath).parent_path().string());
    return spool.RefusedForNowPath(AccountSpool::IdOfPath(mailPath));
}

}  // namespace

platform::TimePoint FirstRefusedForNow(const std::string& mailPath, platform::TimePoint now)
{
    const std::string record = RecordPathOf(mailPath);
    struct stat info {};
    if (::lstat(record.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    const platform::UniqueFd fd(::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.IsOpen()) {
        // Dated by the run's clock, so the day is counted on the clock the run decides by.
        const timespec times[2] = {{std::chrono::system_clock::to_time_t(now), 0},
                                   {std::chrono::system_clock::to_time_t(now), 0}};
        (void)::futimens(fd.Get(), times);
    }
    return now;
}

void ForgetRefusedForNow(const std::string& mailPath)
{
    (void)std::remove(RecordPathOf(mailPath).c_str());
}
