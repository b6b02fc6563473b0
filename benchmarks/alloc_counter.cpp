// Preloaded into handglow: counts the heap allocations that the program's own code makes
// (those whose caller lies in the executable) and all of them, per pass of the frame loop (one pass per
// cv::waitKeyEx, the loop's one key read) with the CPU time and peak memory so far, the time from
// start to the first shown frame, and the time of every gesture panel redraw.
// A loop that reads its keys some other way is counted as no pass at all: scripts/bench then
// fails on every whole-program row instead of printing figures of nothing.
// Writes lines to the file named by HANDGLOW_ALLOC_LOG.
#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

namespace cv {
int waitKeyEx(int delay);
void imshow(const std::string& name, const class _InputArray& image);
}  // namespace cv

namespace {

uintptr_t program_start = 0, program_end = 0;
std::atomic<uint64_t> own_allocations{0};
std::atomic<uint64_t> all_allocations{0};
uint64_t passes = 0;
FILE* log_file = nullptr;
double started = 0;

double now() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int find_program(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0] != '\0') return 0;  // the first, unnamed: the program
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
      program_start = info->dlpi_addr + segment.p_vaddr;
      program_end = program_start + segment.p_memsz;
    }
  }
  return 1;
}

__attribute__((constructor)) void start() {
  started = now();
  dl_iterate_phdr(find_program, nullptr);
  if (const char* path = getenv("HANDGLOW_ALLOC_LOG")) log_file = fopen(path, "w");
}

inline void count(void* caller) {
  all_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto at = reinterpret_cast<uintptr_t>(caller);
  if (at >= program_start && at < program_end) own_allocations.fetch_add(1, std::memory_order_relaxed);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void* malloc(size_t size) {
  static auto real = next<void* (*)(size_t)>("malloc");
  count(__builtin_return_address(0));
  return real(size);
}

extern "C" void* calloc(size_t n, size_t size) {
  // dlsym itself may calloc: serve it from a small static area until the real one is known.
  static void* (*real)(size_t, size_t) = nullptr;
  static bool looking = false;
  if (!real) {
    if (looking) {
      static unsigned char early[4096];
      return early;
    }
    looking = true;
    real = next<void* (*)(size_t, size_t)>("calloc");
  }
  count(__builtin_return_address(0));
  return real(n, size);
}

extern "C" void* realloc(void* p, size_t size) {
  static auto real = next<void* (*)(void*, size_t)>("realloc");
  count(__builtin_return_address(0));
  return real(p, size);
}

void* operator new(size_t size) {
  count(__builtin_return_address(0));
  static auto real = next<void* (*)(size_t)>("malloc");
  if (void* p = real(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  count(__builtin_return_address(0));
  static auto real = next<void* (*)(size_t)>("malloc");
  if (void* p = real(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

int cv::waitKeyEx(int delay) {
  static auto real = next<int (*)(int)>("_ZN2cv9waitKeyExEi");
  const int key = real(delay);
  ++passes;
  if (log_file && (passes == 1 || passes % 100 == 0)) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    fprintf(log_file,
            "pass %lu at %.6f own_allocations %lu all_allocations %lu cpu %.6f maxrss_kb %ld\n",
            static_cast<unsigned long>(passes), now() - started,
            static_cast<unsigned long>(own_allocations.load()),
            static_cast<unsigned long>(all_allocations.load()), cpu, usage.ru_maxrss);
    fflush(log_file);
  }
  return key;
}

void cv::imshow(const std::string& name, const cv::_InputArray& image) {
  static auto real =
      next<void (*)(const std::string&, const cv::_InputArray&)>("_ZN2cv6imshowERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayE");
  real(name, image);
  if (log_file && name == "gesture") {
    fprintf(log_file, "gesture shown at %.6f after pass %lu\n", now(), static_cast<unsigned long>(passes));
    fflush(log_file);
  }
}
