/*
 * Gives each test its own folder: the constructor asks mkdtemp for a unique name under the system
 * temporary directory, and the destructor deletes it with everything inside. Write and Read reach
 * files by paths relative to it.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dmtest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dmtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern then holds the real name; on
  // failure it throws, so no TempDir exists without a folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form keeps the destructor from throwing if removal fails.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dmtest
