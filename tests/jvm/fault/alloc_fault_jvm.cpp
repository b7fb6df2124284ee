// The allocation fault injector of the JVM test: preloaded into a JVM
// (LD_PRELOAD), it replaces operator new and delete for the whole process
// (allocating with malloc, so they stay paired) and fails one allocation of
// the form under test, counted on the thread that armed it only, so the
// JVM's own threads are never failed. The Java host arms it around its call
// into the library through the natives below (class AllocFaultHost).
#include <jni.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool armed = false;     // this thread counts its allocations
thread_local bool throwing = false;  // which form it counts and fails
thread_local long counted = 0;       // allocations of that form since arming
thread_local long failAt = 0;        // the one that fails (1-based; 0: none)

void* Allocate(std::size_t size, bool throwingForm) {
  if (armed && throwingForm == throwing && ++counted == failAt) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

extern "C" {

// AllocFaultHost.arm(failAt, throwing): counts this thread's allocations of
// the form `throwing` says from now on, failing number `failAt` (0: none).
JNIEXPORT void JNICALL Java_AllocFaultHost_arm(JNIEnv*, jclass, jlong at, jboolean throwingForm) {
  counted = 0;
  failAt = static_cast<long>(at);
  throwing = throwingForm != JNI_FALSE;
  armed = true;
}

// AllocFaultHost.disarm(): stops counting; the allocations counted.
JNIEXPORT jlong JNICALL Java_AllocFaultHost_disarm(JNIEnv*, jclass) {
  armed = false;
  return static_cast<jlong>(counted);
}

}  // extern "C"
