/*
 * Asks the desktop's file chooser portal on the session bus for a file to open or save, and blocks
 * until the answer comes. ChooseFileThroughPortal first checks that the portal's name has an
 * owner. It then derives the request object path from the bus's unique name and a fresh token,
 * subscribes to that path's Response signal on a private main context, and calls OpenFile or
 * SaveFile. After that it pumps the context until OnResponse marks the shared Waiter answered, and
 * maps the response code and URI into a FileChoice.
 */
#include "platform/xdg/FileChooserPortal.h"

#include <gio/gio.h>

#include "platform/gio/GioError.h"
#include "platform/threads/Thread.h"

namespace plat::xdg {

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";


GDBusConnection* SessionBus(std::string& error) {
  GError* e = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  if (!bus) error = gio::TakeError(e, "no session bus");
  return bus;
}

// Asks the bus daemon's NameHasOwner with a 2000 ms timeout; a failed call or a bad reply counts
// as no portal, and its error is dropped.
bool PortalOnBus(GDBusConnection* bus) {
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kPortalName),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean has = FALSE;
  g_variant_get(reply, "(b)", &has);
  g_variant_unref(reply);
  return has != FALSE;
}

// The request object the portal will answer on, known before the call so
// that no answer can come before we listen.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  // A unique name such as ":1.42" loses its colon and has its dots turned into underscores, giving
  // "1_42", so token "daymire3" yields "/org/freedesktop/portal/desktop/request/1_42/daymire3".
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Shared with OnResponse through the subscription's user data; response starts at 2, which the
// caller maps to neither chosen nor cancelled.
struct Waiter {
  bool answered = false;
  guint32 response = 2;
  std::string path;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
  auto* w = static_cast<Waiter*>(data);
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &w->response, &results);
  if (results) {
    const gchar** uris = nullptr;
    // "^a&s" gives a new array of strings borrowed from the dictionary, so only the array is
    // freed. Only the first URI is kept, and a URI that is not a local file leaves path empty,
    // which the caller treats as cancelled.
    if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
      if (gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr)) {
        w->path = file;
        g_free(file);
      }
    }
    g_free(uris);
    g_variant_unref(results);
  }
  w->answered = true;
}

// Builds the a(sa(us)) filter list: one entry per FileFilter with its label, each pattern sent
// with kind 0 next to its text.
GVariant* Filters(const std::vector<FileFilter>& filters) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
  for (const FileFilter& f : filters) {
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    for (const std::string& p : f.patterns) g_variant_builder_add(&patterns, "(us)", 0u, p.c_str());
    g_variant_builder_add(&list, "(s@a(us))", f.label.c_str(), g_variant_builder_end(&patterns));
  }
  return g_variant_builder_end(&list);
}

}  // namespace

bool FileChooserPortalRuns() {
  std::string error;
  GDBusConnection* bus = SessionBus(error);
  if (!bus) return false;
  const bool runs = PortalOnBus(bus);
  g_object_unref(bus);
  return runs;
}

FileChoice ChooseFileThroughPortal(const FileChoiceRequest& request, const std::function<void()>& idle) {
  FileChoice choice;
  GDBusConnection* bus = SessionBus(choice.error);
  if (!bus) return choice;
  if (!PortalOnBus(bus)) {
    choice.error = "no file chooser portal on the session bus";
    g_object_unref(bus);
    return choice;
  }
  // Numbers each request so repeated dialogs in this process get distinct tokens and request
  // paths.
  static int counter = 0;
  const std::string token = "daymire" + std::to_string(++counter);
  const std::string requestPath = RequestPath(bus, token);

  // A signal subscription dispatches on the thread-default context current when it is made, so the
  // private context is pushed first; pumping it then runs OnResponse on this thread only.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Waiter waiter;
  // Subscribed before the method call, so a Response sent right after the call returns cannot be
  // missed.
  const guint subscription =
      g_dbus_connection_signal_subscribe(bus, kPortalName, kRequestInterface, "Response", requestPath.c_str(),
                                         nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &OnResponse, &waiter, nullptr);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  // handle_token must equal the token in requestPath, or the portal would answer on an object
  // nobody listens to.
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  if (!request.filters.empty()) g_variant_builder_add(&options, "{sv}", "filters", Filters(request.filters));
  if (request.save && !request.currentName.empty())
    g_variant_builder_add(&options, "{sv}", "current_name",
                          g_variant_new_string(request.currentName.c_str()));
  if (request.save && !request.currentFolder.empty())
    g_variant_builder_add(&options, "{sv}", "current_folder",
                          g_variant_new_bytestring(request.currentFolder.c_str()));
  GError* e = nullptr;
  // The empty first argument is the parent window identifier. The 10000 ms timeout covers only the
  // return of the request handle; the user's answer arrives later as the signal.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, kChooserInterface, request.save ? "SaveFile" : "OpenFile",
      g_variant_new("(ss@a{sv})", "", request.title.c_str(), g_variant_builder_end(&options)),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &e);
  if (!reply) {
    choice.error = gio::TakeError(e, "the portal refused the request");
  } else {
    g_variant_unref(reply);
    // Drains pending events without blocking, then gives the idle hook a turn and sleeps 20 ms;
    // with no overall timeout, only an answer ends the loop.
    while (!waiter.answered) {
      while (g_main_context_iteration(context, FALSE)) {
      }
      if (waiter.answered) break;
      if (idle) idle();
      plat::Thread::SleepReal(20);
    }
    // Response 0 with a path means chosen; 0 without a path and 1 both count as cancelled; any
    // other code is an error with answer left kUnavailable.
    if (waiter.response == 0 && !waiter.path.empty()) {
      choice.answer = PortalAnswer::kChosen;
      choice.path = waiter.path;
    } else if (waiter.response <= 1) {
      choice.answer = PortalAnswer::kCancelled;
    } else {
      choice.error = "the portal's dialog ended without an answer";
    }
  }
  // The subscription, which holds waiter's address, is dropped before its context is popped and
  // released.
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(bus);
  return choice;
}

}  // namespace plat::xdg
