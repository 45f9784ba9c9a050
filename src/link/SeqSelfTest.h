#pragma once

#include "ComSequence.h"

namespace ZOZ::Communication {

// The self test: base behaviour, plus the abort frame sent to the unit when
// the link threads are stopped while its result is still awaited.
class SeqSelfTest : public ComSequence {
public:
    static constexpr uint8_t kAbortData = 0x40;

    using ComSequence::ComSequence;
    void AtAbort() override;
};

}  // namespace ZOZ::Communication
