/*
 * Starts gnome-keyring-daemon for a test with its own home and waits until it owns
 * org.freedesktop.secrets on the session bus this process names. The constructor needs
 * DBUS_SESSION_BUS_ADDRESS set already. It then builds an environment whose HOME and XDG folders
 * lie in home_, spawns the daemon in login mode with the keyring password on its stdin, waits for
 * its control socket, and runs a second --start process for the secrets component. Finally it
 * polls the bus until that name has an owner. Any failed step leaves a message in error_ and
 * returns, so ok() is true only when every step succeeded.
 */
#include "support/KeyringTestService.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/threads/Thread.h"

extern char** environ;

namespace dmtest {

namespace {

constexpr char kDaemon[] = "/usr/bin/gnome-keyring-daemon";

// Asks the bus daemon itself whether any connection owns the secrets name, waiting at most 2 s for
// the answer.
bool NameOwned(GDBusConnection* bus) {
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  // A failed or timed-out call counts as "not owned", so the caller simply polls again until its
  // deadline.
  if (!owned) return false;
  gboolean has = FALSE;
  g_variant_get(owned, "(b)", &has);
  g_variant_unref(owned);
  return has;
}

}  // namespace

// X_OK: the file must exist and be executable by this process.
bool KeyringTestService::Installed() { return access(kDaemon, X_OK) == 0; }

KeyringTestService::KeyringTestService() {
  const std::string bus =
      std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  // An unset or empty address stops here, before any folder is made or process spawned.
  if (bus.empty()) {
    error_ = "no session bus (make a PrivateSessionBus first)";
    return;
  }
  const std::string home = home_.str();
  // The run folder becomes XDG_RUNTIME_DIR, where the daemon makes its control socket.
  std::filesystem::create_directories(home_.path() / "run");
  // Mode 0700 lets only the owner into the runtime folder.
  chmod((home_.path() / "run").c_str(), 0700);
  // The daemon's environment: this one, its folders below the test's own.
  std::vector<std::string> env;
  // Copies every inherited variable except the five listed, so no inherited value of these reaches
  // the daemon; four of them are then set to folders of home_.
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0 ||
        v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
        v.rfind("GNOME_KEYRING_CONTROL=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_DATA_HOME=" + home + "/data");
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
  std::vector<char*> envp;
  // envp points into env's strings, so env must stay alive and unchanged through both spawns
  // below.
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  int in[2];
  // Both ends are close-on-exec; the dup2 action gives the child a copy of the read end as fd 0
  // without that flag, so only its stdin keeps the pipe.
  if (pipe2(in, O_CLOEXEC) != 0) {
    error_ = "pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(kDaemon), const_cast<char*>("--foreground"), const_cast<char*>("--login"),
                  nullptr};
  const int rc = posix_spawn(&pid_, kDaemon, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent keeps only the write end; once that is closed the daemon sees the end of its input
  // after the password.
  close(in[0]);
  if (rc != 0) {
    close(in[1]);
    pid_ = -1;
    error_ = std::string(kDaemon) + ": " + std::strerror(rc);
    return;
  }
  // The login keyring's own password (made with it, then unlocked by it).
  const char password[] = "daymire-test-keyring";
  // The password goes without a trailing newline; success means every byte was written in one
  // call.
  const bool written =
      write(in[1], password, sizeof password - 1) == static_cast<ssize_t>(sizeof password - 1);
  close(in[1]);
  if (!written) {
    error_ = "the daemon took no password";
    return;
  }
  // The login keyring is made (or unlocked) with that password; then the
  // secrets component starts on the bus, asked through the daemon's control
  // socket (without the socket, --start would start a daemon of its own).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The socket is polled every 50 ms; the same 20 s deadline also bounds the later wait for the
  // bus name.
  const std::filesystem::path control = home_.path() / "run" / "keyring" / "control";
  while (!std::filesystem::exists(control) && std::chrono::steady_clock::now() < deadline)
    plat::Thread::SleepReal(50);
  if (!std::filesystem::exists(control)) {
    error_ = "gnome-keyring-daemon made no control socket within 20 s";
    return;
  }
  // The starter gets the same environment, so its XDG_RUNTIME_DIR leads to the running daemon's
  // socket; it must exit normally with status 0.
  pid_t starter = -1;
  char* startArgv[] = {const_cast<char*>(kDaemon), const_cast<char*>("--start"),
                       const_cast<char*>("--components=secrets"), nullptr};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int started = posix_spawn(&starter, kDaemon, &actions, nullptr, startArgv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started != 0 || waitpid(starter, &status, 0) != starter || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    error_ = "gnome-keyring-daemon --start --components=secrets failed";
    return;
  }
  // A separate connection used only to poll for the name owner, closed again right after.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      bus.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!connection) {
    error_ = "cannot reach the private session bus";
    return;
  }
  bool owned = false;
  // Because the deadline is shared, the socket wait and the name wait together take at most about
  // 20 s.
  while (!(owned = NameOwned(connection)) && std::chrono::steady_clock::now() < deadline)
    plat::Thread::SleepReal(50);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  if (!owned) error_ = "gnome-keyring-daemon did not take org.freedesktop.secrets within 20 s";
}

// pid_ stays -1 only when the first spawn failed; after any later failure the daemon is still
// running and is stopped here.
KeyringTestService::~KeyringTestService() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace dmtest
