/* Test fixture of the protocols on the CC2500 (chip_proto.h with the fake
 * CC2500); every test ends with no strobe the chip forbids in its state. */
#pragma once
#include "cc2500_fake.h"
#include "chip_proto.h"

class CC2500Proto : public ChipProto<FakeCC2500, CC2500Decoder, CC2500>
{
  protected:
    void TearDown() override
    {
        ChipProto::TearDown();
        EXPECT_EQ(std::vector<std::string>(), chip.misuse) << "strobes the chip forbids in its state";
    }
};
