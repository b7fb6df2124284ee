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
// Binding and reading are not synchronised: one call runs at a time (the call
// lock), and the state it binds is used only by that call.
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
  // built like any static object. The slot points at it from the start
  // (an address is a constant), so the slot is never empty.
  static inline T standby_{};
  static inline T* bound_ = &standby_;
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
