// Desktop notifications with actions, through the freedesktop notification
// service on the user's session bus (org.freedesktop.Notifications).
//
// A Notifier keeps a private connection to the session bus and a thread of its
// own on which the service's answers arrive: the user's choice of an action
// (ActionInvoked) and the end of a notice (NotificationClosed). Both are handed
// to the handlers given at construction, on that thread: keep them short.
//
// Without a session bus (no address, a headless machine) Connect fails and the
// caller reports its notices some other way (the log, the trace).
//
// Threads: Show and Close may be called from any thread; the handlers never
// run after the destructor has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::notify {

// The service's well-known name, object path and interface.
inline constexpr char kServiceName[] = "org.freedesktop.Notifications";
inline constexpr char kServicePath[] = "/org/freedesktop/Notifications";
inline constexpr char kServiceInterface[] = "org.freedesktop.Notifications";

// The action key of a click on the notice itself.
inline constexpr char kDefaultAction[] = "default";

// Why a notice closed (NotificationClosed's reason).
enum class CloseReason : std::uint32_t { kExpired = 1, kDismissed = 2, kClosedByCall = 3, kUndefined = 4 };

struct Action {
  std::string key;    // handed back when chosen
  std::string label;  // UTF-8, shown on the button
};

struct Notice {
  std::string appName = "Daymire";
  std::string icon;     // a freedesktop icon name, or empty
  std::string summary;  // UTF-8
  std::string body;     // UTF-8; plain text (markup characters are escaped)
  std::vector<Action> actions;
  std::string category;      // the "category" hint, or empty
  std::string desktopEntry;  // the "desktop-entry" hint, or empty
  bool urgent = false;       // urgency 2 (else 1)
  // Milliseconds before the notice goes by itself; 0 never, -1 the service's choice.
  std::int32_t timeoutMs = 0;
  // The id of a notice to replace (0: a new one).
  std::uint32_t replaces = 0;
};

class Notifier {
 public:
  using ActionHandler = std::function<void(std::uint32_t id, const std::string& key)>;
  using CloseHandler = std::function<void(std::uint32_t id, CloseReason reason)>;

  Notifier(ActionHandler onAction, CloseHandler onClose);
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Connects to the session bus (again after a failure). True when connected;
  // else error() says why.
  bool Connect();
  bool Connected() const;
  // Shows a notice; its id (> 0), or 0 with the reason in error (when given)
  // when the service did not take it (none runs, it answered an error, or it
  // did not answer within a few seconds).
  std::uint32_t Show(const Notice& notice, std::string* error = nullptr);
  // Withdraws a notice shown before. False when the service refused.
  bool Close(std::uint32_t id);
  // The service's name and version ("name version"), empty when none answers.
  std::string ServerInfo();
  std::string error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Escapes the characters the service may read as markup (& < >).
std::string EscapeBody(const std::string& text);

}  // namespace plat::notify
