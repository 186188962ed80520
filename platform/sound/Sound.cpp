/*
 * Plays event sounds, either through a sink set by SetSink or through a libcanberra context
 * created on first use. g_lock guards the sink, the context and its failure flag. Play copies the
 * sink under the lock and calls it outside the lock, so the sink runs unlocked. Without a sink,
 * the desktop setting is read before the lock is taken, and the sound is requested by its name
 * from ThemeName.
 */
#include "platform/sound/Sound.h"

#include <canberra.h>
#include <gio/gio.h>

#include <mutex>

namespace plat::sound {
namespace {

std::mutex g_lock;
Sink g_sink;
ca_context* g_context = nullptr;
bool g_contextFailed = false;

// The desktop's context, made on first use; null when there is no sound
// system to talk to (then no sound is tried again).
ca_context* Context() {
  // This is called with g_lock held. After one failed creation the flag stops every retry.
  if (g_context || g_contextFailed) return g_context;
  if (ca_context_create(&g_context) != CA_SUCCESS) {
    g_context = nullptr;
    g_contextFailed = true;
    return nullptr;
  }
  ca_context_change_props(g_context, CA_PROP_APPLICATION_NAME, "Daymire", CA_PROP_APPLICATION_ID,
                          "Daymire", nullptr);
  return g_context;
}

}  // namespace

std::string_view ThemeName(Event event) {
  switch (event) {
    case Event::Information: return "dialog-information";
    case Event::Question: return "dialog-question";
    case Event::Exclamation: return "dialog-warning";
    case Event::Error: return "dialog-error";
    case Event::Completion: return "complete";
  }
  // This covers values outside the enumerators.
  return "dialog-information";
}

bool DesktopAllowsEventSounds() {
  // Looked up first: GSettings ends the process on a schema it does not know.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  // A missing schema source, a missing schema or a missing key all count as allowed.
  if (!source) return true;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE);
  if (!schema) return true;
  bool allowed = true;
  if (g_settings_schema_has_key(schema, "event-sounds")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    allowed = g_settings_get_boolean(settings, "event-sounds") != FALSE;
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return allowed;
}

void Play(Event event) {
  Sink sink;
  {
    std::lock_guard lock(g_lock);
    // The sink is copied so that it runs without g_lock held.
    sink = g_sink;
  }
  if (sink) {
    sink(event);
    return;
  }
  if (!DesktopAllowsEventSounds()) return;
  std::lock_guard lock(g_lock);
  ca_context* context = Context();
  if (!context) return;
  const std::string name(ThemeName(event));
  // The result of ca_context_play is ignored, so a sound that cannot play is dropped silently.
  ca_context_play(context, 0, CA_PROP_EVENT_ID, name.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL, "permanent",
                  nullptr);
}

void SetSink(Sink sink) {
  std::lock_guard lock(g_lock);
  g_sink = std::move(sink);
}

}  // namespace plat::sound
