// Where the registry lives: the setting, the environment, the per-user
// default.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "temp_folder.h"

namespace arbora::automation {
namespace {

using arbora::testing::TempFolder;

class RegistryLocationTest : public ::testing::Test {
 protected:
  RegistryLocationTest() {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~RegistryLocationTest() override {
    SetRegistryLocation("");
    for (size_t i = 0; i < std::size(kVariables); ++i) Put(kVariables[i], saved_[i]);
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  static constexpr const char* kVariables[] = {"ARBORA_REGISTRY", "XDG_DATA_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved_;
  TempFolder folder_;
};

TEST_F(RegistryLocationTest, SettingThenEnvironmentThenPerUserDefault) {
  const std::string home = folder_ / "home";
  const std::string data = folder_ / "data";
  using Maybe = std::optional<std::string>;
  struct Case {
    const char* name;
    std::string setting;
    Maybe variable;
    Maybe data_home;
    std::string expected;
  } const cases[] = {
      {"setting wins", folder_ / "set.db", folder_ / "env.db", data, folder_ / "set.db"},
      {"then the variable", "", folder_ / "env.db", data, folder_ / "env.db"},
      {"an empty variable counts as unset", "", "", data, data + "/arbora/registry.db"},
      {"then the data home", "", std::nullopt, data, data + "/arbora/registry.db"},
      {"a relative data home is ignored", "", std::nullopt, "relative",
       home + "/.local/share/arbora/registry.db"},
      {"else under home", "", std::nullopt, std::nullopt,
       home + "/.local/share/arbora/registry.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegistryLocation(c.setting);
    Put("ARBORA_REGISTRY", c.variable);
    Put("XDG_DATA_HOME", c.data_home);
    Put("HOME", home);
    const ErrorOr<std::string> location = RegistryLocation();
    ASSERT_TRUE(location.ok());
    EXPECT_EQ(*location, c.expected);
  }
}

TEST_F(RegistryLocationTest, OpeningTheDefaultMakesItsFolder) {
  SetRegistryLocation("");
  unsetenv("ARBORA_REGISTRY");
  unsetenv("XDG_DATA_HOME");
  Put("HOME", folder_ / "home");
  ErrorOr<std::unique_ptr<Registry>> registry = OpenRegistry();
  ASSERT_TRUE(registry.ok()) << ToUtf8(registry.status().description());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "home/.local/share/arbora/registry.db"));

  // A chosen file's folder is not made: a mistyped path should fail.
  SetRegistryLocation(folder_ / "nowhere/registry.db");
  EXPECT_EQ(OpenRegistry().status().code(), errors::kFailCode);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "nowhere"));
}

}  // namespace
}  // namespace arbora::automation
