/*
 * Renders the scheduled task's files as text and reads the task's record back from them.
 * ServiceUnitText, TimerUnitText and CronFileText each start with a fixed header, add the
 * scheduler's own lines, and take the record block from RecordLines. That block stands bare under
 * an "X-" section in the timer unit and behind "# " in the cron file. ParseTaskRecord accepts the
 * section header in either form and strips the same prefix from the lines after it, so one parser
 * reads both files back. The service and cron texts check the program path first and produce no
 * text when it fails.
 */
#include "tasks/TaskFiles.h"

#include <sstream>
#include <string_view>

#include "tasks/TaskSchedule.h"

namespace tasks {
namespace {

using platform::PermanentFailure;
using platform::Result;

constexpr std::string_view kRecordSection = "[X-Sorvane-Task]";
constexpr std::string_view kCronPrefix = "# ";

Result<void> CheckProgram(const std::string& program)
{
    // The path is written into a single line of a unit or cron file, so a newline or other control
    // byte would break that line.
    if (program.empty() || program.front() != '/')
        return PermanentFailure("program path '" + program + "' is not absolute");
    for (const unsigned char c : program)
        if (c < 0x20 || c == 0x7F)
            return PermanentFailure("program path holds a control character");
    return {};
}

// ExecStart= in double quotes: systemd expands '%' specifiers in it; the program (the first
// word) is never searched for '$' variables, so a '$' stays as it is.
std::string QuoteForSystemd(const std::string& program)
{
    std::string quoted = "\"";
    for (const char c : program) {
        // Example: /opt/a%b"c becomes "/opt/a%%b\"c"; a backslash or quote gets a backslash, and a
        // '%' is doubled.
        if (c == '"' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += c;
        quoted += c;
    }
    return quoted + "\"";
}

// The cron command goes to /bin/sh in single quotes; cron itself turns an unescaped '%' into a
// line break, so it is escaped for cron (which removes the backslash).
std::string QuoteForCron(const std::string& program)
{
    std::string quoted = "'";
    for (const char c : program) {
        // Example: /opt/it's%x becomes '/opt/it'\''s\%x'. The quote closes the string, an escaped
        // quote follows, and a new string opens.
        if (c == '\'')
            quoted += "'\\''";
        else if (c == '%')
            quoted += "\\%";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string RecordLines(const TaskDefinition& task, bool withEnabled)
{
    std::string lines = std::string(kRecordSection) + "\n";
    // Only the cron record carries Enabled; the timer passes false because systemd keeps the
    // enabled state itself.
    if (withEnabled)
        lines += std::string("Enabled=") + (task.enabled ? "1" : "0") + "\n";
    lines += "User=" + task.account + "\n";
    lines += "Program=" + task.program + "\n";
    return lines + FormatTriggerFields(task.trigger);
}

std::string Prefixed(const std::string& lines, std::string_view prefix)
{
    std::istringstream in(lines);
    std::string out;
    // getline drops each newline and it is added back, so a last line without a newline still ends
    // with one.
    for (std::string line; std::getline(in, line);)
        out += std::string(prefix) + line + "\n";
    return out;
}

std::string UnitHeader()
{
    return "# " + std::string(kTaskComment) + "\n[Unit]\nDescription=" + kTaskName + "\n\n";
}

std::string ValueOf(const std::string& record, std::string_view key)
{
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
            return line.substr(key.size() + 1);
    return {};
}

}  // namespace

Result<std::string> ServiceUnitText(const TaskDefinition& task)
{
    if (auto ok = CheckProgram(task.program); !ok)
        return ok.Error();
    return UnitHeader() + "[Service]\nType=oneshot\nUser=" + task.account + "\nEnvironment=" + kScheduledRunVariable +
           "=1\nExecStart=" + QuoteForSystemd(task.program) + "\n";
}

std::string TimerUnitText(const TaskDefinition& task)
{
    std::string text = UnitHeader() + "[Timer]\nUnit=" + kServiceUnitName + "\n";
    // Each schedule line of the trigger becomes its own OnCalendar entry.
    for (const std::string& calendar : TimerCalendar(task.trigger))
        text += "OnCalendar=" + calendar + "\n";
    text += "AccuracySec=" + std::to_string(TimerAccuracy(task.trigger).count()) + "s\n";
    text += "\n[Install]\nWantedBy=timers.target\n\n";
    // systemd ignores sections whose names start with "X-".
    return text + RecordLines(task, false);
}

Result<std::string> CronFileText(const TaskDefinition& task)
{
    if (auto ok = CheckProgram(task.program); !ok)
        return ok.Error();
    std::string text = "# " + std::string(kTaskName) + ": " + kTaskComment + "\n";
    text += Prefixed(RecordLines(task, true), kCronPrefix);
    text += "SHELL=/bin/sh\n";
    // A disabled cron task keeps its commented record but no schedule lines, so cron starts
    // nothing while the enabled state stays readable.
    if (task.enabled)
        for (const std::string& times : CronSchedule(task.trigger))
            text += times + " " + task.account + " " + kScheduledRunVariable + "=1 " + QuoteForCron(task.program) + "\n";
    return text;
}

Result<TaskDefinition> ParseTaskRecord(const std::string& text)
{
    std::istringstream in(text);
    std::string record;
    std::string prefix;
    bool inRecord = false;
    for (std::string line; std::getline(in, line);) {
        if (!inRecord) {
            if (line == kRecordSection || line == std::string(kCronPrefix) + std::string(kRecordSection)) {
                inRecord = true;
                // The prefix is empty for the timer unit and "# " for the cron file.
                prefix = line.substr(0, line.size() - kRecordSection.size());
            }
            continue;
        }
        // The record ends at the first line without the prefix (in the cron file,
        // "SHELL=/bin/sh"), or at the next "[" section in the timer unit.
        if (line.compare(0, prefix.size(), prefix) != 0 || (prefix.empty() && !line.empty() && line[0] == '['))
            break;
        record += line.substr(prefix.size()) + "\n";
    }
    if (!inRecord)
        return PermanentFailure("the task file holds no " + std::string(kRecordSection) + " record");
    auto trigger = ParseTriggerFields(record);
    if (!trigger)
        return trigger.Error();
    TaskDefinition task;
    task.trigger = trigger.Value();
    task.account = ValueOf(record, "User");
    task.program = ValueOf(record, "Program");
    // A record without Enabled, as in the timer unit, reads as enabled.
    task.enabled = ValueOf(record, "Enabled") != "0";
    if (task.account.empty() || task.program.empty())
        return PermanentFailure("the task record lacks its run-as account or program");
    return task;
}

}  // namespace tasks
