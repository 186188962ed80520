/*
 * Wraps a dlopen handle as a move-only owner: Load opens the library with all symbols resolved up
 * front, Find looks up exports through the handle, and the destructor or a move-assignment closes
 * the handle held.
 */
#include "platform/library/Library.h"

#include <dlfcn.h>

#include <utility>

namespace plat::library {

Library::~Library() {
  if (handle_) ::dlclose(handle_);
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    if (handle_) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

Library Library::Load(const std::string& path) {
  Library lib;
  if (path.empty()) {
    lib.error_ = "no path";
    return lib;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at first call; RTLD_LOCAL keeps this
  // library's symbols out of later lookups.
  lib.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle_) {
    const char* e = ::dlerror();
    lib.error_ = e ? e : "cannot load";
  }
  return lib;
}

void* Library::Find(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace plat::library
