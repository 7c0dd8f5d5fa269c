// korvex-bounded-job: runs one job with both tasks in a process of its own,
// whose address space may grow beyond what it holds when main begins by no
// more than an allowance, whatever the movie's size. A fresh process, so that no
// freed memory of a test can hide what the job asks for.
//
// usage: korvex-bounded-job MOVIE OUTPUT_FOLDER ALLOWANCE_BYTES
// prints: "completed", "refused" or the job's error message on one line,
// then the growth of the address space at its peak, in bytes ("unbounded"
// under AddressSanitizer)

#include "engine/ExtractFromMovie.h"
#include "framework/FailureMessage.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define KORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEX_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

#ifdef KORVEX_ADDRESS_SANITIZER
// AddressSanitizer maps shadow memory and fake stacks as it goes, which no
// bound on the job's own needs can allow for: the job runs unbounded.
constexpr bool kBounded = false;
#else
constexpr bool kBounded = true;
#endif

// A field of /proc/self/status in bytes ("VmSize", "VmPeak"); 0 when absent.
unsigned long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

class QuietReporter : public JobReporter {
  public:
    void ReportPass(int, const std::string&) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MOVIE OUTPUT_FOLDER ALLOWANCE_BYTES\n", argv[0]);
        return 2;
    }
    const std::string movie = argv[1];
    const std::string folder = argv[2];
    const unsigned long long start = StatusBytes("VmSize");
    const rlimit bound{start + std::stoull(argv[3]), start + std::stoull(argv[3])};
    if (kBounded && (start == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0)) {
        std::fprintf(stderr, "cannot bound the address space\n");
        return 1;
    }

    std::string outcome;
    try {
        QuietReporter reporter;
        outcome = ExtractFromMovie(movie, {1, 1}, reporter, {folder}) == JobOutcome::Completed
                      ? "completed"
                      : "refused";
    } catch (...) {
        outcome = CurrentFailureMessage().Text();
    }
    const unsigned long long peak = StatusBytes("VmPeak");
    if (kBounded) {
        std::printf("%s\n%llu\n", outcome.c_str(), peak > start ? peak - start : 0);
    } else {
        std::printf("%s\nunbounded\n", outcome.c_str());
    }
    return 0;
}
