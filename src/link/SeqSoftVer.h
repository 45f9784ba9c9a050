#pragma once

#include "ComSequence.h"

namespace ZOZ::Communication {

// Version queries: the answer is classified by its NODE byte and not
// acknowledged.
class SeqSoftVer : public ComSequence {
public:
    using ComSequence::ComSequence;
    void ReceiveValidResponse() override;
};

}  // namespace ZOZ::Communication
