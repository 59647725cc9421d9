#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "support/flow.h"

namespace {

class KeysOnDemandFlow : public FlowTest {};

// A menu drops the keys typed ahead before every read; keys given on demand still arrive, one
// read at a time, and none is handed over while keys are still queued.
TEST_F(KeysOnDemandFlow, EachKeyArrivesWhenTheProgramWaitsForIt) {
  KeysOnDemand({[] { TypeText("a"); }, [] { TypeText("bc"); }, [] { TypeText("d"); }});
  std::string read;
  EXPECT_EQ(RunFlow([&] {
              for (int i = 0; i < 3; ++i) {
                while (ConsoleKeyPressed()) ConsoleReadKey();  // what a menu does first
                read += static_cast<char>(ConsoleReadKey());
                if (i == 1) read += static_cast<char>(ConsoleReadKey());
              }
            }, 5),
            FlowReturned);
  EXPECT_EQ(read, "abcd");
}

}  // namespace
