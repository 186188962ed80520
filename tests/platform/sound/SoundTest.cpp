/*
 * Tests the event sounds. Each Event maps to a sound theme name, Play hands every event to a sink
 * installed with SetSink, and DesktopAllowsEventSounds follows the desktop's event-sounds setting.
 */
#include "platform/sound/Sound.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace snd = plat::sound;

TEST(Sound, EachEventHasItsThemeName) {
  const std::vector<std::pair<snd::Event, std::string>> cases = {
      {snd::Event::Information, "dialog-information"}, {snd::Event::Question, "dialog-question"},
      {snd::Event::Exclamation, "dialog-warning"},     {snd::Event::Error, "dialog-error"},
      {snd::Event::Completion, "complete"},
  };
  for (const auto& [event, name] : cases) EXPECT_EQ(snd::ThemeName(event), name);
}

TEST(Sound, TheSinkTakesEveryEventInOrder) {
  std::vector<std::string> heard;
  // The sink is reset to nullptr afterwards so that later Play calls do not write into `heard`
  // once it is gone.
  snd::SetSink([&](snd::Event e) { heard.emplace_back(snd::ThemeName(e)); });
  snd::Play(snd::Event::Question);
  snd::Play(snd::Event::Completion);
  snd::SetSink(nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"dialog-question", "complete"}));
}

TEST(Sound, TheDesktopSettingTurnsEventSoundsOff) {
  // Settings kept in memory: the user's own are neither read nor changed.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE) : nullptr;
  if (!schema) {
    // No such setting on this desktop: sounds are allowed.
    EXPECT_TRUE(snd::DesktopAllowsEventSounds());
    return;
  }
  // A null backend means the default backend, which is the memory one set above; a null path is
  // used because the schema is looked up directly.
  GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
  g_settings_set_boolean(settings, "event-sounds", FALSE);
  EXPECT_FALSE(snd::DesktopAllowsEventSounds());
  // Played with sounds off: nothing reaches the desktop and nothing fails.
  snd::Play(snd::Event::Information);
  // The setting is turned back on before the end, so later code in this process sees sounds
  // allowed.
  g_settings_set_boolean(settings, "event-sounds", TRUE);
  EXPECT_TRUE(snd::DesktopAllowsEventSounds());
  g_object_unref(settings);
  g_settings_schema_unref(schema);
}
