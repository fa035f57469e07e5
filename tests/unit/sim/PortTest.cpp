/*
 * Checks the simulated ports, which remember one value for each port number, whether a program or
 * the test's control call put it there. Loading a bank clears them.
 */
#include <cstdint>

#include "tests/unit/sim/SimTest.h"

namespace {

class PortTest : public SimTest {};

TEST_F(PortTest, APortAnswersTheLastValueWrittenOrSet) {
  Load(kMixedBank);
  EXPECT_EQ(InPortB(0x61), 0);
  OutPortB(0x2CB, 0x5A);
  EXPECT_EQ(InPortB(0x2CB), 0x5A);
  OutPortB(0x2CB, 0x00);
  EXPECT_EQ(InPortB(0x2CB), 0x00);
  cardsim_set_port(0x61, 0x20);
  EXPECT_EQ(InPortB(0x61), 0x20);
  // Any 32-bit port number is a port of its own.
  OutPortB(0xFFFFFFFF, 0x07);
  OutPortB(0x10061, 0x08);
  EXPECT_EQ(InPortB(0xFFFFFFFF), 0x07);
  EXPECT_EQ(InPortB(0x10061), 0x08);
  EXPECT_EQ(InPortB(0x61), 0x20);

  Load(kMixedBank);
  EXPECT_EQ(InPortB(0x2CB), 0) << "a new bank starts with every port at 0";
}

TEST_F(PortTest, EveryPortAnswersAA55WithoutThePortDriver) {
  // The key stands before the bank's text because in TOML a key after a [[card]] header would
  // belong to that card.
  Load("port_driver_missing = true\n" + kMixedBank);
  OutPortB(0x2CB, 0x5A);
  for (const std::uint32_t port : {0x61U, 0x2CBU, 0x304U, 0U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(InPortB(port), 0xAA55);
  }
}

}  // namespace
