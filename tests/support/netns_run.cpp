// Runs a program in a network namespace of its own that has nothing but its loopback, which is up:
// no default route, no other interface (as in a container whose only service is on the loopback).
// As root the namespace is made directly; otherwise inside a user namespace of its own.
//   netns_run PROGRAM [ARGUMENTS...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool writeFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    ::close(fd);
    return ok;
}

int fail(const char* what)
{
    std::fprintf(stderr, "netns_run: %s: %s\n", what, std::strerror(errno));
    return 125;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: netns_run PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNET) != 0)
            return fail("unshare(CLONE_NEWNET)");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return fail("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
        char map[64];
        std::snprintf(map, sizeof map, "%u %u 1\n", uid, uid);
        if (!writeFile("/proc/self/uid_map", map) || !writeFile("/proc/self/setgroups", "deny\n"))
            return fail("uid_map");
        std::snprintf(map, sizeof map, "%u %u 1\n", gid, gid);
        if (!writeFile("/proc/self/gid_map", map))
            return fail("gid_map");
    }
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return fail("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(sock, SIOCGIFFLAGS, &request) != 0)
        return fail("SIOCGIFFLAGS lo");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(sock, SIOCSIFFLAGS, &request) != 0)
        return fail("SIOCSIFFLAGS lo");
    ::close(sock);
    ::setenv("QUENLO_TEST_NETNS", "1", 1);
    ::execvp(argv[1], argv + 1);
    return fail(argv[1]);
}
