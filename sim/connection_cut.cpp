#include "sim/connection_cut.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace tdx::sim {
namespace {

std::optional<int> portOf(const sockaddr_storage &addr)
{
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in &>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 &>(addr).sin6_port);
    return std::nullopt;
}

std::vector<int> openDescriptors()
{
    std::vector<int> fds;
    // /dev/fd lists this process's descriptors on Linux (through /proc) and on macOS.
    DIR *dir = opendir("/dev/fd");
    if (!dir) return fds;
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0') fds.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return fds;
}

// Visits every connected TCP socket whose local port is localPort. Each is examined through a
// duplicate descriptor, so a descriptor closed and reused by another thread meanwhile is either
// seen as what it now is or not at all: we never shut down a socket we did not check.
template <class F>
int forEachConnection(int localPort, F &&visit)
{
    int visited = 0;
    for (int fd : openDescriptors()) {
        int dup = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (dup < 0) continue;
        struct stat st {};
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (fstat(dup, &st) == 0 && S_ISSOCK(st.st_mode)
            && getsockname(dup, reinterpret_cast<sockaddr *>(&local), &localLen) == 0
            && getpeername(dup, reinterpret_cast<sockaddr *>(&peer), &peerLen) == 0) {
            auto lp = portOf(local), pp = portOf(peer);
            if (lp && pp && *lp == localPort && visit(dup, *pp)) ++visited;
        }
        close(dup);
    }
    return visited;
}

}  // namespace

bool cutConnection(int localPort, int remotePort)
{
    return forEachConnection(localPort, [remotePort](int fd, int peerPort) {
               if (peerPort != remotePort) return false;
               shutdown(fd, SHUT_RDWR);
               return true;
           }) > 0;
}

int cutAllConnections(int localPort)
{
    return forEachConnection(localPort, [](int fd, int) {
        shutdown(fd, SHUT_RDWR);
        return true;
    });
}

}  // namespace tdx::sim
