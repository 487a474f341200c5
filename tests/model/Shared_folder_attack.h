#pragma once
// Another user of a shared folder attacks a user's saves and exports there: it watches the
// folder with inotify and, for every file or folder the program creates in it, swaps that name
// for a link to the user's private file (or for a folder of its own holding such links), hoping
// that the program writes on by name. Two real users: root becomes each of them in a child
// process of its own; without root the attack cannot be staged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <csignal>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace attack_test {

constexpr uid_t Victim = 46001, Attacker = 46002;
constexpr gid_t Shared_Group = 46000;

inline bool Become(uid_t user)
{
    const gid_t groups[] = {Shared_Group};
    return setgroups(1, groups) == 0 && setgid(Shared_Group) == 0 && setuid(user) == 0;
}

inline std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Swaps every new entry of folder for a link to secret, until killed.
[[noreturn]] inline void Attack(const std::string &folder, const std::string &secret, int ready)
{
    const int watch = inotify_init1(IN_CLOEXEC);
    const bool watching = watch >= 0 && inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    const char answer = watching ? 1 : 0;
    (void)!write(ready, &answer, 1);
    alignas(inotify_event) char events[8192];
    for (int round = 0;; ++round) {
        const ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? event->name : "";
            if (name.rfind(".tk360r-", 0) != 0 || name.find(".gone") != std::string::npos)
                continue;
            const std::string path = folder + "/" + name;
            struct stat status {};
            if (lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode) || status.st_uid == Attacker)
                continue;
            const std::string away = path + ".gone" + std::to_string(round);
            if (rename(path.c_str(), away.c_str()) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                // A folder of its own in the place of the program's private one, full of links.
                mkdir(path.c_str(), 0777);
                for (const char *leaf : {"file", "file.prj", "file.csv", "file.xlsx", "file.pdf", "file.docx"})
                    symlink(secret.c_str(), (path + "/" + leaf).c_str());
            } else {
                symlink(secret.c_str(), path.c_str());
            }
        }
    }
}

// The outcome of rounds of write(target) by the victim while the attacker runs.
struct Outcome {
    bool Staged = false;
    std::string Why_Not;
    int Written = 0;          // rounds in which write reported success
    std::string Secret_After; // the victim's private file afterwards
    std::string Secret_Before;
};

// Stages the attack in a scratch folder: root (the folder's owner) makes a group-writable
// folder, the victim's private file outside it, and runs the victim's rounds and the attacker.
inline Outcome Run_Attack(const std::string &scratch, const std::string &target_leaf, int rounds,
                          const std::function<bool(const std::string &target)> &write_target)
{
    Outcome outcome;
    if (geteuid() != 0) {
        outcome.Why_Not = "acting as two other users needs root";
        return outcome;
    }
    namespace fs = std::filesystem;
    const std::string shared = scratch + "/shared", own = scratch + "/own";
    fs::create_directories(shared);
    fs::create_directories(own);
    const std::string secret = own + "/secret.txt";
    outcome.Secret_Before = "the victim's own private notes\n";
    { std::ofstream(secret, std::ios::binary) << outcome.Secret_Before; }
    if (chown(scratch.c_str(), 0, 0) != 0 || chmod(scratch.c_str(), 0755) != 0 ||
        chown(shared.c_str(), 0, Shared_Group) != 0 || chmod(shared.c_str(), 02777) != 0 ||
        chown(own.c_str(), Victim, Shared_Group) != 0 || chmod(own.c_str(), 0755) != 0 ||
        chown(secret.c_str(), Victim, Shared_Group) != 0 || chmod(secret.c_str(), 0644) != 0) {
        outcome.Why_Not = "the scratch folder cannot be given to other users";
        return outcome;
    }
    int ready[2];
    if (pipe(ready) != 0) {
        outcome.Why_Not = "no pipe";
        return outcome;
    }
    const pid_t attacker = fork();
    if (attacker == 0) {
        close(ready[0]);
        if (!Become(Attacker))
            _exit(90);
        Attack(shared, secret, ready[1]);
    }
    close(ready[1]);
    char answer = 0;
    const bool watching = read(ready[0], &answer, 1) == 1 && answer == 1;
    close(ready[0]);
    if (watching) {
        const pid_t victim = fork();
        if (victim == 0) {
            if (!Become(Victim))
                _exit(255);
            int written = 0;
            for (int round = 0; round < rounds; ++round)
                written += write_target(shared + "/" + target_leaf) ? 1 : 0;
            _exit(written);
        }
        int status = 0;
        waitpid(victim, &status, 0);
        outcome.Staged = WIFEXITED(status) && WEXITSTATUS(status) != 255;
        outcome.Written = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!outcome.Staged)
            outcome.Why_Not = "the victim could not run as another user";
    } else {
        outcome.Why_Not = "the attacker cannot watch the folder";
    }
    kill(attacker, SIGKILL);
    waitpid(attacker, nullptr, 0);
    outcome.Secret_After = Read(secret);
    return outcome;
}

} // namespace attack_test
