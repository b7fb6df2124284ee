// Where a layer finds the instance of its state that belongs to the call in
// progress. The run control owns the instances (per call, or for the session)
// and binds each one with a ScopedBinding for as long as it lives; the layer
// reaches it through ContextSlot<T>::Get() behind an accessor of its own
// (e.g. LinePrinter()), so no layer needs to know who owns its state.
//
// Outside any binding (code run outside a call: the tools, benchmarks and
// tests that drive a layer directly) Get() hands out a standby instance,
// default-constructed once per process. Nothing a call binds is ever the
// standby, so a call always starts from the state its owner built, whatever
// ran outside calls before it. Bindings nest: a binding made while another is
// in place restores the outer one when it ends.
//
// Thread rules: a binding is seen only by the thread that made it (the
// pointer is thread_local), so a call binds its state on the thread it runs on
// and another thread, even while that call runs, reaches the standby instance.
// The standby itself is one per process, for code outside calls, which runs on
// one thread at a time (tools, benchmarks, tests); calls never touch it.
#pragma once

template <typename T>
class ContextSlot {
 public:
  // The bound instance, or the standby instance when none is bound: one load,
  // for the layers reach their state in their innermost loops.
  static T& Get() { return *bound_; }
  // The bound instance, or null when none is bound.
  static T* Bound() { return bound_ == &standby_ ? nullptr : bound_; }

 private:
  template <typename>
  friend class ScopedBinding;

  // The standby has static storage: zero-filled before any code runs, then
  // built like any static object. Every thread's slot points at it from the
  // thread's start (an address is a constant, so no thread needs to run
  // anything to set it up), and the slot is never empty.
  static inline T standby_{};
  static inline thread_local T* bound_ = &standby_;
};

// Binds `instance` to its slot for the binding's lifetime; the slot's previous
// binding (or none) is restored at the end. Bindings end in the reverse order
// of their making (members of one owner, or nested scopes).
template <typename T>
class ScopedBinding {
 public:
  explicit ScopedBinding(T& instance) : previous_(ContextSlot<T>::bound_) {
    ContextSlot<T>::bound_ = &instance;
  }
  ~ScopedBinding() { ContextSlot<T>::bound_ = previous_; }
  ScopedBinding(const ScopedBinding&) = delete;
  ScopedBinding& operator=(const ScopedBinding&) = delete;

 private:
  T* previous_;
};
