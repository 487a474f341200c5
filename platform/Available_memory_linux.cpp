#include "platform/Available_memory.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace {

constexpr int64_t No_Bound = INT64_MAX;

// The number after key in a "key: value kB" file such as /proc/self/status, in bytes; -1 without it.
int64_t Kilobytes_Field(const char *file, const std::string &key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) {
            std::istringstream value(line.substr(key.size()));
            int64_t kilobytes = -1;
            value >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
    return -1;
}

// What a resource limit leaves above what the process uses of it already.
int64_t Limit_Left(int resource, const char *used_key)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return No_Bound;
    const int64_t used = std::max<int64_t>(Kilobytes_Field("/proc/self/status", used_key), 0);
    return std::max<int64_t>(static_cast<int64_t>(limit.rlim_cur) - used, 0);
}

int64_t Number_In(const std::string &file)
{
    std::ifstream in(file);
    int64_t number = -1;
    return in >> number ? number : -1; // "max" reads as no number
}

// What the memory limit of the process's control group (version 2) leaves.
int64_t Control_Group_Left()
{
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        if (line.rfind("0::", 0) != 0)
            continue;
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        const int64_t most = Number_In(folder + "/memory.max");
        const int64_t used = Number_In(folder + "/memory.current");
        return most < 0 || used < 0 ? No_Bound : std::max<int64_t>(most - used, 0);
    }
    return No_Bound;
}

int64_t System_Available()
{
    const int64_t available = Kilobytes_Field("/proc/meminfo", "MemAvailable:");
    const int64_t swap = Kilobytes_Field("/proc/meminfo", "SwapFree:");
    return available < 0 ? No_Bound : available + std::max<int64_t>(swap, 0);
}

} // namespace

int64_t Available_Memory()
{
    return std::min({Limit_Left(RLIMIT_AS, "VmSize:"), Limit_Left(RLIMIT_DATA, "VmData:"), Control_Group_Left(),
                     System_Available()});
}
