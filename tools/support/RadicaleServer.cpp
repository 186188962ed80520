/*
 * Runs a Radicale server in a temporary folder for the tests. Start makes the folder, takes a free
 * port and writes the users file and a config that names that port, the users file and a storage
 * folder. It then hands the program to ServerProcess, which waits until the port answers. The
 * destructor stops the process before it removes the folder.
 */
#include "tools/support/RadicaleServer.h"

#include <filesystem>
#include <fstream>

namespace dmtools {
namespace {

constexpr const char* kRadicale = "/usr/bin/radicale";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

bool RadicaleServer::Installed() { return std::filesystem::exists(kRadicale); }

bool RadicaleServer::Start(std::string& error, long maxRequestBytes) {
  char scratch[] = "/tmp/dm-radicale-XXXXXX";
  // mkdtemp replaces the XXXXXX in the array itself, so scratch then holds the path of the folder
  // it made.
  if (!::mkdtemp(scratch)) {
    error = "no scratch folder";
    return false;
  }
  dir_ = scratch;
  // The port must be known before the config is written, because the config's hosts line names it.
  port_ = ServerProcess::FreePort();
  std::string users;
  for (int i = 1; i <= kUsers; ++i) users += "user" + std::to_string(i) + ":secret\n";
  WriteText(dir_ + "/users", users);
  // The max_content_length line is added only when maxRequestBytes is positive; otherwise the
  // server keeps its own limit.
  WriteText(dir_ + "/config",
            "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                (maxRequestBytes > 0 ? "\nmax_content_length = " + std::to_string(maxRequestBytes) : "") +
                "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + dir_ +
                "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
                "[storage]\nfilesystem_folder = " +
                dir_ +
                "/collections\n"
                "[rights]\ntype = owner_only\n[logging]\nlevel = warning\nmask_passwords = True\n");
  return process_.Start({kRadicale, "--config", dir_ + "/config"}, port_, dir_ + "/radicale.log", error);
}

RadicaleServer::~RadicaleServer() {
  process_.Stop();
  std::error_code ignored;
  // The error_code overload reports a failure through ignored instead of throwing from the
  // destructor.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace dmtools
