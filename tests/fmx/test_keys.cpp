// Key values of the desktop as the framework's key codes and characters, and a press delivered
// as controls expect it: the key's call, then its character's call (none with Ctrl or Alt).
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmx/windows/keys.h"

namespace {

TEST(Keys, KeyValuesGiveTheFrameworksCodes) {
  const struct {
    uint32_t Keyval;
    uint16_t Key;
  } cases[] = {
      {GDK_KEY_Left, fmx::vkLeft},       {GDK_KEY_KP_Add, fmx::vkAdd},        {GDK_KEY_equal, fmx::vkOEMPlus},
      {GDK_KEY_minus, fmx::vkOEMMinus},  {GDK_KEY_period, fmx::vkOEMPeriod},  {GDK_KEY_a, fmx::vkA},
      {GDK_KEY_Z, fmx::vkA + 25},        {GDK_KEY_7, fmx::vk0 + 7},           {GDK_KEY_F7, fmx::vkF1 + 6},
      {GDK_KEY_ISO_Left_Tab, fmx::vkTab}, {GDK_KEY_dead_acute, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keyval);
    EXPECT_EQ(fmx::VirtualKeyFromKeyval(c.Keyval), c.Key);
  }
}

TEST(Keys, APressIsTheKeysCallThenItsCharactersCall) {
  struct TCall {
    uint16_t Key;
    char16_t Ch;
  };
  const struct {
    uint32_t Keyval, State;
    std::vector<uint16_t> Keys;
    std::u16string Chars;
  } cases[] = {
      {GDK_KEY_period, 0, {fmx::vkOEMPeriod, 0}, std::u16string(u"\0.", 2)},
      {GDK_KEY_period, GDK_CONTROL_MASK | GDK_MOD1_MASK, {fmx::vkOEMPeriod}, std::u16string(1, u'\0')},
      {GDK_KEY_Return, 0, {fmx::vkReturn}, std::u16string(1, u'\0')},
      {GDK_KEY_eacute, 0, {0}, u"\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keyval);
    std::vector<uint16_t> keys;
    std::u16string chars;
    fmx::DeliverKeyPress(c.Keyval, c.State, [&](uint16_t& K, char16_t& Ch, fmx::TShiftState) {
      keys.push_back(K);
      chars += Ch;
    });
    EXPECT_EQ(keys, c.Keys);
    EXPECT_EQ(chars, c.Chars);
  }
}

}  // namespace
