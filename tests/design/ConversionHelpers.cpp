/*
 * Writes stitch bytes to a temporary folder, converts them there and reads the compiled file back
 * for the tests to inspect.
 */
#include "ConversionHelpers.h"

#include <fcntl.h>

ConvertedDesign ConvertBytes(const Bytes& stitch) {
    TempDir dir;
    WriteWholeFile(dir.File("in.dst"), stitch);
    ConvertedDesign converted;
    DesignResult result;
    UniqueFd in = OpenDesignPath(dir.File("in.dst"), O_RDONLY, result);
    UniqueFd out = OpenDesignPath(dir.File("machine.dat"), O_RDWR | O_CREAT | O_TRUNC, result);
    BufferedWriter writer(out.Get());
    converted.conversion = WriteCompiledDesign(in.Get(), writer);
    // Closed before the file is read back by name.
    out.Close();
    converted.output = ReadWholeFile(dir.File("machine.dat"));
    // A refused conversion leaves the records empty, while the output still shows what was
    // written.
    if (converted.conversion.result.ok)
        converted.records = RecordsOf(converted.output);
    return converted;
}

std::vector<MoveRecord> RecordsOf(const Bytes& compiled) {
    std::vector<MoveRecord> records;
    // Stops before an incomplete last record, so trailing bytes are never parsed.
    for (std::size_t at = MOVE_LIST_OFFSET; at + MOVE_RECORD_SIZE <= compiled.size();
         at += MOVE_RECORD_SIZE)
        records.push_back(ParseMoveRecord(compiled.data() + at));
    return records;
}
