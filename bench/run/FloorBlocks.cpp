/*
 * Plays blocks of packets to the emulator over a serial line and takes the round trips from the
 * emulator's record, not from a clock in the reader. Open must succeed before RunBlock, which can
 * then be called again and again on the same line. The floor kinds part ways only in WriteBytes.
 */
#include "FloorBlocks.h"

#include "RunFigures.h"
#include "link/LinkTiming.h"
#include "link/MachinePort.h"
#include "link/MachineProtocol.h"
#include "link/SettingsBlock.h"
#include "platform/serial/ThreadScheduling.h"

#include <thread>

namespace benchsupport {

namespace {

machinesim::Options FloorOptions(std::chrono::microseconds moveTime) {
    machinesim::Options options = FlatOut();
    options.runMoveTime = moveTime;
    return options;
}

// For a seven-byte packet OneWrite spins once and BytePaced seven times, after the last byte too.
void WriteBytes(platform::SerialDevice& device, const uint8_t* bytes, size_t count,
                FloorKind kind) {
    if (kind == FloorKind::OneWrite) {
        device.write(bytes, count);
        SendByteSpin();
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        device.write(bytes + i, 1);
        SendByteSpin();
    }
}

} // namespace

FloorLine::FloorLine(std::chrono::microseconds moveTime) : m_sim(FloorOptions(moveTime)) {}

bool FloorLine::Open(std::string& error) {
    // The order matters: the device opens the path of the emulator's side, so the emulator has to
    // be started first.
    return m_sim.start(error) &&
           m_device.open(m_sim.slavePath(),
                         {76800, 8, platform::StopBits::Two, platform::Parity::None}, error);
}

// Round trips of 900, 40 and 50 give first 900 and rest {40, 50}; an empty list leaves first at 0.
BlockTimes SplitFirst(std::vector<double> micros) {
    BlockTimes times;
    if (micros.empty())
        return times;
    times.first = micros.front();
    times.rest.assign(micros.begin() + 1, micros.end());
    return times;
}

bool FloorLine::RunBlock(int packets, FloorKind kind, BlockTimes& times) {
    // Without this, the previous block's round trips would be counted in this one.
    m_sim.clearRecord();
    std::thread reader([&] {
        m_realTime = platform::RaiseCallingThreadToRealTime() == 0;
        SettingsBlockValues values;
        values.moveCount = packets;
        const SettingsBlock block = BuildSettingsBlock(values);
        // The settings block with the program's pauses around its parts.
        std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
        WriteBytes(m_device, block.data(), 1, kind);
        std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
        WriteBytes(m_device, block.data() + 1, SETTINGS_VALUE_BYTES + 1, kind);
        std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
        WriteBytes(m_device, block.data() + SETTINGS_BLOCK_SIZE - 1, 1, kind);
        std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
        int answered = 0;
        uint8_t buffer[64];
        while (answered < packets) {
            // A failed wait ends the block early; the end command still goes out.
            if (m_device.waitReadable() != platform::SerialDevice::WaitResult::Readable)
                break;
            size_t got = 0;
            while (m_device.read(buffer, sizeof buffer, got) ==
                   platform::SerialDevice::ReadResult::Data) {
                // The second bound stops a surplus request in the same read from being answered
                // past the last packet.
                for (size_t i = 0; i < got && answered < packets; ++i) {
                    if (buffer[i] == RPL_NEXT_MOVE) {
                        const MovePacket packet = PacketFor(answered++, packets);
                        WriteBytes(m_device, packet.data(), packet.size(), kind);
                    }
                }
            }
        }
        WriteBytes(m_device, &CMD_WORK_END, 1, kind);
        if (m_realTime)
            platform::DropCallingThreadToNormal();
    });
    // The join makes m_realTime and the finished traffic visible here.
    reader.join();
    const bool done = WaitForPackets(m_sim, packets);
    // Filled even when the wait fails, so callers must check the result first.
    times = SplitFirst(RoundTrips(m_sim));
    return done;
}

} // namespace benchsupport
