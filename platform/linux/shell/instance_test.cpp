/*
 * Checks that the id is valid for GApplication, stable across spellings of one folder and
 * different between folders.
 */
#include "platform/linux/shell/instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace lumvex::linux_shell {
namespace {

TEST(AutomationInstance, OneIdPerDataFolder) {
  const std::string id = "com.kirnalab.lumvex.direct";
  const std::string a = automation_instance_id(id, "/tmp/run-1/data/com.kirnalab.lumvex.direct");
  EXPECT_TRUE(a.starts_with(id + ".automation.d")) << a;
  // 13 is the length of ".automation.d" and 16 the number of hex digits.
  EXPECT_EQ(a.size(), id.size() + 13 + 16);
  EXPECT_TRUE(g_application_id_is_valid(a.c_str())) << a;
  // The same folder, however it is spelt, is the same instance.
  EXPECT_EQ(automation_instance_id(id, "/tmp/run-1/data/./com.kirnalab.lumvex.direct"), a);
  EXPECT_NE(automation_instance_id(id, "/tmp/run-2/data/com.kirnalab.lumvex.direct"), a);
  EXPECT_NE(automation_instance_id(id, "/tmp/run-1/data/com.kirnalab.lumvex.direct"), id);
}

}  // namespace
}  // namespace lumvex::linux_shell
