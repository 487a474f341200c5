// The virtual instrument for a QEMU guest: serves one usbredir connection on a UNIX socket.
//
//   tk360r_virtual_instrument SCENARIO SOCKET [TRACE]
//
// The socket appears under its final name only once it listens, so a launcher can start QEMU
// as soon as the path exists. Exit status: 0 when the guest has disconnected and every fault
// of the scenario met its transfer; 1 when a fault was never reached; 2 on a bad scenario or
// a socket or protocol failure; 3 when no guest connected in time.

#include "tests/system/Instrument_scenario.h"
#include "tests/system/Virtual_instrument.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int Connect_Wait_Ms = 120000;

int Listen_At(const std::string &path)
{
    const std::string temporary = path + ".listening";
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (temporary.size() >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, temporary.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(temporary.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return -1;
    }
    return listener;
}

int Accept_Guest(int listener)
{
    pollfd watch = {listener, POLLIN, 0};
    if (poll(&watch, 1, Connect_Wait_Ms) != 1)
        return -1;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return connection;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s SCENARIO SOCKET [TRACE]\n", argv[0]);
        return 2;
    }
    Scenario scenario;
    if (!Load_Scenario_Or_Complain(argv[1], scenario))
        return 2;
    std::FILE *trace = argc == 4 ? std::fopen(argv[3], "w") : stderr;
    if (!trace) {
        std::perror(argv[3]);
        return 2;
    }
    setvbuf(trace, nullptr, _IOLBF, 0);
    const int listener = Listen_At(argv[2]);
    if (listener < 0)
        return 2;
    const int connection = Accept_Guest(listener);
    close(listener);
    unlink(argv[2]);
    if (connection < 0) {
        std::fprintf(stderr, "no guest connected to %s\n", argv[2]);
        return 3;
    }
    Virtual_Instrument instrument(scenario, connection, trace);
    const bool served = instrument.Run();
    close(connection);
    if (!served) {
        std::fprintf(stderr, "usbredir connection failed\n");
        return 2;
    }
    if (!instrument.All_Faults_Hit()) {
        std::fprintf(trace, "a fault of the scenario was never reached\n");
        return 1;
    }
    return 0;
}
