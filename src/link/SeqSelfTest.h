#pragma once

#include "ComSequence.h"

namespace ZOZ::Communication {

// The self test: base behaviour, plus the abort frame sent to the unit
// whenever the link threads are stopped while this sequence is current.
class SeqSelfTest : public ComSequence {
public:
    static constexpr uint8_t kAbortData = 0x40;
    static constexpr uint32_t kAbortPauseMs = 200;

    using ComSequence::ComSequence;
    void AtAbort() override;
};

}  // namespace ZOZ::Communication
