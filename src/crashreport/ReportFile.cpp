/*
 * Works out the calendar time of the crash and creates the report file. CalendarTime splits
 * seconds since the epoch into days and time of day, and CivilFromDays turns the days into a date.
 * CurrentLocalTime feeds it the real-time clock shifted by the stored time-zone offset.
 * CreateReportFile opens the folder once and checks it. It then builds the name in a fixed-size
 * NameBuilder, creates the file relative to that folder descriptor and records the full path.
 */
#include "crashreport/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crashreport/ReportWriter.h"

namespace crashreport {

namespace {

// Days since 1970-01-01 to year, month, day (proleptic Gregorian calendar).
void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // Shifts the epoch to 0000-03-01, so each year ends with February and the leap day falls last;
    // an era is 400 years of 146097 days. Example: days 0 gives era 4, dayOfEra 135080, yearOfEra
    // 369, dayOfYear 306 and monthIndex 10, which is 1 January 1970.
    days += 719468;
    // Subtracting 146096 first makes the division round down for negative days.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

template <std::size_t Capacity>
class NameBuilder {
public:
    void Add(const char* text) { Add(text, std::strlen(text)); }
    // Text beyond the capacity is dropped, and the string is NUL-terminated after every call.
    void Add(const char* text, std::size_t length)
    {
        if (length > sizeof m_text - 1 - m_length)
            length = sizeof m_text - 1 - m_length;
        std::memcpy(m_text + m_length, text, length);
        m_length += length;
        m_text[m_length] = '\0';
    }
    void Number(int value, int width)
    {
        char digits[24];
        const std::size_t count = FormatUnsigned(static_cast<unsigned>(value), digits);
        // Pads with zeros to the given width: Number(7, 2) adds "07", and width 0 adds no padding.
        for (int pad = width - static_cast<int>(count); pad > 0; --pad)
            Add("0", 1);
        Add(digits, count);
    }
    const char* Text() const { return m_text; }
    std::size_t Length() const { return m_length; }
    void Truncate(std::size_t length)
    {
        m_length = length;
        m_text[length] = '\0';
    }

private:
    char m_text[Capacity] = {};
    std::size_t m_length = 0;
};

bool IsSafeFolder(int folder)
{
    struct stat status {};
    if (::fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Modes 0755 and 01777 pass, while 0777 is refused.
    return (status.st_mode & S_IWOTH) == 0 || (status.st_mode & S_ISVTX) != 0;
}

}  // namespace

CrashTime CalendarTime(long long secondsSinceEpoch, int millisecond)
{
    CrashTime when{};
    long long days = secondsSinceEpoch / 86400;
    long long seconds = secondsSinceEpoch % 86400;
    // Division truncates toward zero, so -1 second gives 0 days and -1 seconds; this step corrects
    // it to 23:59:59 on the day before the epoch.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    CivilFromDays(days, when.year, when.month, when.day);
    when.hour = static_cast<int>(seconds / 3600);
    when.minute = static_cast<int>(seconds / 60 % 60);
    when.second = static_cast<int>(seconds % 60);
    when.millisecond = millisecond;
    return when;
}

CrashTime CurrentLocalTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return CalendarTime(now.tv_sec + State().timeZoneOffsetSeconds, static_cast<int>(now.tv_nsec / 1000000));
}

void CreateReportFile(const char* directory, const CrashTime& when, const char* executableName,
                      const char* extension, bool writeThrough, CreatedFile& file)
{
    // Set first, so every early return leaves the caller with a failed file.
    file.fd = -1;
    const int folder = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    if (!IsSafeFolder(folder)) {
        ::close(folder);
        return;
    }
    NameBuilder<kNameCapacity * 2> name;
    name.Number(when.year, 4);
    for (const int part : {when.month, when.day, when.hour, when.minute, when.second}) {
        name.Add("_");
        name.Number(part, 2);
    }
    name.Add("_");
    name.Number(when.millisecond, 3);
    name.Add("__");
    name.Add(executableName);
    const std::size_t stem = name.Length();
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | (writeThrough ? O_DSYNC : 0);
    // Attempt 0 has no suffix, and later attempts add "_1" up to "_99". Any error other than an
    // existing name ends the tries.
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        name.Truncate(stem);
        if (attempt > 0) {
            name.Add("_");
            name.Number(attempt, 0);
        }
        name.Add(extension);
        // Creating the file relative to the checked folder descriptor keeps it in that folder,
        // even if the path is changed meanwhile.
        file.fd = ::openat(folder, name.Text(), flags, 0600);
        if (file.fd < 0 && errno != EEXIST)
            break;
    }
    ::close(folder);
    if (file.fd < 0)
        return;
    NameBuilder<kPathCapacity> path;
    path.Add(directory);
    path.Add("/");
    path.Add(name.Text());
    // Copies the NUL as well; the path was already clipped to kPathCapacity - 1.
    std::memcpy(file.path, path.Text(), path.Length() + 1);
}

}  // namespace crashreport
