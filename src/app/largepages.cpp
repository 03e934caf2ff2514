#include "app/largepages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {
constexpr char Tunable[] = "glibc.malloc.hugetlb";
}

std::optional<std::string> tunablesForHugePages(const char *current, const std::string &kernelMode) {
    // The kernel marks its active mode with brackets: "always [madvise] never".
    if (kernelMode.find("[madvise]") == std::string::npos)
        return std::nullopt;
    const std::string tunables = current ? current : "";
    if (tunables.find(Tunable) != std::string::npos)
        return std::nullopt;
    return (tunables.empty() ? std::string() : tunables + ':') + Tunable + "=1";
}

void restartWithHugePages(char *argv[]) {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string kernelMode{std::istreambuf_iterator<char>(mode), std::istreambuf_iterator<char>()};
    const char *current = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> tunables = tunablesForHugePages(current, kernelMode);
    if (!tunables)
        return;
    const std::optional<std::string> old = current ? std::optional<std::string>(current) : std::nullopt;
    if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0)
        return;
    // By its own file's name: the process name comes from it.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    // Not restarted: go on with ordinary pages, and leave the environment
    // of the programs started later as it was.
    if (old)
        setenv("GLIBC_TUNABLES", old->c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}
