/*
 * Keeps, looks up and forgets account passwords through libsecret's blocking calls, each taken
 * under one process-wide mutex so that the calls run one at a time. Each call first checks on the
 * session bus that the secret service either owns its name or can be activated, so a missing
 * service yields a reason instead of a wait. The libsecret call then runs with a fresh
 * GCancellable that a Watchdog thread cancels after kTimeoutMs. The Watchdog's destructor wakes
 * and joins its thread before the cancellable is released. GLib errors become reason strings
 * through gio::TakeError.
 */
#include "platform/secret/Keyring.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gio/GioError.h"

namespace plat::secret {

namespace {

constexpr char kServiceName[] = "org.freedesktop.secrets";

const SecretSchema* Schema() {
  // The schema is static so that the pointer handed to libsecret stays valid for every call. The
  // entry with a null name ends the attribute list.
  static const SecretSchema schema = {"org.daymire.Account",
                                      SECRET_SCHEMA_NONE,
                                      {{"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

std::mutex& CallLock() {
  static std::mutex lock;
  return lock;
}


// Cancels `cancellable` when the call it guards takes longer than kTimeoutMs.
class Watchdog {
 public:
  explicit Watchdog(GCancellable* cancellable)
      : thread_([this, cancellable] {
          std::unique_lock<std::mutex> hold(lock_);
          // The predicate guards against spurious wake-ups. wait_for returns false only when the
          // time ran out with over_ still false, and only then is the call cancelled.
          if (!done_.wait_for(hold, std::chrono::milliseconds(Keyring::kTimeoutMs), [this] { return over_; }))
            g_cancellable_cancel(cancellable);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // over_ is set under the lock, so the thread cannot miss it between its check and its wait.
      over_ = true;
    }
    done_.notify_one();
    // The thread is joined before the caller unrefs the cancellable, so the thread never cancels a
    // released object.
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool over_ = false;
  std::thread thread_;
};

// Whether the service's name has an owner or can be started.
bool ServiceOnBus(GDBusConnection* bus, std::string& why) {
  GError* error = nullptr;
  GVariant* owned =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kServiceName),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!owned) {
    why = gio::TakeError(error, "the session bus does not answer");
    return false;
  }
  gboolean has = FALSE;
  g_variant_get(owned, "(b)", &has);
  g_variant_unref(owned);
  // An owned name means the service is running now.
  if (has) return true;
  // Otherwise the service may still be one the bus can start on demand.
  GVariant* names = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
      nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!names) {
    why = gio::TakeError(error, "the session bus does not answer");
    return false;
  }
  GVariantIter* iter = nullptr;
  const gchar* name = nullptr;
  bool startable = false;
  g_variant_get(names, "(as)", &iter);
  while (!startable && g_variant_iter_next(iter, "&s", &name)) startable = std::string(name) == kServiceName;
  g_variant_iter_free(iter);
  g_variant_unref(names);
  if (!startable)
    why = "no secret service on the session bus (no program offers " + std::string(kServiceName) + ")";
  return startable;
}

bool Reachable(std::string& why) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    why = gio::TakeError(error, "no session bus");
    return false;
  }
  const bool ok = ServiceOnBus(bus, why);
  g_object_unref(bus);
  return ok;
}

}  // namespace

bool Keyring::Available(std::string& why) {
  std::lock_guard<std::mutex> hold(CallLock());
  return Reachable(why);
}

bool Keyring::Store(const AccountKey& key, const std::string& label, const std::string& password,
                    std::string& error) {
  std::lock_guard<std::mutex> hold(CallLock());
  // The reachability check uses its own 5000 ms bus timeouts and is not covered by the Watchdog.
  if (!Reachable(error)) return false;
  GCancellable* cancellable = g_cancellable_new();
  GError* failure = nullptr;
  gboolean stored = FALSE;
  {
    Watchdog watch(cancellable);
    stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                        cancellable, &failure, "address", key.address.c_str(), "user",
                                        key.user.c_str(), nullptr);
  }
  // The cancellable is released only after the Watchdog's scope has ended and its thread has been
  // joined.
  g_object_unref(cancellable);
  if (!stored) error = gio::TakeError(failure, "the secret service did not keep the password");
  return stored;
}

Found Keyring::Lookup(const AccountKey& key, std::string& password, std::string& error) {
  std::lock_guard<std::mutex> hold(CallLock());
  password.clear();
  if (!Reachable(error)) return Found::kFailed;
  GCancellable* cancellable = g_cancellable_new();
  GError* failure = nullptr;
  gchar* found = nullptr;
  {
    Watchdog watch(cancellable);
    found = secret_password_lookup_sync(Schema(), cancellable, &failure, "address", key.address.c_str(),
                                        "user", key.user.c_str(), nullptr);
  }
  g_object_unref(cancellable);
  // A set error wins, so the result is kFailed even when a string came back; that string is freed
  // first.
  if (failure) {
    if (found) secret_password_free(found);
    error = gio::TakeError(failure, "the secret service did not give the password");
    return Found::kFailed;
  }
  // No string and no error means nothing is kept for these attributes.
  if (!found) return Found::kNo;
  password = found;
  secret_password_free(found);
  return Found::kYes;
}

bool Keyring::Clear(const AccountKey& key, std::string& error) {
  std::lock_guard<std::mutex> hold(CallLock());
  if (!Reachable(error)) return false;
  GCancellable* cancellable = g_cancellable_new();
  GError* failure = nullptr;
  {
    Watchdog watch(cancellable);
    // The return value is ignored and only an error counts, so clearing a password that was never
    // kept succeeds.
    secret_password_clear_sync(Schema(), cancellable, &failure, "address", key.address.c_str(), "user",
                               key.user.c_str(), nullptr);
  }
  g_object_unref(cancellable);
  if (failure) {
    error = gio::TakeError(failure, "the secret service did not forget the password");
    return false;
  }
  return true;
}

}  // namespace plat::secret
