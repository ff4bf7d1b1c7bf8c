// What the process tests of sorvane10 share: a temporary system root (SORVANE_ROOT) in which
// the real executable runs as a child process (as the test's user or as another one), a
// configuration file written into its data folder, lock holders forked from the test, and
// readers of the logs a run left behind.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "platform/InstanceLock.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

extern char** environ;

namespace apptest {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A user of the machine other than the test's own ("nobody"), for runs and lock holders that
// must not be root.
struct OtherUser {
    uid_t uid;
    gid_t gid;
};

inline OtherUser Nobody()
{
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr)
        throw std::runtime_error("the user nobody does not exist");
    return {entry->pw_uid, entry->pw_gid};
}

// In a forked child: becomes `user` for good; ends the child when that fails.
inline void BecomeUser(const OtherUser& user)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        ::_exit(125);
}

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A system root of its own: the lock folder, the registry store and the default data folder
// all lie below it, so runs never touch the machine's.
class SorvaneRoot {
public:
    std::string Root() const { return m_root.Folder(); }
    std::string DefaultDataFolder() const { return Root() + "var/lib/dravel/Telmora Sorvane 10/"; }
    // The single-instance locks lie in the data folder.
    std::filesystem::path LockFolder() const { return DefaultDataFolder(); }
    // Lets another user reach the folders below the root (mkdtemp made it 0700).
    void OpenToOtherUsers() const
    {
        std::filesystem::permissions(m_root.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
    }

    // Runs `exe` with the arguments, as `asUser` when given; the display variables are
    // removed, `extraEnv` added ("NAME=value"). Killed after the generous bound of WaitUntil.
    ProcessResult Run(const std::vector<std::string>& args, const std::string& exe = SORVANE10_EXE,
                      const std::vector<std::string>& extraEnv = {},
                      const std::optional<OtherUser>& asUser = std::nullopt) const
    {
        const pid_t pid = Start(args, exe, extraEnv, asUser);
        ProcessResult result;
        result.exitCode = Wait(pid);
        result.out = ReadAll(m_output.Path() / "stdout");
        result.err = ReadAll(m_output.Path() / "stderr");
        return result;
    }

    // Starts `exe` as Run does and returns at once with its process id; the caller waits for it.
    pid_t Start(const std::vector<std::string>& args, const std::string& exe = SORVANE10_EXE,
                const std::vector<std::string>& extraEnv = {},
                const std::optional<OtherUser>& asUser = std::nullopt) const
    {
        std::vector<std::string> env{"SORVANE_ROOT=" + m_root.Path().string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> dropped{"SORVANE_ROOT=", "DISPLAY=", "WAYLAND_DISPLAY="};
        for (const std::string& extra : extraEnv)
            dropped.push_back(extra.substr(0, extra.find('=') + 1));
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            if (std::none_of(dropped.begin(), dropped.end(),
                             [&](const std::string& name) { return text.rfind(name, 0) == 0; }))
                env.push_back(text);
        }
        std::vector<std::string> argv{exe};
        argv.insert(argv.end(), args.begin(), args.end());

        const std::string outPath = (m_output.Path() / "stdout").string();
        const std::string errPath = (m_output.Path() / "stderr").string();
        const pid_t pid = ::fork();
        if (pid == 0)
            ExecChild(argv, env, outPath, errPath, asUser);
        return pid;
    }

    // Writes the main configuration file into `dataFolder` (the default one when empty).
    void WriteConfiguration(CMasterConfig& config, std::string dataFolder = {}) const
    {
        dataFolder = dataFolder.empty() ? DefaultDataFolder() : dataFolder;
        std::filesystem::create_directories(dataFolder);
        config.m_strDataFolder = dataFolder;
        const CLogging silent;
        const auto written = config.WriteMasterXml({silent, Root()});
        if (!written)
            throw std::runtime_error("configuration not written: " + written.Error().text);
    }

    // The configuration of the batch tests: account "sales" (password "secret") on 127.0.0.1,
    // its mails delivered to inbox@example.test over the SMTP server on 127.0.0.1:`smtpPort`;
    // `timeoutSeconds` 0 keeps the default time-out; `pinnedFingerprint` as the admin wrote it.
    void WriteSalesToSinkConfiguration(int servertype, int port, int smtpPort, int timeoutSeconds = 0,
                                       const std::string& pinnedFingerprint = {}) const
    {
        CMasterConfig config;
        CAccounts& account = AddSalesToSink(config, servertype, port, smtpPort);
        if (timeoutSeconds > 0)
            account.timeout = timeoutSeconds;
        account.m_strPinnedFingerprint = pinnedFingerprint;
        WriteConfiguration(config);
    }

    // That configuration's account and SMTP server, added to `config` for a test to change
    // further before it writes it (WriteConfiguration).
    CAccounts& AddSalesToSink(CMasterConfig& config, int servertype, int port, int smtpPort) const
    {
        config.m_strDataFolder = DefaultDataFolder();
        CAccounts& account = *config.AddAccount("sales").Value();
        account.m_POPHOST = "127.0.0.1";
        account.servertype = servertype;
        account.port = port;
        account.m_UID = "sales";
        account.m_PWD = "secret";
        account.m_bDomainAccount = 0;
        account.dest = "inbox@example.test";
        config.m_smtpServers.emplace_back("sink", "127.0.0.1", smtpPort, "postmaster@example.test", SmtpAuthNone, "", "",
                                          0, 1, 1, 1, 1, 1, 1);
        return account;
    }

    std::string LogText(int kind, std::string dataFolder = {}) const
    {
        LogSettings settings;
        settings.dataFolder = dataFolder.empty() ? DefaultDataFolder() : dataFolder;
        CLogging log;
        log.Configure(settings);
        return ReadAll(log.TodaysLogFilePath(kind));
    }

private:
    [[noreturn]] static void ExecChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                       const std::string& outPath, const std::string& errPath,
                                       const std::optional<OtherUser>& asUser)
    {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        if (asUser)
            BecomeUser(*asUser);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        std::vector<char*> vars;
        for (const std::string& var : env)
            vars.push_back(const_cast<char*>(var.c_str()));
        vars.push_back(nullptr);
        ::execve(args[0], args.data(), vars.data());
        ::_exit(127);
    }

