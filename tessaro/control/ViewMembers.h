// The view's members that the run control, the start-up check and the
// design drawing share: the machine's state as the view knows it, the plot
// frame, the plot position and scale, the current mark and the count. The
// view carries them under these names; the run control works on them
// without knowing the window.
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <cstdint>
#include <string>

struct CTessaroViewMembers {
    std::uint8_t m_bMachineReady = 0;
    std::uint8_t m_reply = 0;
    std::string m_strStatus;
    std::int32_t m_plotLeft = 0;
    std::int32_t m_plotRight = 0;
    std::int32_t m_plotTop = 0;
    std::int32_t m_plotBottom = 0;
    double m_plotX = 0.0;
    double m_plotY = 0.0;
    double m_plotScale = 0.0;
    double m_designSpanX = 0.0;
    double m_designSpanY = 0.0;
    std::int32_t m_plotMinX = 0;
    std::int32_t m_plotMaxX = 0;
    std::int32_t m_plotMinY = 0;
    std::int32_t m_plotMaxY = 0;
    std::int32_t m_markX = 0;
    std::int32_t m_markY = 0;
    platform::Rgb m_markColor{0, 0, 0};
    int m_bStartMarked = 0;
    std::int32_t m_stitchCount = 0;
};
