// The user's locale as the environment names it (LC_ALL), for the lifetime of a scope: what
// the number fields take their decimal separator from.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class UserLocale {
 public:
  explicit UserLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) saved_ = old;
    setenv("LC_ALL", name, 1);
  }
  ~UserLocale() {
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace testsupport
