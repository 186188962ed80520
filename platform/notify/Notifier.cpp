/*
 * Talks to the desktop notification service over a private session-bus connection. Connect builds
 * the connection, subscribes to ActionInvoked and NotificationClosed on a new main context, and
 * starts a thread that runs a loop on that context, so OnSignal and the handlers run on that
 * thread. Show, Close and ServerInfo take a reference to the connection under the lock and make
 * their blocking calls outside it. Disconnect, called under the lock from Connect and the
 * destructor, stops the loop thread first, then unsubscribes, closes the connection and frees the
 * context.
 */
#include "platform/notify/Notifier.h"

#include <gio/gio.h>

#include <mutex>
#include <thread>

#include "platform/gio/GioError.h"

namespace plat::notify {

namespace {

// Each synchronous call to the service waits at most this long for a reply.
constexpr int kCallTimeoutMs = 5000;


}  // namespace

// The handlers are set at construction and read on the loop thread without the lock.
struct Notifier::Impl {
  ActionHandler onAction;
  CloseHandler onClose;
  mutable std::mutex lock;  // connection, subscriptions and error
  GDBusConnection* connection = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  guint actionSub = 0;
  guint closedSub = 0;
  std::string error;

  // Runs on the loop thread with the Impl as data. Each shape is checked before g_variant_get,
  // which needs the exact type, so signals of any other shape are ignored.
  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      guint32 id = 0;
      const gchar* key = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &key);
      if (self->onAction) self->onAction(id, key ? key : "");
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 id = 0, reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      // Reasons outside 1 to 4 become kUndefined: a reason of 7 reaches onClose as kUndefined.
      if (reason < 1 || reason > 4) reason = static_cast<guint32>(CloseReason::kUndefined);
      if (self->onClose) self->onClose(id, static_cast<CloseReason>(reason));
    }
  }

  // Called with the lock held. OnSignal never takes the lock, so joining the loop thread here
  // cannot wait on this thread.
  void Disconnect() {
    if (thread.joinable()) {
      // The quit is queued on the loop's own context: quitting the loop
      // directly could come before its thread has started to run it, and the
      // run would then never end.
      GSource* quit = g_idle_source_new();
      g_source_set_callback(
          quit,
          [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
          },
          loop, nullptr);
      g_source_attach(quit, context);
      g_source_unref(quit);
      thread.join();
    }
    if (connection) {
      if (actionSub) g_dbus_connection_signal_unsubscribe(connection, actionSub);
      if (closedSub) g_dbus_connection_signal_unsubscribe(connection, closedSub);
      actionSub = closedSub = 0;
      // Pending unsubscription callbacks belong to our context: run them out.
      while (g_main_context_iteration(context, FALSE)) {
      }
      // Resetting each pointer lets a second Disconnect, from a later Connect or the destructor,
      // pass over what is already freed.
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
      connection = nullptr;
    }
    if (loop) g_main_loop_unref(loop);
    loop = nullptr;
    if (context) g_main_context_unref(context);
    context = nullptr;
  }
};

Notifier::Notifier(ActionHandler onAction, CloseHandler onClose) : impl_(std::make_unique<Impl>()) {
  impl_->onAction = std::move(onAction);
  impl_->onClose = std::move(onClose);
}

// Once Disconnect has joined the loop thread, no handler runs any more.
Notifier::~Notifier() {
  std::lock_guard g(impl_->lock);
  impl_->Disconnect();
}

// An open connection is kept. A closed one, as after the bus went away, is torn down and rebuilt.
bool Notifier::Connect() {
  Impl& d = *impl_;
  std::lock_guard g(d.lock);
  if (d.connection && !g_dbus_connection_is_closed(d.connection)) return true;
  d.Disconnect();
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    d.error = gio::TakeError(error, "no session bus");
    return false;
  }
  // A connection of its own rather than the shared bus, so closing it in Disconnect touches no
  // other user of the bus; the message-bus flag registers it on the bus.
  d.connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!d.connection) {
    d.error = gio::TakeError(error, "cannot connect to the session bus");
    return false;
  }
  // A lost bus then only closes the connection; Connected reports false and Connect builds a new
  // one.
  g_dbus_connection_set_exit_on_close(d.connection, FALSE);
  // Signals are dispatched in the context that was the thread's default when
  // subscribing: ours, iterated by our own thread.
  d.context = g_main_context_new();
  d.loop = g_main_loop_new(d.context, FALSE);
  g_main_context_push_thread_default(d.context);
  // Any sender is accepted; &d stays valid while the Notifier lives, and Disconnect unsubscribes
  // before the Impl is freed.
  d.actionSub = g_dbus_connection_signal_subscribe(d.connection, nullptr, kServiceInterface, "ActionInvoked",
                                                   kServicePath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                   &Impl::OnSignal, &d, nullptr);
  d.closedSub = g_dbus_connection_signal_subscribe(d.connection, nullptr, kServiceInterface,
                                                   "NotificationClosed", kServicePath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnSignal, &d, nullptr);
  g_main_context_pop_thread_default(d.context);
  GMainContext* context = d.context;
  GMainLoop* loop = d.loop;
  // Captures only the context and loop, and runs until Disconnect queues the quit.
  d.thread = std::thread([context, loop] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
  d.error.clear();
  return true;
}

