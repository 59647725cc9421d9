// Power status from a power-supply class folder.

#include "platform/power.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/scratch_home.h"

namespace {

class PowerTest : public ScratchHome {
 protected:
  void supply(const std::string& name, const std::map<std::string, std::string>& files) {
    for (const auto& [file, value] : files) writeFile(home / "ps" / name / file, value + "\n");
  }
  PowerStatus read() { return PowerRead((home / "ps").string()); }
};

TEST_F(PowerTest, DesktopWithoutSuppliesHasNoBatteryAndCountsAsOnMains) {
  PowerStatus status = PowerRead((home / "missing").string());
  EXPECT_FALSE(status.hasBattery);
  EXPECT_TRUE(status.onMains);
}

TEST_F(PowerTest, BatteriesAreAveragedAndTheMainsLineDecides) {
  supply("BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Discharging"}});
  supply("BAT1", {{"type", "Battery"}, {"capacity", "60"}});
  supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}});
  supply("AC", {{"type", "Mains"}, {"online", "1"}});
  PowerStatus status = read();
  EXPECT_TRUE(status.hasBattery);
  EXPECT_EQ(status.percent, 70);
  EXPECT_TRUE(status.onMains);
  supply("AC", {{"type", "Mains"}, {"online", "0"}});
  EXPECT_FALSE(read().onMains);
}

TEST_F(PowerTest, WithoutAMainsEntryADischargingBatteryMeansNoMains) {
  supply("BAT0", {{"type", "Battery"}, {"capacity", "42"}, {"status", "Discharging"}});
  EXPECT_FALSE(read().onMains);
  EXPECT_EQ(read().percent, 42);
}

}  // namespace
