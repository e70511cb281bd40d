// A replacement of one of the process's replaceable objects (the USB bus,
// the connector, the message box host, the registry, the command starter),
// installed for the life of a scope.
//
// The destructor puts the process's own object back, also when a failing
// assertion leaves the test early, so no fake outlives the test that made
// it. The replacement must outlive the Installed.
#pragma once

namespace testing_support {

template <typename Replaceable>
class Installed {
 public:
  using Setter = void (*)(Replaceable*);
  Installed(Setter set, Replaceable* replacement) : set_(set) { set_(replacement); }
  ~Installed() { set_(nullptr); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  Setter set_;
};

// Installed(platform::net::setConnector, &fake) names the interface from
// the setter, whatever the fake's own class.
template <typename Replaceable, typename Replacement>
Installed(void (*)(Replaceable*), Replacement*) -> Installed<Replaceable>;

}  // namespace testing_support