bool Notifier::Connected() const {
  std::lock_guard g(impl_->lock);
  return impl_->connection && !g_dbus_connection_is_closed(impl_->connection);
}

std::uint32_t Notifier::Show(const Notice& notice, std::string* error) {
  Impl& d = *impl_;
  GDBusConnection* connection = nullptr;
  {
    std::lock_guard g(d.lock);
    // The extra reference keeps the object alive if Disconnect drops its own meanwhile. The lock
    // is released before the call, which may block for up to kCallTimeoutMs.
    if (d.connection) connection = static_cast<GDBusConnection*>(g_object_ref(d.connection));
  }
  if (!connection) {
    if (error) *error = "not connected";
    return 0;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions travel as one flat list of key, label pairs: {"default", "Open"} becomes ["default",
  // "Open"].
  for (const Action& a : notice.actions) {
    g_variant_builder_add(&actions, "s", a.key.c_str());
    g_variant_builder_add(&actions, "s", a.label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Per the notification spec, urgency 2 is critical and 1 is normal.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(notice.urgent ? 2 : 1));
  if (!notice.category.empty())
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string(notice.category.c_str()));
  if (!notice.desktopEntry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notice.desktopEntry.c_str()));
  // Texts that are not valid UTF-8 would abort the variant: replace the bad bytes.
  auto valid = [](const std::string& s) {
    gchar* v = g_utf8_make_valid(s.c_str(), static_cast<gssize>(s.size()));
    std::string out = v;
    g_free(v);
    return out;
  };
  const std::string summary = valid(notice.summary);
  // Escaped before validation: "a<b & c" is sent as "a&lt;b &amp; c".
  const std::string body = valid(EscapeBody(notice.body));
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kServiceName, kServicePath, kServiceInterface, "Notify",
      g_variant_new("(susssasa{sv}i)", valid(notice.appName).c_str(), notice.replaces, notice.icon.c_str(),
                    summary.c_str(), body.c_str(), &actions, &hints, notice.timeoutMs),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &failure);
  g_object_unref(connection);
  if (!reply) {
    const std::string why = gio::TakeError(failure, "Notify");
    if (error) *error = why;
    std::lock_guard g(d.lock);
    d.error = why;
    return 0;
  }
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  // An id of 0 is returned as given; only the caller's error is set, not error().
  if (id == 0 && error) *error = "the service gave no id";
  return id;
}

bool Notifier::Close(std::uint32_t id) {
  Impl& d = *impl_;
  GDBusConnection* connection = nullptr;
  {
    std::lock_guard g(d.lock);
    if (d.connection) connection = static_cast<GDBusConnection*>(g_object_ref(d.connection));
  }
  if (!connection) return false;
  GError* failure = nullptr;
  // With no reply type given, any reply counts as success.
  GVariant* reply = g_dbus_connection_call_sync(connection, kServiceName, kServicePath, kServiceInterface,
                                                "CloseNotification", g_variant_new("(u)", id), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &failure);
  g_object_unref(connection);
  if (!reply) {
    std::lock_guard g(d.lock);
    d.error = gio::TakeError(failure, "CloseNotification");
    return false;
  }
  g_variant_unref(reply);
  return true;
}

std::string Notifier::ServerInfo() {
  Impl& d = *impl_;
  GDBusConnection* connection = nullptr;
  {
    std::lock_guard g(d.lock);
    if (d.connection) connection = static_cast<GDBusConnection*>(g_object_ref(d.connection));
  }
  if (!connection) return {};
  GVariant* reply = g_dbus_connection_call_sync(connection, kServiceName, kServicePath, kServiceInterface,
                                                "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  g_object_unref(connection);
  if (!reply) return {};
  const gchar *name = nullptr, *vendor = nullptr, *version = nullptr, *protocolVersion = nullptr;
  // The &s strings borrow from the reply, so info is built before the reply is released; a name
  // "n" and a version "2" give "n 2".
  g_variant_get(reply, "(&s&s&s&s)", &name, &vendor, &version, &protocolVersion);
  std::string info = std::string(name) + " " + version;
  g_variant_unref(reply);
  return info;
}

// The last failure of Connect, Show or Close. Only a successful Connect clears it.
std::string Notifier::error() const {
  std::lock_guard g(impl_->lock);
  return impl_->error;
}

// Works byte by byte. UTF-8 continuation bytes never equal these ASCII characters, so multi-byte
// text passes through unchanged, and so do quotes.
std::string EscapeBody(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace plat::notify
