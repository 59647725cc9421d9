#pragma once
// A module switch set for one scope: the value it had comes back when the scope ends, however
// the scope is left. The switch is given by its getter and setter pair.

class ScopedSwitch {
 public:
  using Getter = bool (*)();
  using Setter = void (*)(bool);

  ScopedSwitch(Getter get, Setter set, bool value) : set_(set), saved_(get()) { set_(value); }
  ~ScopedSwitch() { set_(saved_); }
  ScopedSwitch(const ScopedSwitch&) = delete;
  ScopedSwitch& operator=(const ScopedSwitch&) = delete;

 private:
  Setter set_;
  bool saved_;
};
