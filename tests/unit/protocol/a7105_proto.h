/* Test fixture of the protocols on the A7105 (chip_proto.h with the fake
 * A7105). */
#pragma once
#include "a7105_fake.h"
#include "chip_proto.h"

class A7105Proto : public ChipProto<FakeA7105, A7105Decoder, A7105>
{
  protected:
    /* these tests read bind and timer times off a clock that stands still */
    A7105Proto() { advance_clock = false; }
};

static inline u16 le16(const Bytes &b, size_t at) { return (u16)(b[at] | b[at + 1] << 8); }
