/*
 * Provides two D-Bus test doubles. PrivateSessionBus starts a dbus-daemon from a written session
 * config, reads the address it prints and points DBUS_SESSION_BUS_ADDRESS at it; its destructor
 * kills the daemon and restores or removes the old value. NotifyTestServer connects to the session
 * bus that variable names, exports a notifications object, claims the well-known name and serves
 * calls on a GLib main loop in a thread of its own. Notify and CloseNotification calls are
 * recorded under a mutex and wake waiters through a condition variable. Tests read the records
 * with Notices, ClosedByCall and the wait methods, and send signals back with InvokeAction and
 * Dismiss; the bus must exist before the server is made.
 */
#include "support/NotifyTestServer.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace dmtest {

namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The interface registered below; the Notify argument list here matches the format string OnCall
// reads it with.
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

}  // namespace

// ---- PrivateSessionBus ----

PrivateSessionBus::PrivateSessionBus() {
  // A session bus that starts no services of its own: a test's call to a
  // service nobody runs fails instead of starting the desktop's program
  // (which would work on the user's own files).
  const char* tmp = std::getenv("TMPDIR");
  // mkstemp replaces the six X's and creates the file, so two tests get different config files.
  std::string config = std::string(tmp && *tmp ? tmp : "/tmp") + "/daymire-test-bus-XXXXXX";
  const int configFd = mkstemp(config.data());
  if (configFd < 0) {
    error_ = "cannot write the bus's configuration";
    return;
  }
  // The config lists no service folders, so the bus starts nothing on demand; its default policy
  // lets any connection own any name and send to any destination.
  const std::string text =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
      "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
      "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  const bool written = write(configFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(configFd);
  if (!written) {
    unlink(config.c_str());
    error_ = "cannot write the bus's configuration";
    return;
  }
  const std::string configArg = "--config-file=" + config;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    unlink(config.c_str());
    error_ = "pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout is the pipe's write end, and --print-address=1 makes the daemon write its
  // address there.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* argv[] = {const_cast<char*>("dbus-daemon"),       const_cast<char*>(configArg.c_str()),
                  const_cast<char*>("--nofork"),          const_cast<char*>("--nopidfile"),
                  const_cast<char*>("--print-address=1"), nullptr};
  // posix_spawnp finds dbus-daemon on PATH; the child inherits this process's environment.
  const int rc = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a daemon that exits without printing makes read return 0
  // and ends the loop early.
  close(out[1]);
  if (rc != 0) {
    error_ = std::string("dbus-daemon: ") + std::strerror(rc);
    pid_ = -1;
    close(out[0]);
    unlink(config.c_str());
    return;
  }
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Collects output until the first newline or 20 s, polling 200 ms at a time.
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  unlink(config.c_str());  // read at start
  const auto end = line.find('\n');
  if (end == std::string::npos) {
    error_ = "dbus-daemon gave no address";
    return;
  }
  // The address is the first line, without its newline.
  address_ = line.substr(0, end);
  // The old value is kept only when one was set, so the destructor knows whether to restore or
  // unset it.
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

// The variable is touched only when address_ is set, which is exactly when the constructor
// replaced it.
PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (!address_.empty()) {
    if (hadPrevious_)
      setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// ---- NotifyTestServer ----

bool NotifyTestServer::Received::HasAction(const std::string& key) const {
  // actions is a flat list of key and label pairs: for {"open", "Open"} HasAction("open") is true
  // but HasAction("Open") is false, since only even positions are keys.
  for (std::size_t i = 0; i < actions.size(); i += 2)
    if (actions[i] == key) return true;
  return false;
}

struct NotifyTestServer::Impl {
  GDBusConnection* connection = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusNodeInfo* info = nullptr;
  guint registration = 0;
  std::thread thread;
  mutable std::mutex lock;
  mutable std::condition_variable changed;
  std::vector<Received> notices;
  std::vector<std::uint32_t> closed;
  std::uint32_t nextId = 1;

  // The flush sends the signal before Emit returns, so a test acting after InvokeAction or Dismiss
  // knows it is on the bus.
  void Emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection, nullptr, kPath, kInterface, signal, parameters, nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }

  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (g_strcmp0(method, "Notify") == 0) {
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      gint32 timeout = 0;
      // &s borrows strings from parameters, so they are copied into r before the call ends; the
      // action iterator is freed and the hints variant unreferenced right after reading.
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions,
                    &hints, &timeout);
      Received r;
      r.appName = app;
      r.icon = icon;
      r.summary = summary;
      r.body = body;
      r.timeoutMs = timeout;
      const gchar* action = nullptr;
      while (g_variant_iter_next(actions, "&s", &action)) r.actions.push_back(action);
      g_variant_iter_free(actions);
      g_variant_unref(hints);
      {
        std::lock_guard g(self->lock);
        // A nonzero replaces id is kept and nextId does not move: new notices get 1 and 2,
        // replacing 1 gives 1 again, and the next new one gets 3.
        r.id = replaces != 0 ? replaces : self->nextId++;
        self->notices.push_back(r);
      }
      // Waiters are woken after the lock is released and recheck their conditions under it.
      self->changed.notify_all();
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", r.id));
    } else if (g_strcmp0(method, "CloseNotification") == 0) {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        std::lock_guard g(self->lock);
        self->closed.push_back(id);
      }
      self->changed.notify_all();
      // The empty reply goes out before the NotificationClosed signal; its reason here is 3, while
      // Dismiss sends 2.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      self->Emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
      const gchar* caps[] = {"actions", "body", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (g_strcmp0(method, "GetServerInformation") == 0) {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(ssss)", "dm-test-notices", "daymire", "1", "1.2"));
    } else {
      // Any other method gets an UnknownMethod error naming it.
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                 method);
    }
  }
};

