// A sanitized copy's translated-module memory, mapped outside the sanitizers' heap. The
// translator's runtime takes a module's 2 GiB from calloc, and the address sanitizer marks the
// whole allocation's shadow as it hands it out and again as it takes it back: seconds of page
// faults a boot. The module's own C is built without the sanitizers, so nothing it would check
// is lost. Linked with --wrap=calloc,--wrap=free (qel_add_sanitized_test's MODULE); the memory
// is never grown, so realloc never sees it.
#include <pthread.h>
#include <stddef.h>
#include <sys/mman.h>

void* __real_calloc(size_t count, size_t size);
void __real_free(void* pointer);

// Only a module's memory is this large; a few modules live at once in a test.
static const size_t kModuleSized = (size_t)1 << 30;
enum { kMappedAtOnce = 8 };
static struct {
  void* at;
  size_t bytes;
} mapped[kMappedAtOnce];
static int live;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

void* __wrap_calloc(size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes) || bytes < kModuleSized)
    return __real_calloc(count, size);
  void* at = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return NULL;
  pthread_mutex_lock(&lock);
  for (int k = 0; k < kMappedAtOnce; ++k) {
    if (!mapped[k].at) {
      mapped[k].at = at;
      mapped[k].bytes = bytes;
      __atomic_add_fetch(&live, 1, __ATOMIC_RELEASE);
      pthread_mutex_unlock(&lock);
      return at;
    }
  }
  pthread_mutex_unlock(&lock);
  munmap(at, bytes);
  return __real_calloc(count, size);
}

void __wrap_free(void* pointer) {
  if (pointer && __atomic_load_n(&live, __ATOMIC_ACQUIRE) > 0) {
    size_t bytes = 0;
    pthread_mutex_lock(&lock);
    for (int k = 0; k < kMappedAtOnce; ++k) {
      if (mapped[k].at == pointer) {
        bytes = mapped[k].bytes;
        mapped[k].at = NULL;
        __atomic_sub_fetch(&live, 1, __ATOMIC_RELEASE);
        break;
      }
    }
    pthread_mutex_unlock(&lock);
    if (bytes) {
      munmap(pointer, bytes);
      return;
    }
  }
  __real_free(pointer);
}