    static int Wait(pid_t pid)
    {
        int status = 0;
        if (!testsupport::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; })) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testsupport::TempDir m_root;
    testsupport::TempDir m_output;
};

// Makes `user` the owner of the data folder and, with `withContents`, of everything in it, and
// lets it reach the folder. Returns the folder.
inline std::string GiveDataFolderTo(const SorvaneRoot& root, const OtherUser& user, bool withContents)
{
    root.OpenToOtherUsers();
    const std::string folder = root.DefaultDataFolder();
    std::vector<std::filesystem::path> owned{folder};
    if (withContents)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            owned.push_back(entry.path());
    for (const std::filesystem::path& path : owned)
        if (::lchown(path.c_str(), user.uid, user.gid) != 0)
            throw std::runtime_error("chown failed");
    return folder;
}

// What a start of `exe` without a configuration says, without "sorvane10: " and the line end:
// the console's set-up wizard where the console module lies beside the program, and in every
// case the sample configuration there.
inline std::string NoConfigurationText(const SorvaneRoot& root, const std::string& exe, bool withConsole)
{
    const std::string programFolder = std::filesystem::canonical(exe).parent_path().string() + "/";
    return std::string("no configuration: ") + (withConsole ? "run sorvane10 /admin or " : "") + "create " +
           root.DefaultDataFolder() + "TelmoraSorvane.xml from the sample " + programFolder + "TelmoraSorvane.sample.xml";
}

// A forked process holding the first lock, or both locks, in a folder until it is killed; it
// runs as `asUser` when given. Throws when it cannot take them.
class LockHolder {
public:
    LockHolder(const std::filesystem::path& lockFolder, int locks, const std::optional<OtherUser>& asUser = std::nullopt)
    {
        std::filesystem::create_directories(lockFolder);
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (asUser)
                BecomeUser(*asUser);
            // Each Acquire opens its own descriptor, so the second one finds the first lock taken.
            auto first = platform::InstanceLock::Acquire(lockFolder);
            std::optional<platform::Result<platform::InstanceLock>> second;
            if (locks == 2)
                second.emplace(platform::InstanceLock::Acquire(lockFolder));
            const bool held = first && first.Value().Role() == platform::InstanceRole::First &&
                              (!second || (*second && second->Value().Role() == platform::InstanceRole::Second));
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        (void)!::read(ready[0], &answer, 1);
        ::close(ready[0]);
        if (answer != 'y') {
            Kill();
            throw std::runtime_error("the lock holder could not take its locks");
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { Kill(); }

    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

}  // namespace apptest
