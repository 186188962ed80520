// Libraries loaded by path at run time (the PIM add-ins): load, look up an
// exported function, unload when the object goes.
//
// Threads: a Library belongs to its caller.
#pragma once

#include <memory>
#include <string>

namespace plat::library {

class Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library at the Linux path (the whole path, as given); an empty
  // Library when it cannot be loaded (Error() tells why).
  static Library Load(const std::string& path);
  explicit operator bool() const { return handle_ != nullptr; }
  // The address of an exported symbol; null when there is none.
  void* Find(const char* name) const;
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace plat::library
