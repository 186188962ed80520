/*
 * Runs a Xandikos server in a temporary folder. Start makes the folder and takes a free port, then
 * hands the command line to ServerProcess. The destructor stops the process and then removes the
 * folder.
 */
#include "tools/support/XandikosServer.h"

#include <filesystem>

namespace dmtools {
namespace {

constexpr const char* kXandikos = "/usr/bin/xandikos";

}  // namespace

bool XandikosServer::Installed() { return std::filesystem::exists(kXandikos); }

bool XandikosServer::Start(std::string& error) {
  char scratch[] = "/tmp/dm-xandikos-XXXXXX";
  if (!::mkdtemp(scratch)) {
    error = "no scratch folder";
    return false;
  }
  dir_ = scratch;
  port_ = ServerProcess::FreePort();
  // The same port goes both to the server's -p option and to ServerProcess, which waits until it
  // answers.
  return process_.Start(
      {kXandikos, "--defaults", "-d", dir_ + "/data", "-l", "127.0.0.1", "-p", std::to_string(port_)}, port_,
      dir_ + "/xandikos.log", error);
}

XandikosServer::~XandikosServer() {
  process_.Stop();
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace dmtools
