// The operator's answer to the resume question: go on after sequin `after`,
// start again from sequin 1, or send nothing.
#pragma once

#include <cstdint>

struct ResumeAnswer {
    enum class Choice { Cancel, Resume, StartAgain };
    Choice choice = Choice::Cancel;
    std::int32_t after = 0; // with Resume: the last sequin the fabric has
};