NotifyTestServer::NotifyTestServer() : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  GError* error = nullptr;
  // Finds the session bus from the environment; without one, error_ is set and ok_ stays false.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    error_ = error ? error->message : "no session bus";
    if (error) g_error_free(error);
    return;
  }
  d.connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!d.connection) {
    error_ = error ? error->message : "cannot connect";
    if (error) g_error_free(error);
    return;
  }
  // If the bus goes away, closing this connection does not end the test process.
  g_dbus_connection_set_exit_on_close(d.connection, FALSE);
  // A context of its own lets the object's calls be handled on the server's thread, not on the
  // test thread's default context.
  d.context = g_main_context_new();
  d.loop = g_main_loop_new(d.context, FALSE);
  d.info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&Impl::OnCall, nullptr, nullptr, {}};
  // Registering while this context is the thread default ties method dispatch to it; popping
  // restores the caller's default.
  g_main_context_push_thread_default(d.context);
  d.registration = g_dbus_connection_register_object(d.connection, kPath, d.info->interfaces[0], &vtable, &d,
                                                     nullptr, &error);
  g_main_context_pop_thread_default(d.context);
  if (d.registration == 0) {
    error_ = error ? error->message : "cannot register";
    if (error) g_error_free(error);
    return;
  }
  // RequestName runs synchronously here, before the loop thread starts, with a 10 s timeout.
  GVariant* reply =
      g_dbus_connection_call_sync(d.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kName, 4u),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) {
    error_ = error ? error->message : "RequestName failed";
    if (error) g_error_free(error);
    return;
  }
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // Any reply code other than 1 is taken to mean the name is held elsewhere.
  if (result != 1) {
    error_ = "the name is owned by another process";
    return;
  }
  // The thread captures only the context and loop pointers it needs.
  GMainContext* context = d.context;
  GMainLoop* loop = d.loop;
  // Runs the loop with the context as this thread's default, so OnCall runs on this thread until
  // the loop is quit.
  d.thread = std::thread([context, loop] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
  // Set only after every step succeeded; any earlier return leaves error_ explaining why.
  ok_ = true;
}

// The loop is quit and its thread joined first, so OnCall cannot run while Impl is being torn
// down.
NotifyTestServer::~NotifyTestServer() {
  Impl& d = *impl_;
  if (d.thread.joinable()) {
    g_main_loop_quit(d.loop);
    d.thread.join();
  }
  // After unregistering, events still queued on the context are handled before the connection is
  // closed.
  if (d.connection) {
    if (d.registration) g_dbus_connection_unregister_object(d.connection, d.registration);
    if (d.context)
      while (g_main_context_iteration(d.context, FALSE)) {
      }
    g_dbus_connection_close_sync(d.connection, nullptr, nullptr);
    g_object_unref(d.connection);
  }
  if (d.info) g_dbus_node_info_unref(d.info);
  if (d.loop) g_main_loop_unref(d.loop);
  if (d.context) g_main_context_unref(d.context);
}

// Copies under the lock, since OnCall appends from the loop thread.
std::vector<NotifyTestServer::Received> NotifyTestServer::Notices() const {
  std::lock_guard g(impl_->lock);
  return impl_->notices;
}

std::vector<std::uint32_t> NotifyTestServer::ClosedByCall() const {
  std::lock_guard g(impl_->lock);
  return impl_->closed;
}

// The predicate is checked before any wait, so a condition already met returns true at once; after
// the timeout the predicate's last value is returned. condition runs while the lock is held, so it
// must not call Notices or ClosedByCall.
bool NotifyTestServer::WaitFor(const std::function<bool(const std::vector<Received>&)>& condition,
                               int timeoutMs) const {
  std::unique_lock g(impl_->lock);
  return impl_->changed.wait_for(g, std::chrono::milliseconds(timeoutMs),
                                 [&] { return condition(impl_->notices); });
}

bool NotifyTestServer::WaitForCount(std::size_t count, int timeoutMs) const {
  // Example: WaitForCount(2, t) is true once two or more notices are recorded; a replacement
  // counts as an entry of its own.
  return WaitFor([count](const std::vector<Received>& n) { return n.size() >= count; }, timeoutMs);
}

// Woken by the same condition variable, which both Notify and CloseNotification signal.
bool NotifyTestServer::WaitForClosed(std::uint32_t id, int timeoutMs) const {
  std::unique_lock g(impl_->lock);
  return impl_->changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    for (std::uint32_t c : impl_->closed)
      if (c == id) return true;
    return false;
  });
}

// Emitted from the calling thread on the shared connection; the id is not checked against recorded
// notices.
void NotifyTestServer::InvokeAction(std::uint32_t id, const std::string& key) {
  impl_->Emit("ActionInvoked", g_variant_new("(us)", id, key.c_str()));
}

void NotifyTestServer::Dismiss(std::uint32_t id) {
  impl_->Emit("NotificationClosed", g_variant_new("(uu)", id, 2u));
}

}  // namespace dmtest
